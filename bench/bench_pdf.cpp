// The PDF layer against raw MuPDF doing the same work in the same run. Prints one line per figure:
// "ratio NAME VALUE" (ours divided by raw; medians of several runs) or "figure NAME VALUE UNIT".

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/text_searcher.h"

#include "bench_support.h"
#include "support/pdf_builder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>


#include <mupdf/fitz.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace pagora::pdf;

using pagora::bench::median;
using pagora::bench::millisecondsOf;
using pagora::bench::findDocument;


namespace {

// The stdout line is for programs to read, the stderr line for people. Below 1 means ours is
// faster: 90 ms against 120 ms prints 0.750. The flush matters when stdout is a pipe, where lines
// would otherwise sit in the buffer.
void printRatio(const char* name, double ours, double raw) {
    std::printf("ratio %s %.3f\n", name, ours / raw);
    std::fprintf(stderr, "  %s: ours %.1f ms, raw %.1f ms\n", name, ours, raw);
    std::fflush(stdout);
}

// ---- raw MuPDF, one context, one thread ------------------------------------------------------

struct Raw {
    fz_context* ctx;
    fz_document* doc;
    // The null locks make this context fit for one thread only. The handlers must be registered
    // before opening, since MuPDF picks the one for a file from those registered.
    explicit Raw(const QString& path) {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        fz_register_document_handlers(ctx);
        // An empty callback keeps MuPDF's warnings about a document out of the benchmark's stderr.
        fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
        doc = fz_open_document(ctx, path.toUtf8().constData());
    }
    ~Raw() {
        // The document goes first, because dropping it still needs the context.
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
};

// The baseline for open_geometry: opens the file, loads each page and asks for its bounds.
double rawOpenGeometry(const QString& path) {
    return millisecondsOf([&] {
        // Built inside the timed part, so making the context and opening the file count, and so
        // does the cleanup at the end of the lambda.
        Raw raw(path);
        const int count = fz_count_pages(raw.ctx, raw.doc);
        // Adding up the widths makes use of every result, and a total of zero reveals a document
        // that gave no page sizes.
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            fz_page* page = fz_load_page(raw.ctx, raw.doc, i);
            const fz_rect bounds = fz_bound_page(raw.ctx, page);
            sum += bounds.x1 - bounds.x0;
            fz_drop_page(raw.ctx, page);
        }
        if (sum <= 0) std::fprintf(stderr, "no pages?\n");
    });
}

// Draws the given pages one after the other on this thread. `pages` holds MuPDF's indexes, which
// start at 0.
double rawRender(const QString& path, const std::vector<int>& pages, float scale) {
    // Opened before the clock starts, so page loading and drawing are measured but opening is not.
    Raw raw(path);
    return millisecondsOf([&] {
        for (int index : pages) {
            fz_page* page = fz_load_page(raw.ctx, raw.doc, index);
            // A scale of 1 is 72 dpi, so 1.5 draws a 612 x 792 point page at 918 x 1188 pixels.
            // The final 0 asks for no alpha channel.
            fz_pixmap* pixmap = fz_new_pixmap_from_page(raw.ctx, page, fz_scale(scale, scale), fz_device_rgb(raw.ctx), 0);
            fz_drop_pixmap(raw.ctx, pixmap);
            fz_drop_page(raw.ctx, page);
        }
    });
}

// Extracts the text of each page and searches it in one pass, on one thread, with the file already
// open.
double rawSearch(const QString& path, const char* needle) {
    Raw raw(path);
    return millisecondsOf([&] {
        const int count = fz_count_pages(raw.ctx, raw.doc);
        fz_quad hits[512];
        int total = 0;
        for (int i = 0; i < count; ++i) {
            fz_page* page = fz_load_page(raw.ctx, raw.doc, i);
            fz_stext_page* text = fz_new_stext_page_from_page(raw.ctx, page, nullptr);
            // Returns at most 512, the size of `hits`, so a page with more matches adds 512 to the
            // total. `hits` is reused from page to page, as just the count is wanted.
            total += fz_search_stext_page(raw.ctx, text, needle, nullptr, hits, 512);
            fz_drop_stext_page(raw.ctx, text);
            fz_drop_page(raw.ctx, page);
        }
        std::fprintf(stderr, "  raw search \"%s\": %d hits\n", needle, total);
    });
}

// ---- ours ----------------------------------------------------------------------------------------

PdfDocumentPtr openOurs(const QString& path, int workers, qint64 cacheBytes = RenderCache::defaultBudget) {
    auto result = PdfDocument::openBlocking(path, {}, {.workers = workers, .cacheBytes = cacheBytes});
    // Ends the program, so callers can use the returned document without checking it.
    if (!result.document) qFatal("cannot open %s", qPrintable(path));
    // Without this wait the start of the workers would fall into whatever the caller times next.
    result.document->waitUntilWorkersReady();
    return result.document;
}

// Opens a new document on each call, so images kept by an earlier call's document cannot answer
// this one. The time runs from the first request to the last image, all requests being queued at
// once.
double oursRender(const QString& path, const std::vector<int>& pages, qreal scale, int workers) {
    PdfDocumentPtr document = openOurs(path, workers);
    QObject receiver;
    int arrived = 0;
    return millisecondsOf([&] {
        // The list holds indexes from 0 while render counts pages from 1, hence the added 1. Both
        // sides so draw the same pages.
        for (int index : pages)
            document->render({index + 1, scale, 1.0, QRect(), Priority::visible}, &receiver,
                             [&](const QImage&) { ++arrived; });
        while (arrived < static_cast<int>(pages.size())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

// Everything the searcher does after its typing delay: every page's text, matched on the workers
// and delivered in page order.
double oursSearch(const PdfDocumentPtr& document, const QString& query) {
    QObject receiver;
    // Progress, not a match count: the wait below ends when it reaches the page count. It
    // therefore relies on the scan reporting the last page even when nothing matched there.
    int lastPage = 0;
    qsizetype found = 0;
    const double ms = millisecondsOf([&] {
        // The handle stays in scope until the wait is over. The query is captured by value because
        // the matcher runs on the workers, while the delivery callback can use locals by
        // reference.
        const TextScan scan = document->scanText(
            [query](int page, const QString& text) { return PdfTextSearcher::findMatches(page, text, query); },
            &receiver, [&](int last, const QList<PdfTextMatch>& matches) {
                lastPage = last;
                found += matches.size();
            });
        while (lastPage < document->pageCount()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    std::fprintf(stderr, "  ours search \"%s\": %lld matches\n", qPrintable(query), static_cast<long long>(found));
    return ms;
}

// A full scan of `document` with the calling thread's longest stall measured by a 1 ms timer:
// the time between two ticks, beyond the tick itself.
struct ScanTiming {
    // From starting the scan until its last page was delivered.
    double ms = 0;
    // The longest gap between two timer ticks, less the 1 ms interval.
    double longestStallMs = 0;
};

// Runs a 1 ms timer on the thread that receives the results. When a delivery holds up the event
// loop, the next tick comes late, and the lateness is the stall.
ScanTiming timedScan(const PdfDocumentPtr& document, const QString& query) {
    QObject receiver;
    int lastPage = 0;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    // Qt's default coarse timer may shift its ticks, which would blur a measurement in single
    // milliseconds.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Two ticks 13 ms apart give a stall of 12 ms. An early tick gives a negative number,
        // which max ignores.
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6 - 1.0);
        sinceTick.restart();
    });
    ScanTiming run;
    run.ms = millisecondsOf([&] {
        // Started before the timer, so the first tick has a valid start, and before scanText, so
        // time spent in that call counts towards the first gap.
        sinceTick.start();
        ticker.start();
        const TextScan scan = document->scanText(
            [query](int page, const QString& text) { return PdfTextSearcher::findMatches(page, text, query); },
            &receiver, [&](int last, const QList<PdfTextMatch>&) { lastPage = last; });
        while (lastPage < document->pageCount()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
    });
    run.longestStallMs = longest;
    return run;
}

// One render of a page, not kept in the cache, in `tone`; the time until it arrives.
double oursRenderOnce(const PdfDocumentPtr& document, int page, qreal scale, PageTone tone) {
    QObject receiver;
    bool arrived = false;
    RenderRequest request{page, scale, 1.0, QRect(), Priority::visible};
    // night_render times the same page again and again. An image kept from one round could answer
    // the next without any drawing.
    request.keep = false;
    request.tone = tone;
    return millisecondsOf([&] {
        document->render(request, &receiver, [&](const QImage&) { arrived = true; });
        while (!arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

// pageRange(100, 40) gives 100 to 139. Taken as indexes from 0, these are pages 101 to 140 of the
// document.
std::vector<int> pageRange(int first, int count) {
    std::vector<int> pages(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pages[static_cast<size_t>(i)] = first + i;
    return pages;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString pgf = findDocument(QStringLiteral("pgfmanual.pdf"));
    const QString source3 = findDocument(QStringLiteral("source3.pdf"));
    const QString chinese = findDocument(QStringLiteral("lshort-zh-cn.pdf"));
    // The Chinese document is not required: without it the chinese section is skipped and the
    // night section uses source3 instead.
    if (pgf.isEmpty() || source3.isEmpty()) {
        std::fprintf(stderr, "benchmark documents are missing: run `make bench`, which installs them\n");
        return 1;
    }
    std::fprintf(stderr, "documents: %s, %s, %s\n", qPrintable(pgf), qPrintable(source3), qPrintable(chinese));
    const int runs = 5;
    // An optional argument picks one section: open, render, search, close, search200k, chinese, cache.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Without an argument all sections run. A name that matches none runs nothing, and the program
    // still returns 0.
    auto wanted = [&](const char* section) { return only.isEmpty() || only == QLatin1String(section); };

    if (wanted("open")) {  // open plus every page's size
        std::vector<double> raw, cold, warm;
        for (int run = 0; run < runs; ++run) {
            raw.push_back(rawOpenGeometry(pgf));
            // Without this, every run after the first would find the page sizes remembered from
            // the run before, and the cold figure would in fact be a warm one.
            PdfDocument::forgetKnownPages();
            PdfDocumentPtr document;
            double sum = 0;
            cold.push_back(millisecondsOf([&] {
                // Calls openBlocking directly, not openOurs, so that waiting for the workers stays
                // outside the timing. The document is declared outside the lambda, so closing it
                // is not timed either.
                document = PdfDocument::openBlocking(pgf).document;
                for (const PageGeometry& page : document->pages()) sum += page.size().width();
            }));
            // Lets the workers finish starting before the next timing, so they do not compete with
            // it for the processor.
            document->waitUntilWorkersReady();
            document.reset();
            // The same work again, now with what the cold open left remembered. Both are divided
            // by the same raw time below.
            warm.push_back(millisecondsOf([&] {
                document = PdfDocument::openBlocking(pgf).document;
                for (const PageGeometry& page : document->pages()) sum += page.size().width();
            }));
            document->waitUntilWorkersReady();
        }
        printRatio("open_geometry", median(cold), median(raw));
        printRatio("open_geometry_warm", median(warm), median(raw));
    }

    const std::vector<int> pgfPages = pageRange(100, 40);
    const std::vector<int> textPages = pageRange(200, 40);
    if (wanted("render")) {
        std::vector<double> raw, one, two, rawText, oneText, twoText;
        // One unmeasured round first: file pages in memory, processor up to speed.
        rawRender(pgf, pgfPages, 1.5f);
        oursRender(pgf, pgfPages, 1.5, 1);
        // All variants take turns within a round, so a change in processor speed during the
        // section spreads over them instead of favouring one.
        for (int run = 0; run < 7; ++run) {
            raw.push_back(rawRender(pgf, pgfPages, 1.5f));
            one.push_back(oursRender(pgf, pgfPages, 1.5, 1));
            two.push_back(oursRender(pgf, pgfPages, 1.5, 2));
            rawText.push_back(rawRender(source3, textPages, 1.5f));
            oneText.push_back(oursRender(source3, textPages, 1.5, 1));
            // The two-worker run of source3 comes after this line, so the line cannot include its
            // time.
            if (qEnvironmentVariableIsSet("PAGORA_BENCH_VERBOSE"))
                std::fprintf(stderr, "  run %d: pgf raw %.0f one %.0f two %.0f; source3 raw %.0f one %.0f\n", run,
                             raw.back(), one.back(), two.back(), rawText.back(), oneText.back());
            twoText.push_back(oursRender(source3, textPages, 1.5, 2));
        }
        printRatio("render_page", median(one), median(raw));
        // Two workers against one, not against MuPDF: 400 ms with one and 220 ms with two gives
        // 0.550, where 0.500 would be a perfect split.
        printRatio("render_parallel", median(two), median(one));
        printRatio("render_parallel_text", median(twoText), median(oneText));
        std::fprintf(stderr, "  (source3 one worker against raw: %.3f)\n", median(oneText) / median(rawText));
    }

    if (wanted("search")) {  // search: cold through every page, then another query with the page texts kept
        std::vector<double> raw, cold, again;
        for (int run = 0; run < 3; ++run) {
            raw.push_back(rawSearch(source3, "the"));
            // A new document for each run, so the first query has to extract every page's text
            // again.
            PdfDocumentPtr document = openOurs(source3, 0);
            cold.push_back(oursSearch(document, QStringLiteral("the")));
            // Must follow the first search on the same document, which is what left the page texts
            // in place. A different word keeps it a real second search.
            again.push_back(oursSearch(document, QStringLiteral("function")));
        }
        printRatio("search_first", median(cold), median(raw));
        // Divided by our own first search, so it shows what keeping the texts saves.
        printRatio("search_again", median(again), median(cold));
    }

    if (wanted("close")) {  // closing after a full search costs the calling thread next to nothing
        std::vector<double> close;
        for (int run = 0; run < runs; ++run) {
            PdfDocumentPtr document = openOurs(pgf, 0);
            timedScan(document, QStringLiteral("the"));
            // And some renders still queued or running, as when a tab closes while the user reads.
            QObject receiver;
            // No events are processed between these requests and the close, so none of the 40
            // images is delivered through the event loop first.
            for (int page = 1; page <= 40; ++page)
                document->render({page, 3.0, 1.0, QRect(), Priority::prefetch}, &receiver, [](const QImage&) {});
            // `document` is the one handle held here, so resetting it is the close being measured.
            close.push_back(millisecondsOf([&] { document.reset(); }));
            // Waits for closing work that outlasts the reset, so it does not overlap the next run.
            // It is not part of the figure.
            PdfDocument::waitForClosed();
        }
        std::printf("figure close_ms_after_search %.3f ms\n", median(close));
        std::fflush(stdout);
        // The outline, read without MuPDF's loader, is no slower to come.
        PdfDocumentPtr document = openOurs(pgf, 0);
        qsizetype entries = 0;
        const double outlineMs = millisecondsOf([&] {
            // Asking for the outline and waiting for the result are both timed, as is the walk
            // below.
            const auto outline = document->outline().result();
            // A stack of lists still to count, in place of recursion. Two top entries, the first
            // with three children, count as 2 + 0 + 3 = 5. The pointers hold because `outline`
            // stays alive and unchanged during the walk.
            std::vector<const QList<OutlineNode>*> lists{&*outline};
            while (!lists.empty()) {
                const QList<OutlineNode>* list = lists.back();
                lists.pop_back();
                entries += list->size();
                for (const OutlineNode& node : *list) lists.push_back(&node.children);
            }
        });
        std::fprintf(stderr, "  pgfmanual outline: %lld entries in %.1f ms\n", static_cast<long long>(entries), outlineMs);
        Raw raw(pgf);
        // Loads and drops the outline on a document opened beforehand. Both sides are measured
        // once here, so this ratio is not a median.
        const double rawMs = millisecondsOf([&] { fz_drop_outline(raw.ctx, fz_load_outline(raw.ctx, raw.doc)); });
        printRatio("outline", outlineMs, rawMs);
    }

    if (wanted("search200k")) {  // search speed must not fall with the page count, nor stall the thread
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pages.pdf"));
        // The file is generated in a temporary folder; writing and opening it are timed just for
        // the stderr line.
        const double made = millisecondsOf([&] { pagora::test::writeFile(file, pagora::test::manyPages(200000)); });
        PdfDocumentPtr many;
        const double opened = millisecondsOf([&] { many = openOurs(file, 0); });
        std::fprintf(stderr, "  200,000 pages: written in %.0f ms, opened in %.0f ms\n", made, opened);
        PdfDocumentPtr manual = openOurs(pgf, 0);
        // Both documents get the same query and the same measuring, so the two rates can be set
        // side by side.
        const ScanTiming manualRun = timedScan(manual, QStringLiteral("the"));
        const ScanTiming manyRun = timedScan(many, QStringLiteral("the"));
        // Milliseconds to seconds first: 1,000 pages in 250 ms is 4,000 pages per second. The
        // rate, unlike the time, can be compared between documents of different length.
        const double manualRate = manual->pageCount() / (manualRun.ms / 1000);
        const double manyRate = many->pageCount() / (manyRun.ms / 1000);
        std::printf("figure search_pages_per_s_pgfmanual %.0f pages/s\n", manualRate);
        std::printf("figure search_pages_per_s_200k %.0f pages/s\n", manyRate);
        std::printf("figure search_longest_stall_ms_200k %.1f ms\n", manyRun.longestStallMs);
        std::fflush(stdout);
        // Closed by hand so that it can be timed, after the scan has delivered its last page.
        const double closing = millisecondsOf([&] { many.reset(); });
        std::fprintf(stderr, "  pgfmanual: %d pages in %.0f ms (longest stall %.1f ms); 200,000 pages in %.0f ms; "
                             "closing the 200,000 pages: %.2f ms\n",
                     manual->pageCount(), manualRun.ms, manualRun.longestStallMs, manyRun.ms, closing);
    }

    if (wanted("chinese") && !chinese.isEmpty()) {  // Chinese text is found as well as Latin
        PdfDocumentPtr document = openOurs(chinese, 0);
        QObject receiver;
        int lastPage = 0;
        qsizetype found = 0;
        // Written out instead of calling oursSearch, which returns a time, because the figure
        // wanted here is the number of matches.
        const double ms = millisecondsOf([&] {
            const TextScan scan = document->scanText(
                [](int page, const QString& text) { return PdfTextSearcher::findMatches(page, text, QStringLiteral("文档")); },
                &receiver, [&](int last, const QList<PdfTextMatch>& matches) {
                    lastPage = last;
                    found += matches.size();
                });
            while (lastPage < document->pageCount()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        std::printf("figure search_chinese_matches %lld matches\n", static_cast<long long>(found));
        std::fprintf(stderr, "  lshort-zh-cn: %d pages searched in %.1f ms\n", document->pageCount(), ms);
    }

    if (wanted("cache")) {  // every page of pgfmanual at 2x: the image cache never holds more than its budget
        PdfDocumentPtr document = openOurs(pgf, 0);
        QObject receiver;
        int arrived = 0;
        const int count = document->pageCount();
        // Sampled whenever an image arrives, so it can miss a higher value in between. The printed
        // figure comes from the cache's own peak instead.
        qint64 peakSeen = 0;
        const double ms = millisecondsOf([&] {
            // All pages are requested before any event is processed, so the cache is filled by the
            // whole document, not by a few pages at a time.
            for (int page = 1; page <= count; ++page)
                document->render({page, 2.0, 1.0, QRect(), Priority::prefetch}, &receiver, [&](const QImage&) {
                    ++arrived;
                    peakSeen = std::max(peakSeen, document->cache().bytes());
                });
            while (arrived < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        std::printf("figure cache_peak_bytes %lld bytes\n", static_cast<long long>(document->cache().peakBytes()));
        // The document was opened with openOurs' default budget. Peak and budget are printed next
        // to each other and not compared here.
        std::printf("figure cache_budget_bytes %lld bytes\n", static_cast<long long>(document->cache().budget()));
        std::fprintf(stderr, "  %d pages at 2x in %.0f ms; held after: %lld bytes; largest seen: %lld\n", count, ms,
                     static_cast<long long>(document->cache().bytes()), static_cast<long long>(peakSeen));
    }

    if (wanted("night")) {  // a page in night colours against the same page as printed, same zoom
        // A page of text at 2x, drawn from its display list: the cheapest render, where any cost of the
        // recolouring shows most.
        struct Case {
            QString path;
            // Counted from 1, as render expects.
            int page;
            const char* name;
        };
        // The order matters: the first entry is the one that supplies the night_render ratio.
        const Case cases[] = {{chinese.isEmpty() ? source3 : chinese, 40, "text"}, {pgf, 100, "pgfmanual"},
                              {pgf, 182, "pgfmanual, a photo"}};
        for (const Case& c : cases) {
            // One worker, as there is never more than one render waiting.
            PdfDocumentPtr document = openOurs(c.path, 1);
            oursRenderOnce(document, c.page, 2.0, PageTone::normal);  // the page's display list, once
            std::vector<double> normal, night, sepia;
            // Each round draws the three tones in turn, so their medians come from the same
            // conditions.
            for (int run = 0; run < 41; ++run) {
                normal.push_back(oursRenderOnce(document, c.page, 2.0, PageTone::normal));
                night.push_back(oursRenderOnce(document, c.page, 2.0, PageTone::night));
                sepia.push_back(oursRenderOnce(document, c.page, 2.0, PageTone::sepia));
            }
            std::fprintf(stderr, "  %s page %d at 2x: normal %.2f ms, night %.2f ms, sepia %.2f ms\n", c.name, c.page,
                         median(normal), median(night), median(sepia));
            // Compares addresses, which works because `c` is a reference into the array; a copy
            // would never match. The other cases appear on stderr alone.
            if (&c != &cases[0]) continue;
            std::printf("ratio night_render %.3f\n", median(night) / median(normal));
            std::fflush(stdout);
        }
    }
    return 0;
}
