// The reader tab on pgfmanual.pdf: opening to the first page against raw MuPDF, painting while
// scrolling, zooming without blank pages, and the memory a whole read takes.
// Prints "ratio NAME VALUE" and "figure NAME VALUE UNIT" lines.

#include "platform/preferences/preferences.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/widgets/reader_screen.h"

#include "bench_support.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <mupdf/fitz.h>

#include <cstdio>

using namespace pagora;
using pagora::bench::median;
using pagora::bench::useFoldersIn;
using pagora::bench::millisecondsOf;
using pagora::bench::findDocument;
using pagora::bench::waitFor;


namespace {

// Pages are counted from 1 here: lastReadPage is the page the reader opens at, so 100 stands for
// the page that raw MuPDF knows as index 99.
BookPtr bookFor(const QString& path, int page) {
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("pgfmanual"),
                                       path, QString());
    book->lastReadPage = page;
    return book;
}

// Raw MuPDF: open the file and draw one page at `scale`.
double rawFirstPage(const QString& path, int pageIndex, float scale) {
    // The timed span covers the context, the document handlers and all the drops as well as the
    // drawing, so each call starts from nothing and carries no store or open document over to the
    // next.
    return millisecondsOf([&] {
        fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        fz_register_document_handlers(ctx);
        fz_document* doc = fz_open_document(ctx, path.toUtf8().constData());
        fz_page* page = fz_load_page(ctx, doc, pageIndex);
        fz_pixmap* pixmap = fz_new_pixmap_from_page(ctx, page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    });
}

// Takes the field with its colon, which keeps a longer field name from matching. A line such as
// "VmRSS:   20480 kB" loses the prefix and the padding, and the first word left, 20480, is the
// result. An unreadable file or an absent field gives 0.
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

long peakRssKb() { return statusKb("VmHWM:"); }

}  // namespace

int main(int argc, char* argv[]) {
    // Declared before the application and the screens, so the folder is removed after they are
    // destroyed.
    QTemporaryDir home;
    useFoldersIn(home.path());
    QApplication app(argc, argv);
    const QString pgf = pagora::bench::requireDocument(QStringLiteral("pgfmanual.pdf"));
    if (pgf.isEmpty()) return 1;
    // Read before any document is opened; the last line of output sets the final peak against it.
    const long rssBefore = peakRssKb();

    {  // opening at page 100 to that page painted, against raw MuPDF opening and drawing it
        std::vector<double> ours, oursKnown, raw;
        float scale = 1;
        for (int run = 0; run < 9; ++run) {
            // The order matters: the first round forgets the known page sizes and opens without
            // them, and the second opens with what the first one learnt. Just the first kind
            // enters the printed ratio; the other goes to stderr.
            for (const bool known : {false, true}) {
                if (!known) pdf::PdfDocument::forgetKnownPages();
                ReaderScreen* screen = nullptr;
                const double ms = millisecondsOf([&] {
                    screen = new ReaderScreen(bookFor(pgf, 100));
                    screen->resize(1100, 700);
                    screen->show();
                    CustomPdfViewer* viewer = screen->inner()->viewer();
                    bool shown = false;
                    // Connected before waitFor runs the event loop. waitFor has no time limit, so
                    // a signal sent before this line would be missed and the benchmark would hang.
                    QObject::connect(viewer, &CustomPdfViewer::firstPageShown, [&] { shown = true; });
                    waitFor([&] { return shown; });
                    // Hands the viewer's scale to the raw run, so that both draw the page at about
                    // the same size. A viewport 1000 wide gives 900 / 612, about 1.47.
                    scale = static_cast<float>((viewer->viewport()->width() - 100) / 612.0);
                });
                (known ? oursKnown : ours).push_back(ms);
                delete screen;  // which saves the shelf: let that finish before the next run
                pdf::PdfDocument::waitForClosed();
                Preferences::flushUserStore();
            }
            // Interleaved with our own openings rather than timed in a block of its own, so a slow
            // spell of the machine touches both sides. Index 99 is page 100.
            raw.push_back(rawFirstPage(pgf, 99, scale));
        }
        // Nine runs a side, so each median is the fifth value in order. Below 1 means that the
        // reader is faster than raw MuPDF.
        std::printf("ratio open_to_first_page %.3f\n", median(ours) / median(raw));
        std::fprintf(stderr, "  open to page 100: ours %.1f ms (%.1f ms with its page sizes known), raw %.1f ms\n",
                     median(ours), median(oursKnown), median(raw));
        // Stdout is buffered in full when it goes to a pipe; flushing after each stage keeps the
        // figures in step with the notes on stderr.
        std::fflush(stdout);
    }

    std::fprintf(stderr, "  resident after opening: %ld MB now, %ld MB at most\n", statusKb("VmRSS:") / 1024, peakRssKb() / 1024);
    // This one screen serves all the stages below, so each stage starts with the zoom, position
    // and cached images that the one before left.
    ReaderScreen screen(bookFor(pgf, 1));
    screen.resize(1100, 700);
    screen.show();
    CustomPdfViewer* viewer = screen.inner()->viewer();
    waitFor([&] { return viewer->isReady(); });
    QScrollBar* bar = viewer->verticalScrollBar();

    {  // scrolling through 100 pages at 150 %, every page already drawn once
        viewer->setZoom(1.5, QPointF(0, 0));
        viewer->goToPage(200, false);
        const int from = bar->value();
        // pageRectInView is relative to the viewport, so adding the current scroll value gives a
        // position on the bar: with the bar at 1000 and the page top 5000 below the view's top,
        // the target is 6000.
        const int to = qRound(viewer->pageRectInView(300).top()) + bar->value();
        const int step = 60;
        // Half a viewport per step makes neighbouring views overlap, so no page on the way is
        // skipped.
        for (int value = from; value <= to; value += viewer->viewport()->height() / 2) {  // warm the cache
            bar->setValue(value);
            viewer->viewport()->repaint();
            waitFor([&] {
                // Holds until each page that touches the viewport has an image cached at the
                // current zoom; pages out of view are passed over. Without this wait the timed
                // pass below would include frames painted before their images were there.
                for (int page = 1; page <= viewer->document()->pageCount(); ++page) {
                    const QRectF rect = viewer->pageRectInView(page);
                    if (!rect.intersects(viewer->viewport()->rect())) continue;
                    if (!viewer->document()->cachedImage({page, viewer->zoom(), 1.0, QRect(), pdf::Priority::visible}))
                        return false;
                }
                return true;
            });
        }
        std::vector<double> frames;
        for (int value = from; value <= to; value += step) {
            bar->setValue(value);
            // The paint alone is timed. Events are handled after the clock has stopped, so other
            // work on the event loop does not count as frame time.
            frames.push_back(millisecondsOf([&] { viewer->viewport()->repaint(); }));
            QCoreApplication::processEvents();
        }
        std::sort(frames.begin(), frames.end());
        // Integer arithmetic picks the index: 200 frames give 190, the 191st in order. For a list
        // that is not empty the index stays below its size.
        std::printf("figure scroll_frame_p95_ms %.2f ms\n", frames[frames.size() * 95 / 100]);
        std::fprintf(stderr, "  scrolling 100 pages at 150 %%: %zu frames, median %.2f ms, longest %.2f ms\n",
                     frames.size(), frames[frames.size() / 2], frames.back());
        std::fflush(stdout);
    }

    std::fprintf(stderr, "  resident after scrolling: %ld MB now, %ld MB at most\n", statusKb("VmRSS:") / 1024, peakRssKb() / 1024);
    {  // zooming from 100 % to 400 % and back, a frame per step, not waiting for renders
        viewer->setZoom(1.0, QPointF(0, 0));
        viewer->goToPage(50, false);
        viewer->viewport()->repaint();
        // Page 50 must be drawn before the counters are read, or the missing first image could be
        // counted as a blank frame of the zooming.
        waitFor([&] { return viewer->document()->cachedImage({50, 1.0, 1.0, QRect(), pdf::Priority::visible}).has_value(); });
        const int blankBefore = viewer->blankFrames();
        const int framesBefore = viewer->paintedFrames();
        const QPointF centre = QRectF(viewer->viewport()->rect()).center();
        // Fifteen steps, from 1.0 up to about 3.80, since the next would be 4.18.
        for (qreal zoom = 1.0; zoom <= 4.0; zoom *= 1.1) {
            viewer->setZoom(zoom, centre);
            viewer->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        // Starts from 4.0 rather than from the last step, so the fifteen zooms down to about 1.05
        // are other values than those on the way up and find no image left at exactly their own
        // zoom.
        for (qreal zoom = 4.0; zoom >= 1.0; zoom /= 1.1) {
            viewer->setZoom(zoom, centre);
            viewer->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        std::printf("figure zoom_blank_frames %d frames\n", viewer->blankFrames() - blankBefore);
        std::fprintf(stderr, "  zooming: %d frames painted\n", viewer->paintedFrames() - framesBefore);
        std::fflush(stdout);
    }

    {  // the whole book at 200 %: memory stays near the image budget
        pdf::PdfDocument::limitHeapGrowth();  // as the program does (after the timings above, which compare with raw MuPDF)
        viewer->setZoom(2.0, QPointF(0, 0));
        // The second pass reads the same pages again: growth between the two notes means memory
        // that is kept, not the cost of a first reading.
        for (int pass = 0; pass < 2; ++pass) {
            bar->setValue(0);
            // The maximum is read afresh at each step, so the loop follows the bar if its range
            // changes on the way.
            for (int value = 0; value <= bar->maximum(); value += viewer->viewport()->height()) {
                bar->setValue(value);
                viewer->viewport()->repaint();
                QCoreApplication::processEvents();
            }
            std::fprintf(stderr, "  after reading the whole book at 200 %% (pass %d): %ld MB now (%ld MB heap and images, "
                                 "%ld MB mapped files), %ld MB at most\n",
                         pass + 1, statusKb("VmRSS:") / 1024, statusKb("RssAnon:") / 1024, statusKb("RssFile:") / 1024,
                         peakRssKb() / 1024);
        }
        waitFor([&] { return true; });
        // The high-water mark belongs to the whole process, so it also covers the openings, the
        // raw MuPDF runs and the zooming above, not just this stage.
        const long peak = peakRssKb();
        std::printf("figure peak_rss_mb %.0f MB\n", peak / 1024.0);
        std::fprintf(stderr, "  peak resident memory %.0f MB (%.0f MB before opening anything); image budget 100 MB\n",
                     peak / 1024.0, rssBefore / 1024.0);
    }
    return 0;
}
