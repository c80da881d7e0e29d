// The dashboard with a shelf of 200 large books, and one cover against raw MuPDF doing the same
// work. Prints "ratio NAME VALUE" and "figure NAME VALUE UNIT" lines.

#include "platform/file_cache/file_cache.h"
#include "ui/home/vm/dashboard_vm.h"
#include "ui/home/widgets/book_card.h"
#include "ui/home/widgets/cover.h"
#include "ui/home/widgets/dashboard_screen.h"
#include "ui/home/widgets/shelf.h"
#include "utils/file_utils.h"

#include "bench_support.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mupdf/fitz.h>
#include <nlohmann/json.hpp>

#include <cstdio>

using namespace pagora;
using pagora::bench::median;
using pagora::bench::useFoldersIn;
using pagora::bench::millisecondsOf;
using pagora::bench::findDocument;
using pagora::bench::waitFor;


namespace {

// Raw MuPDF: the first page rendered 200 pixels wide, then PNG-encoded by MuPDF.
double rawCover(const QString& path) {
    // Making and dropping the context inside the timed span gives each run an empty MuPDF store,
    // so no earlier run's work shortens it.
    return millisecondsOf([&] {
        fz_context* ctx = fz_new_context(nullptr, nullptr, 16u << 20);
        fz_register_document_handlers(ctx);
        fz_document* doc = fz_open_document(ctx, path.toUtf8().constData());
        fz_page* page = fz_load_page(ctx, doc, 0);
        const fz_rect bounds = fz_bound_page(ctx, page);
        // The same factor serves both axes, which keeps the page's proportions: at 200 pixels
        // wide, a page of 600 points gets a scale of one third.
        const float scale = Cover::width / (bounds.x1 - bounds.x0);
        fz_pixmap* pixmap = fz_new_pixmap_from_page(ctx, page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
        fz_buffer* png = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
        fz_drop_buffer(ctx, png);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    });
}

// The Cover object is built before the clock starts, so the time runs from telling it that it is
// on screen until it no longer reports loading.
double ourCover(const QString& path) {
    Cover cover(path);
    return millisecondsOf([&] {
        cover.setOnScreen(true);
        waitFor([&] { return !cover.isLoading(); });
    });
}

// Writes the shelf as a JSON array, with every book under the one digest because all paths lead to
// the same document. The values go in unescaped, so paths must hold no quotes or backslashes.
// Numbers are padded to three digits (the first is "Book 001"), and an empty list gives "[]".
QString shelfText(const QStringList& paths, const QString& md5) {
    QStringList books;
    for (qsizetype i = 0; i < paths.size(); ++i)
        books << QStringLiteral(R"({"md5":"%1","name":"Book %2","path":"%3","image":"","fileSize":"%4"})")
                     .arg(md5)
                     .arg(i + 1, 3, 10, QLatin1Char('0'))
                     .arg(paths[i])
                     .arg(QFileInfo(paths[i]).size());
    return QLatin1Char('[') + books.join(QLatin1Char(',')) + QLatin1Char(']');
}

}  // namespace

int main(int argc, char* argv[]) {
    // Everything the program stores goes to a folder of the benchmark's own.
    QTemporaryDir home;
    useFoldersIn(home.path());
    QApplication app(argc, argv);
    const QString pgf = pagora::bench::requireDocument(QStringLiteral("pgfmanual.pdf"));
    if (pgf.isEmpty()) return 1;

    {  // one cover, cold: nothing cached but the file's digest (known from the import, as a rule)
        std::vector<double> raw, ours;
        // This result is thrown away: the call brings the file into the system's cache, so that
        // the timed runs of both sides start alike.
        rawCover(pgf);
        const double first = ourCover(pgf);  // the file's digest is taken (and kept) here
        for (int run = 0; run < 7; ++run) {
            raw.push_back(rawCover(pgf));
            // Relies on the ourCover call before it having left a picture under this digest.
            // Without the removal the next call could take the stored picture, and nothing would
            // be rendered.
            QFile::remove(*FileCache::covers().find(FileUtils::fileHashBlocking(pgf)));  // the picture only
            ours.push_back(ourCover(pgf));
        }
        std::printf("ratio cover_cold %.3f\n", median(ours) / median(raw));
        std::fprintf(stderr, "  cover: ours %.1f ms, raw %.1f ms; the first one, with the file's digest, %.1f ms\n",
                     median(ours), median(raw), first);
        std::fflush(stdout);
    }

    {  // 200 books: from loading the shelf to the first frame with every visible cover
        QStringList paths;
        const QString books = home.filePath(QStringLiteral("books"));
        QDir().mkpath(books);
        for (int i = 0; i < 200; ++i) {
            const QString path = QDir(books).filePath(QStringLiteral("book-%1.pdf").arg(i + 1, 3, 10, QLatin1Char('0')));
            // On Unix these are symbolic links, so 200 large books take almost no disk space,
            // while QFileInfo in shelfText still reports the size of the document behind each
            // link.
            QFile::link(pgf, path);
            paths << path;
        }
        QFile source(pgf);
        source.open(QIODevice::ReadOnly);
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&source);
        const QString digest = QString::fromLatin1(md5.result().toHex());
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir().mkpath(config);
        QFile prefs(QDir(config).filePath(QStringLiteral("preferences.json")));
        prefs.open(QIODevice::WriteOnly);
        // The shelf is encoded twice: shelfText gives JSON text, and dump turns that text into a
        // quoted JSON string, so the value of "bookshelf" is a string with its inner quotes
        // escaped, not an array.
        prefs.write(QByteArray(R"({"bookshelf": )") +
                    nlohmann::ordered_json(shelfText(paths, digest).toStdString()).dump().c_str() + "}");
        // Closing writes out what is still buffered, which has to happen before firstPaint loads
        // the shelf.
        prefs.close();

        // Each call builds and shows a new screen before the clock starts, but all calls share the
        // one view model. The time covers loading the books, making the cards, waiting for the
        // covers in sight and one repaint.
        auto firstPaint = [&] {
            DashboardScreen screen;
            screen.resize(1100, 700);
            screen.show();
            DashboardViewModel& shelf = DashboardViewModel::instance();
            return millisecondsOf([&] {
                bool loaded = false;
                // Parameters, not captures: a coroutine's captures die with its lambda object.
                auto load = [](DashboardViewModel* vm, bool* done) -> QCoro::Task<> {
                    co_await vm->loadBooks();
                    *done = true;
                };
                // A QCoro task starts at once and runs to its first suspension, so the returned
                // object can be dropped; the wait below lets the event loop finish it.
                load(&shelf, &loaded);
                // The cards are awaited before the covers: with no cards yet, the loop in the next
                // wait would find nothing loading and end at once.
                waitFor([&] { return loaded && screen.shelf()->cards().size() == 200; });
                // Measured from the origin, so it matches the cards' positions only while the
                // shelf is scrolled to its top, as it is on a new screen.
                const QRect sight(QPoint(0, 0), screen.shelf()->scrollArea()->viewport()->size());
                waitFor([&] {
                    for (BookCard* card : screen.shelf()->cards())
                        if (sight.intersects(card->geometry()) && card->cover().isLoading()) return false;
                    return true;
                });
                screen.repaint();
            });
        };
        const double cold = firstPaint();  // renders and caches the visible covers
        std::vector<double> warm;
        for (int run = 0; run < 5; ++run) warm.push_back(firstPaint());
        std::printf("figure shelf_first_paint_ms %.1f ms\n", median(warm));
        std::fprintf(stderr, "  200 books: first paint with covers cached %.1f ms; the very first time %.1f ms\n",
                     median(warm), cold);

        // Scrolling the whole shelf: no frame waits on a cover (they load behind the painting).
        DashboardScreen screen;
        screen.resize(1100, 700);
        screen.show();
        waitFor([&] { return screen.shelf()->cards().size() == 200; });
        auto* bar = screen.shelf()->scrollArea()->verticalScrollBar();
        std::vector<double> frames;
        for (int value = 0; value <= bar->maximum(); value += 40) {
            bar->setValue(value);
            // Only the painting is timed. Moving the bar and handling the events that follow stay
            // outside the figure.
            frames.push_back(millisecondsOf([&] { screen.repaint(); }));
            QCoreApplication::processEvents();
        }
        // Sorting puts the longest frame last and the median in the middle. The loop above runs at
        // least for value 0, so there is a frame to read.
        std::sort(frames.begin(), frames.end());
        std::printf("figure shelf_scroll_frame_ms_max %.1f ms\n", frames.back());
        std::fprintf(stderr, "  scrolling: %zu frames, median %.1f ms, longest %.1f ms\n", frames.size(),
                     frames[frames.size() / 2], frames.back());
        for (const QString& path : paths) QFile::remove(path);
    }
    // Scrolling can leave covers queued that nobody waited for. They are let finish before the
    // application and the temporary folder go away.
    waitFor([] { return CoverLoader::instance().pending() == 0; });
    return 0;
}
