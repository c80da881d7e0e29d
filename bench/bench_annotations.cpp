// The annotation workspace on a real book: opening the annotation list of pgfmanual.pdf with
// 2,000 annotations and scrolling through it, and printing pages 1-100 of it to a PDF file against
// `mutool convert` of the same pages. Prints "ratio NAME VALUE" and "figure NAME VALUE UNIT" lines.

#include "data/repositories/archive/archive_repository.h"
#include "ui/export/annotated_export.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/print/print_book.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/lsb/annotation_list.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "utils/file_utils.h"

#include "bench_support.h"

#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace pagora;
using pagora::bench::median;
using pagora::bench::millisecondsOf;
using pagora::bench::percentile;
using pagora::bench::useFoldersIn;
using pagora::bench::waitFor;

namespace {

// 2,000 annotations over 700 pages, as a reader leaves them in a long book: 1,400 markups on
// lines of text (every kind, a comment on every tenth), 600 pen lines, shapes and text boxes.
ArchivePtr twoThousand() {
    ArchivePtr archive = Archive::empty();
    const quint32 colours[] = {0xCCFFEB3B, 0xFF2196F3, 0xFFF44336, 0xFF4CAF50};
    for (int i = 0; i < 1400; ++i) {
        const int page = 1 + (i * 37) % 700;
        StrokePaint paint;
        paint.color = colours[i % 4];
        std::shared_ptr<MarkerTool> tool;
        if (i % 3 == 0) tool = std::make_shared<UnderlineMarkerTool>();
        else if (i % 5 == 0) tool = std::make_shared<StrikethroughMarkerTool>();
        else tool = std::make_shared<HighlightMarkerTool>();
        const double top = 650 - (i % 20) * 24;
        auto marker = std::make_shared<Marker>(LocalDateTime::now(), paint, page,
                                               Marker::pointsOfLines({QRectF(100, top - 12, 350, 12), QRectF(100, top - 26, 200, 12)}),
                                               tool);
        if (i % 10 == 0) marker->comment = QStringLiteral("第 %1 条评论：回头再看这一段").arg(i);
        archive->markers.append(page, marker);
    }
    for (int i = 0; i < 600; ++i) {
        const int page = 1 + (i * 11) % 700;
        StrokePaint paint;
        paint.color = colours[(i + 1) % 4] | 0xFF000000u;
        paint.style = PaintingStyle::stroke;
        paint.strokeWidth = 2;
        std::shared_ptr<Tool> tool;
        QList<QPointF> points;
        if (i % 3 == 0) {
            tool = std::make_shared<TextTool>(QStringLiteral("小结 %1：the main idea of this section").arg(i), 14, 0xFF000000);
            points = {{80, 100.0 + i % 500}};
        } else {
            tool = i % 3 == 1 ? std::shared_ptr<Tool>(std::make_shared<Pen>()) : std::make_shared<Shape>(ShapeType::circle);
            for (int p = 0; p < 60; ++p) points << QPointF(100 + p * 3, 200 + (p * 37 % 50) + i % 300);
        }
        archive->strokes.append(page, std::make_shared<Stroke>(points, page, paint, tool));
    }
    return archive;
}

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    useFoldersIn(home.path());
    QApplication app(argc, argv);
    const QString pgf = pagora::bench::requireDocument(QStringLiteral("pgfmanual.pdf"));
    if (pgf.isEmpty()) return 1;

    {  // the list of 2,000 annotations: opened, then flung from top to bottom
        const auto book = std::make_shared<Book>(FileUtils::fileHashBlocking(pgf), QStringLiteral("pgfmanual"), pgf, QString());
        ArchivePtr notes = twoThousand();
        ArchiveRepository().saveArchive(*book, *notes).waitForFinished();
        std::vector<double> opening, frames;
        for (int run = 0; run < 3; ++run) {
            ReaderScreen screen(book);
            screen.resize(1200, 800);
            screen.show();
            waitFor([&] { return screen.inner()->viewer()->isReady() && screen.markers().archive(); });
            waitFor([&] { return screen.markers().archive()->markers.pageCount() > 0; });
            // Opened as the strip's button opens it, until its rows in sight show their words.
            AnnotationListPanel* panel = nullptr;
            opening.push_back(millisecondsOf([&] {
                screen.side().toggleOutline(LeftPanel::annotations);
                panel = screen.findChild<AnnotationListPanel*>();
                panel->list()->viewport()->repaint();
                // The rows in sight read their pages' texts at once when the list is opened.
                waitFor([&] { return panel->model()->textsAsked() > 0 && panel->model()->textsPending() == 0; });
                QCoreApplication::processEvents();  // the texts shown together
                panel->list()->viewport()->repaint();
            }));
            if (run == 0) {
                QScrollBar* bar = panel->list()->verticalScrollBar();
                for (int value = 0; value <= bar->maximum(); value += 240) {  // a fast fling: several rows a frame
                    bar->setValue(value);
                    frames.push_back(millisecondsOf([&] { panel->list()->viewport()->repaint(); }));
                    QCoreApplication::processEvents();
                }
            }
            screen.side().toggleOutline(LeftPanel::annotations);
        }
        std::printf("figure annotation_list_open_ms %.1f ms\n", median(opening));
        std::printf("figure annotation_list_scroll_p95_ms %.2f ms\n", percentile(frames, 0.95));
        std::sort(frames.begin(), frames.end());
        std::fprintf(stderr, "  list of %d annotations: opened in %.1f / %.1f / %.1f ms; %zu frames, median %.2f ms, longest %.2f ms\n",
                     2000, opening[0], opening[1], opening[2], frames.size(), frames[frames.size() / 2], frames.back());
        std::fflush(stdout);
    }

    {  // pages 1-100 printed to a PDF file, against mutool's own copy of them
        const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
        if (mutool.isEmpty()) {
            std::fprintf(stderr, "mutool is missing: run `make bench`, which installs it\n");
            return 1;
        }
        QTemporaryDir out;
        PrintJob job;
        job.source = pgf;
        job.annotations = true;
        for (int page = 1; page <= 100; ++page) job.pages << page;
        job.pdfTarget = out.filePath(QStringLiteral("printed.pdf"));
        std::vector<double> ours, theirs, annotated;
        for (int run = 0; run < 3; ++run) {
            ours.push_back(millisecondsOf([&] { writePrintFile(job, job.pdfTarget); }));
            theirs.push_back(millisecondsOf([&] {
                QProcess::execute(mutool, {QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("pdf"), QStringLiteral("-o"),
                                           out.filePath(QStringLiteral("mutool.pdf")), pgf, QStringLiteral("1-100")});
            }));
        }
        // With the reader's 2,000 annotations on the pages as well.
        PrintJob marked = job;
        marked.marks = annotationMarks(*twoThousand(), QApplication::font());
        for (int run = 0; run < 3; ++run) annotated.push_back(millisecondsOf([&] { writePrintFile(marked, marked.pdfTarget); }));
        std::printf("ratio print_to_pdf %.3f\n", median(ours) / median(theirs));
        std::fprintf(stderr, "  pages 1-100: printed %.0f ms, mutool convert %.0f ms; with 2,000 annotations %.0f ms\n", median(ours),
                     median(theirs), median(annotated));
    }
    return 0;
}
