// The left panels on real books: flinging the thumbnails of pgfmanual.pdf, and the search panel's
// results for source3.pdf against the engine layer's own search. Prints "ratio NAME VALUE" and
// "figure NAME VALUE UNIT" lines.

#include "platform/pdf/text_searcher.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/lsb/search_panel.h"
#include "ui/viewer/widgets/lsb/thumbnail_view.h"
#include "ui/viewer/widgets/reader_screen.h"

#include "bench_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

using namespace pagora;
using pagora::bench::findDocument;
using pagora::bench::median;
using pagora::bench::useFoldersIn;
using pagora::bench::millisecondsOf;
using pagora::bench::waitFor;

namespace {

BookPtr bookFor(const QString& path) {
    return std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"), path, QString());
}

// The engine layer alone: every page's text, matched, delivered in order.
double engineSearch(const pdf::PdfDocumentPtr& document, const QString& query) {
    QObject receiver;
    int last = 0;
    return millisecondsOf([&] {
        const pdf::TextScan scan = document->scanText(
            [query](int page, const QString& text) { return pdf::PdfTextSearcher::findMatches(page, text, query); }, &receiver,
            [&](int page, const QList<pdf::PdfTextMatch>&) { last = page; });
        waitFor([&] { return last >= document->pageCount(); });
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    useFoldersIn(home.path());
    QApplication app(argc, argv);
    const QString pgf = findDocument(QStringLiteral("pgfmanual.pdf"));
    const QString source3 = findDocument(QStringLiteral("source3.pdf"));
    if (pgf.isEmpty() || source3.isEmpty()) {
        std::fprintf(stderr, "benchmark documents are missing: run `make bench`, which installs them\n");
        return 1;
    }

    {  // flinging the thumbnails from page 1 to the last: paint time per frame
        ReaderScreen screen(bookFor(pgf));
        screen.resize(1100, 700);
        screen.show();
        waitFor([&] { return screen.inner()->viewer()->isReady(); });
        screen.side().toggleOutline(LeftPanel::thumbnails);
        ThumbnailView* thumbnails = screen.findChild<ThumbnailView*>();
        QScrollBar* bar = thumbnails->verticalScrollBar();
        std::vector<double> frames;
        for (int value = 0; value <= bar->maximum(); value += 600) {  // a fast fling: several items a frame
            bar->setValue(value);
            frames.push_back(millisecondsOf([&] { thumbnails->viewport()->repaint(); }));
            QCoreApplication::processEvents();
        }
        std::sort(frames.begin(), frames.end());
        std::printf("figure thumbnail_scroll_frame_p95_ms %.2f ms\n", frames[frames.size() * 95 / 100]);
        std::fprintf(stderr, "  thumbnails: %zu frames, median %.2f ms, longest %.2f ms\n", frames.size(),
                     frames[frames.size() / 2], frames.back());
        std::fflush(stdout);
    }

    {  // typing a query to the last result row, against the engine's own search of the same book
        std::vector<double> panel, engine;
        for (int run = 0; run < 3; ++run) {
            ReaderScreen screen(bookFor(source3));
            screen.resize(1100, 700);
            screen.show();
            waitFor([&] { return screen.inner()->viewer()->isReady(); });
            screen.side().toggleOutline(LeftPanel::search);
            auto* search = screen.findChild<SearchPanel*>();
            pdf::PdfTextSearcher& searcher = screen.reader().textSearcher();
            const QString query = run % 2 ? QStringLiteral("function") : QStringLiteral("the");
            // The searcher's own pause for typing is not the panel's work: measured from its end.
            search->field()->setText(query);
            waitFor([&] { return searcher.isSearching() || searcher.searchedQuery() == query; });
            panel.push_back(millisecondsOf([&] {
                waitFor([&] {
                    return !searcher.isSearching() && search->results()->items().size() >= searcher.matches().size();
                });
            }));
            engine.push_back(engineSearch(pdf::PdfDocument::openBlocking(source3).document, query));
        }
        std::printf("ratio search_panel_all_results %.3f\n", median(panel) / median(engine));
        std::fprintf(stderr, "  search panel %.1f ms, engine alone %.1f ms\n", median(panel), median(engine));
    }
    return 0;
}
