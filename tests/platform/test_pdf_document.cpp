/*
 * Opens small PDF files and checks what a document gives back: errors, page geometry, text,
 * outline, links, rendered images, cached images and the order of its jobs. Text, outline and
 * links arrive as futures, which wait() blocks on, while images arrive through a callback, so
 * renderNow() keeps the event loop running until one comes. Most expected numbers belong to
 * sample.pdf, which has five pages, the fourth turned by 90 degrees. Page space is measured from
 * the top left with y downwards and PDF space has y upwards, so many expected values are one
 * converted to the other.
 */
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/worker_pool.h"
#include "support/pdf_builder.h"

#include <QCoro/QCoroFuture>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <mupdf/fitz.h>

#include <future>
#include <mutex>

using namespace pagora::pdf;

namespace {

QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

// Blocks without running the event loop, so it suits only futures that another thread completes.
// The result is copied out, so the same future can be waited for again.
template <typename T>
T wait(QFuture<T> future) {
    future.waitForFinished();
    return future.result();
}

// The error is dropped here; if the file did not open, the caller gets a null document.
PdfDocumentPtr openSample(OpenOptions options = {}) {
    auto result = PdfDocument::openBlocking(fixture("sample.pdf"), {}, options);
    return result.document;
}

// Renders through the scheduler and waits for the image.
QImage renderNow(PdfDocument& document, RenderRequest request) {
    QImage result;
    QObject receiver;
    // A flag of its own, since a null image could not be told from one that has not arrived.
    bool done = false;
    document.render(request, &receiver, [&](const QImage& image) {
        result = image;
        done = true;
    });
    // The callback is delivered through this thread's event loop, so blocking here would keep it
    // from ever running. After 20 seconds the caller gets a null image, which then fails its size
    // or pixel checks.
    if (!QTest::qWaitFor([&] { return done; }, 20000)) qWarning("render did not arrive");
    return result;
}

// A 300 x 100 page with, from the left, a red rectangle, a black one, a red image and a red
// shading, each 60 wide and 80 high, 10 from the bottom.
QByteArray colouredPage() {
    // The page names its parent and the parent lists the page, so object numbers are reserved
    // first and the bodies filled in once all the references are known.
    pagora::test::PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int page = pdf.reserve();
    // The inline image is 2 x 2 pixels of three bytes, 12 in all. That length is given explicitly
    // because the data holds zero bytes, at which a C string would end. The shading has no shape
    // of its own: the rectangle before it clips it to 60 x 80.
    const int content = pdf.add(pagora::test::PdfBuilder::stream(
        "q 1 0 0 rg 10 10 60 80 re f Q\n"
        "q 0 0 0 rg 80 10 60 80 re f Q\n"
        "q 60 0 0 80 150 10 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID\n" +
        QByteArray("\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00", 12) +
        "\nEI Q\n"
        "q 220 10 60 80 re W n /Red sh Q"));
    // The gradient runs from x = 220 to 280 with the same red at both ends, so any point in it can
    // be sampled for one colour.
    const int shading = pdf.add(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [220 0 280 0] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >> >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + pagora::test::PdfBuilder::ref(pages) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + pagora::test::PdfBuilder::ref(page) + "] /Count 1 >>");
    // The name /Red under the page's resources is the one the content stream paints with, so the
    // two must stay the same.
    pdf.set(page, "<< /Type /Page /Parent " + pagora::test::PdfBuilder::ref(pages) +
                      " /MediaBox [0 0 300 100] /Resources << /Shading << /Red " +
                      pagora::test::PdfBuilder::ref(shading) + " >> >> /Contents " +
                      pagora::test::PdfBuilder::ref(content) + " >>");
    return pdf.build(catalog);
}

}  // namespace

class TestPdfDocument : public QObject {
    Q_OBJECT
private slots:
    void openErrors_data();
    void openErrors();
    void geometryMatchesMuPdf();
    void coordinatesRoundTripOnRotatedPages();
    void pageTextRanges();
    void pointToCharacter();
    void chineseText();
    void outlineTree();
    void links();
    void tilesEqualTheWholePage_data();
    void tilesEqualTheWholePage();
    void renderedPageIsDrawn();
    void cancelledRendersNeverArrive();
    void jobsRunByPriority();
    void cacheStaysWithinItsBudget();
    void pageTextIsLoadedOnce();
    void openOffTheCallingThread();
    void bestCachedImageOfAnotherScale();
    void pageTones_data();
    void pageTones();
    void tonesAreKeptApart();
};

void TestPdfDocument::openErrors_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("pages");
    QTest::newRow("missing") << fixture("no_such.pdf") << QByteArray() << int(OpenError::fileMissing) << 0;
    QTest::newRow("not a PDF") << fixture("not_a_pdf.pdf") << QByteArray() << int(OpenError::notPdf) << 0;
    QTest::newRow("beyond repair") << fixture("broken.pdf") << QByteArray() << int(OpenError::damaged) << 0;
    // A damaged file that can still be repaired opens without an error, whereas one beyond repair
    // gives no document.
    QTest::newRow("repairable") << fixture("damaged.pdf") << QByteArray() << int(OpenError::none) << 1;
    QTest::newRow("needs password") << fixture("protected.pdf") << QByteArray() << int(OpenError::passwordRequired)
                                    << 0;
    // No password and a wrong one are different errors, so a first request can be told from a
    // failed try.
    QTest::newRow("wrong password") << fixture("protected.pdf") << QByteArray("guess") << int(OpenError::wrongPassword)
                                    << 0;
    QTest::newRow("right password") << fixture("protected.pdf") << QByteArray("secret") << int(OpenError::none) << 1;
    QTest::newRow("sample") << fixture("sample.pdf") << QByteArray() << int(OpenError::none) << 5;
}

void TestPdfDocument::openErrors() {
    QFETCH(QString, file);
    QFETCH(QByteArray, password);
    QFETCH(int, error);
    QFETCH(int, pages);
    const auto result = PdfDocument::openBlocking(file, password);
    QCOMPARE(int(result.error), error);
    QCOMPARE(result.document ? result.document->pageCount() : 0, pages);
    // There is a document exactly when there is no error, so a caller may test either.
    QCOMPARE(bool(result.document), error == int(OpenError::none));
    if (result.document) {
        // The pages can be read, not only counted (the password reaches every worker).
        const auto text = wait(result.document->pageText(1));
        QVERIFY(text);
        QVERIFY(!text->text().isEmpty());
    }
}

void TestPdfDocument::geometryMatchesMuPdf() {
    const PdfDocumentPtr document = openSample();
    QVERIFY(document);
    // Sizes as displayed, rotation applied: the fourth page is 612 x 792 in the file and 792 x 612
    // once turned by 90 degrees.
    const QList<QSizeF> sizes{{612, 792}, {595, 842}, {842, 595}, {792, 612}, {300, 400}};
    const QList<int> rotations{0, 0, 0, 90, 0};

    // MuPDF is asked directly for the same pages, so that the sizes are checked against the
    // library as well as against the list.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    // Without its handlers registered, the context cannot recognise a PDF.
    fz_register_document_handlers(ctx);
    fz_document* doc = fz_open_document(ctx, fixture("sample.pdf").toUtf8().constData());
    for (int i = 0; i < document->pageCount(); ++i) {
        fz_page* page = fz_load_page(ctx, doc, i);
        const fz_rect bounds = fz_bound_page(ctx, page);
        fz_drop_page(ctx, page);
        // MuPDF numbers pages from 0 and the document from 1, hence i there and i + 1 here.
        QCOMPARE(document->geometry(i + 1).size(), QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0));
        QCOMPARE(document->geometry(i + 1).size(), sizes[i]);
        QCOMPARE(document->geometry(i + 1).rotation(), rotations[i]);
    }
    // The document is dropped through its context, so the context has to go last.
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);

    // A second opening of the same content gives the same pages.
    const PdfDocumentPtr again = openSample();
    QCOMPARE(again->pages(), document->pages());
}

void TestPdfDocument::coordinatesRoundTripOnRotatedPages() {
    const PdfDocumentPtr document = openSample();
    const PageGeometry& upright = document->geometry(1);
    // On an upright page 792 high only y changes: 792 - 720 = 72.
    QCOMPARE(upright.pdfToPage(QPointF(72, 720)), QPointF(72, 72));
    QCOMPARE(upright.pageToPdf(QPointF(72, 72)), QPointF(72, 720));

    const PageGeometry& rotated = document->geometry(4);
    // Corners of the unrotated 612 x 792 page and points inside it. Each must land within the
    // turned page, with a little room for rounding, and come back to where it started.
    for (const QPointF& point : {QPointF(72, 720), QPointF(0, 0), QPointF(612, 792), QPointF(300, 100)}) {
        const QPointF onPage = rotated.pdfToPage(point);
        QVERIFY(QRectF(QPointF(0, 0), rotated.size()).adjusted(-0.01, -0.01, 0.01, 0.01).contains(onPage));
        const QPointF back = rotated.pageToPdf(onPage);
        QVERIFY(qAbs(back.x() - point.x()) < 1e-3 && qAbs(back.y() - point.y()) < 1e-3);
    }
    // A displayed page at twice the size: page space scales, PDF space comes back.
    const QRectF shown(100, 50, 792 * 2, 612 * 2);
    const QPointF onScreen = rotated.pageToDisplay(shown).map(QPointF(10, 20));
    // The page is shown at (100, 50) and twice its size, so (10, 20) lands at 100 + 2 * 10 = 120
    // and 50 + 2 * 20 = 90.
    QCOMPARE(onScreen, QPointF(120, 90));
    const QPointF pdfPoint = rotated.displayToPdf(onScreen, shown);
    QVERIFY((rotated.pdfToPage(pdfPoint) - QPointF(10, 20)).manhattanLength() < 1e-3);

    // The text drawn at (72, 720) in PDF space is found there, whatever the rotation.
    const auto text = wait(document->pageText(4));
    QCOMPARE(text->text(), QStringLiteral("Rotated page"));
    const QRectF first = *text->pdfBoundsOf(0, 1);
    // In PDF space y grows upwards, so top() is the lower edge of the box and bottom() the upper
    // one. The baseline at 720 has to lie between them, give or take 2.
    QVERIFY2(qAbs(first.left() - 72) < 1 && first.top() < 722 && first.bottom() > 718,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(first.x()).arg(first.y()).arg(first.width()).arg(first.height())));
}

void TestPdfDocument::pageTextRanges() {
    const PdfDocumentPtr document = openSample();
    const auto text = wait(document->pageText(1));
    QCOMPARE(text->pageNumber(), 1);
    QCOMPARE(text->text(), QStringLiteral("Hello World\nThe quick brown fox jumps over the lazy dog.\n"
                                          "abc abcabc ABC\nVisit the docs\nGo to page 3"));
    // Ranges leave out their end. In "Hello World" the W has index 6 and the d index 10, so the
    // word is 6 to 11.
    QCOMPARE(text->textOf(6, 11), QStringLiteral("World"));

    // "Hello" sits on the baseline y = 720 from x = 72, in 12-point Helvetica.
    const QRectF hello = *text->pdfBoundsOf(0, 5);
    QVERIFY(qAbs(hello.left() - 72) < 0.5);
    QVERIFY(hello.top() < 720 && hello.bottom() > 725);
    // At 12 points the five Helvetica letters are about 27 points wide; the range leaves room for
    // how the edges are measured.
    QVERIFY(hello.width() > 25 && hello.width() < 35);
    QVERIFY(!text->boundsOf(5, 5));       // an empty range has no box
    QVERIFY(!text->boundsOf(11, 12));     // a line break alone has none either

    // A range over two lines: one box per line for painting, one box around both for markers.
    const int start = static_cast<int>(text->text().indexOf(QStringLiteral("World")));
    // The end is the index of "quick" plus its five letters: 16 + 5 = 21. With the start at 6 the
    // range takes in the line break at 11.
    const int end = static_cast<int>(text->text().indexOf(QStringLiteral("quick"))) + 5;
    const QList<QRectF> lines = text->lineBoxesOf(start, end);
    QCOMPARE(lines.size(), 2);
    // These boxes are in page space, where y grows downwards, so the first line ends above the
    // second. One point of overlap is allowed.
    QVERIFY(lines[0].bottom() <= lines[1].top() + 1);
    const QRectF around = *text->boundsOf(start, end);
    QVERIFY(around.contains(lines[0]) && around.contains(lines[1]));
    QCOMPARE(text->textOf(start, end), QStringLiteral("World\nThe quick"));
}

void TestPdfDocument::pointToCharacter() {
    const PdfDocumentPtr document = openSample();
    const auto text = wait(document->pageText(1));
    const int w = 6;  // "W" of "Hello World"
    QCOMPARE(text->charIndexAt(text->charBox(w).center()), w);
    // Beside a line, the nearest character of that line.
    QCOMPARE(text->charIndexAt(QPointF(500, text->charBox(w).center().y())), 10);
    // Any index inside a word gives the whole word: 8 is the "r" of "World" and 1 the "e" of
    // "Hello".
    QCOMPARE(text->wordRangeAt(w + 2), std::make_pair(6, 11));
    QCOMPARE(text->wordRangeAt(1), std::make_pair(0, 5));
}

void TestPdfDocument::chineseText() {
    const PdfDocumentPtr document = openSample();
    const auto text = wait(document->pageText(2));
    QCOMPARE(text->text(), QStringLiteral("中文搜索测试\n第二行中文\nSecond page abc"));
    const QRectF chinese = *text->pdfBoundsOf(0, 2);
    // The two ideographs are one index each, so 0 to 2 covers both, and at 14 points they should
    // be about 28 wide.
    QVERIFY(qAbs(chinese.left() - 72) < 0.5);
    QVERIFY(chinese.width() > 20 && chinese.width() < 36);  // two 14-point ideographs
}

void TestPdfDocument::outlineTree() {
    const PdfDocumentPtr document = openSample();
    const std::optional<QList<OutlineNode>> read = wait(document->outline());
    // An outline that could not be read has no value, which is not the same as a document with an
    // empty outline.
    QVERIFY(read);
    const QList<OutlineNode>& outline = *read;
    QCOMPARE(outline.size(), 4);
    QCOMPARE(outline[0].title, QStringLiteral("Chapter 1"));
    QCOMPARE(outline[0].dest->pageNumber, 1);
    QCOMPARE(outline[0].children.size(), 2);
    QCOMPARE(outline[0].children[0].title, QStringLiteral("Section 1.1"));
    QCOMPARE(outline[0].children[0].dest->pageNumber, 2);
    // A point 82 from the top of an 842-high page is y = 760 in PDF space; the outline already
    // hands out the converted one.
    QCOMPARE(*outline[0].children[0].dest->point, QPointF(72, 82));  // page space of an 842-high page
    QCOMPARE(outline[0].children[1].dest->pageNumber, 3);
    QCOMPARE(outline[1].title, QStringLiteral("Chapter 2"));
    QCOMPARE(outline[1].dest->pageNumber, 4);
    QCOMPARE(outline[2].title, QStringLiteral("No destination"));
    // An entry that leads nowhere stays in the tree with its title, so dest must be checked before
    // it is used.
    QVERIFY(!outline[2].dest);
    QVERIFY(outline[2].children.isEmpty());
    QCOMPARE(outline[3].title, QStringLiteral("第三章"));
    QCOMPARE(outline[3].dest->pageNumber, 5);
}

void TestPdfDocument::links() {
    const PdfDocumentPtr document = openSample();
    QList<PdfLink> links = wait(document->links(1)).value();
    QCOMPARE(links.size(), 2);
    // Sorted from the top of the page down, so the checks do not depend on the order in which the
    // links are read.
    std::sort(links.begin(), links.end(), [](const PdfLink& a, const PdfLink& b) { return a.rect.top() < b.rect.top(); });
    QCOMPARE(links[0].url, QStringLiteral("https://example.com/docs"));
    QVERIFY(!links[0].dest);
    // In page space, y from 172 to 192 on a page 792 high, which is 600 to 620 in PDF space.
    QCOMPARE(links[0].rect, QRectF(72, 172, 128, 20));
    QVERIFY(links[1].url.isEmpty());
    QCOMPARE(links[1].dest->pageNumber, 3);
    // Page 3 is 595 high, so 95 from its top is y = 500 in PDF space.
    QCOMPARE(*links[1].dest->point, QPointF(0, 95));
    const auto none = wait(document->links(2));
    QVERIFY(none && none->isEmpty());  // read, and there are none
    QVERIFY(!wait(document->links(9)));  // no such page
}

void TestPdfDocument::tilesEqualTheWholePage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<qreal>("ratio");
    // Page 5 is 300 x 400, so these six rows run from 300 x 400 pixels up to 2400 x 3200. A ratio
    // of 1.25 puts the glyphs at fractional scales.
    for (qreal zoom : {1.0, 4.0})
        for (qreal ratio : {1.0, 1.25, 2.0})
            QTest::addRow("page 5, zoom %g, ratio %g", zoom, ratio) << 5 << zoom << ratio;
    QTest::newRow("rotated page") << 4 << 1.0 << 1.25;
    // A width of 595 at 1.5 is 892.5 pixels, so this row also covers a page size that has to be
    // rounded.
    QTest::newRow("Chinese page") << 2 << 1.5 << 1.0;
}

void TestPdfDocument::tilesEqualTheWholePage() {
    QFETCH(int, page);
    QFETCH(qreal, zoom);
    QFETCH(qreal, ratio);
    // With no room in the cache, each tile is really rendered and cannot be taken from an image
    // kept earlier.
    const PdfDocumentPtr document = openSample({.workers = 2, .cacheBytes = 0});
    // An empty rectangle asks for the whole page.
    const QImage whole = renderNow(*document, {page, zoom, ratio, QRect(), Priority::visible});
    const QRect area = document->renderRect(page, zoom * ratio);
    QCOMPARE(whole.size(), area.size());
    QCOMPARE(whole.devicePixelRatio(), ratio);

    // Tiles of an odd size, so that their edges fall anywhere.
    QImage assembled(area.size(), QImage::Format_RGB888);
    // A gap between tiles would stay red and fail the comparison at the end.
    assembled.fill(Qt::red);
    QPainter painter(&assembled);
    // Larger steps keep large pages quick: 2400 x 3200 takes 80 tiles at 331 but would take 825 at
    // 97. Neither step divides the page sizes evenly, as at 300 wide, where the fourth column is
    // only 9 pixels.
    const int step = area.width() > 1000 ? 331 : 97;
    for (int y = 0; y < area.height(); y += step) {
        for (int x = 0; x < area.width(); x += step) {
            const QRect tile = QRect(x, y, step, step).intersected(area);
            QImage image = renderNow(*document, {page, zoom, ratio, tile, Priority::visible});
            QCOMPARE(image.size(), tile.size());
            // The tile carries the screen's pixel ratio, and the painter would draw it smaller by
            // that much. With 1, each of its pixels covers one pixel of the assembled page.
            image.setDevicePixelRatio(1);
            painter.drawImage(tile.topLeft(), image);
        }
    }
    painter.end();
    // Images of different formats compare unequal even when they look alike, so the whole page is
    // brought to the same format first.
    QVERIFY(assembled == whole.convertToFormat(QImage::Format_RGB888));
}

void TestPdfDocument::renderedPageIsDrawn() {
    const PdfDocumentPtr document = openSample();
    const QImage image = renderNow(*document, {1, 1.0, 1.0, QRect(), Priority::visible});
    QCOMPARE(image.size(), QSize(612, 792));
    // At zoom 1 and ratio 1 a point is a pixel, and (5, 5) lies in the empty margin.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    // Some ink where "Hello World" is.
    int dark = 0;
    // The baseline at y = 720 is row 792 - 720 = 72 here, so these rows take in the letters above
    // it. Of the 63 x 16 = 1008 pixels, more than 50 must be dark.
    for (int y = 60; y < 76; ++y)
        for (int x = 72; x < 135; ++x) dark += image.pixelColor(x, y).lightness() < 128;
    QVERIFY(dark > 50);
    QVERIFY(document->cachedImage({1, 1.0, 1.0, QRect(), Priority::visible}).has_value());
}

void TestPdfDocument::cancelledRendersNeverArrive() {
    // With a single worker the renders queue up behind one another, so most are still waiting when
    // they are cancelled. No cache means that none is answered at once.
    const PdfDocumentPtr document = openSample({.workers = 1, .cacheBytes = 0});
    QObject receiver;
    int arrived = 0;
    QList<RenderTicket> tickets;
    // Twenty requests, no two for the same page and zoom.
    for (int round = 0; round < 4; ++round)
        for (int page = 1; page <= 5; ++page)
            tickets << document->render({page, 2.0 + round, 1.0, QRect(), Priority::prefetch}, &receiver,
                                        [&](const QImage&) { ++arrived; });
    for (RenderTicket& ticket : tickets) ticket.cancel();
    // A render that was not cancelled still arrives after them.
    bool lastArrived = false;
    // It has the same priority as the cancelled ones and was queued last, so by the time it
    // arrives their turn has passed.
    document->render({1, 0.5, 1.0, QRect(), Priority::prefetch}, &receiver, [&](const QImage&) { lastArrived = true; });
    QTRY_VERIFY_WITH_TIMEOUT(lastArrived, 20000);
    // Gives a late delivery the chance to come through the event loop before the count is checked.
    QTest::qWait(50);
    QCOMPARE(arrived, 0);
}

void TestPdfDocument::jobsRunByPriority() {
    // One worker, held by a first job until everything is queued: the order cannot depend on how
    // fast this thread queues the rest.
    detail::WorkerPool pool(fixture("sample.pdf"), {}, 1, {}, 16u << 20);
    std::promise<void> release;
    // Shared, because the job keeps its own copy of the future and a plain std::future cannot be
    // copied.
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    QStringList order;
    auto job = [&](const QString& name) {
        // The name is captured by value, as the job runs long after this call has returned.
        return [&mutex, &order, name](detail::Worker&, const std::shared_ptr<detail::JobControl>&) {
            // The worker appends while the test thread reads the size in all(), so both take the
            // mutex.
            std::lock_guard lock(mutex);
            order << name;
        };
    };
    pool.submit(Priority::visible, 0, [released](detail::Worker&, const auto&) { released.wait(); });
    pool.submit(Priority::prefetch, 0, job(QStringLiteral("prefetch 1")));
    pool.submit(Priority::search, 1, job(QStringLiteral("search 2")));
    pool.submit(Priority::prefetch, 2, job(QStringLiteral("prefetch 3")));
    const auto raised = pool.submit(Priority::prefetch, 3, job(QStringLiteral("raised 4")));
    pool.submit(Priority::visible, 4, job(QStringLiteral("visible 5")));
    const auto dropped = pool.submit(Priority::visible, 4, job(QStringLiteral("cancelled")));
    // Its priority changes while it is already queued. It was submitted before "visible 5", so it
    // must now run ahead of it, keeping its age among its new equals.
    raised->setPriority(Priority::visible);
    dropped->cancel();
    // Only now may the worker go on; by then every job is queued, raised or cancelled.
    release.set_value();
    const auto all = [&] {
        std::lock_guard lock(mutex);
        // Six named jobs were submitted and one was cancelled, so five are expected to run.
        return order.size() == 5;
    };
    QTRY_VERIFY_WITH_TIMEOUT(all(), 20000);
    // Highest priority first; among equals, the oldest first.
    std::lock_guard lock(mutex);
    QCOMPARE(order, (QStringList{"raised 4", "visible 5", "prefetch 1", "prefetch 3", "search 2"}));
}

void TestPdfDocument::cacheStaysWithinItsBudget() {
    const qint64 budget = 3 * 1024 * 1024;
    const PdfDocumentPtr document = openSample({.workers = 2, .cacheBytes = budget});
    for (int page = 1; page <= 5; ++page) renderNow(*document, {page, 2.0, 1.0, QRect(), Priority::visible});
    QVERIFY(document->cache().bytes() <= budget);
    // The peak shows that the budget held after each image as well as at the end.
    QVERIFY(document->cache().peakBytes() <= budget);
    QVERIFY(document->cache().count() < 5);  // the oldest were let go
    // At zoom 2 page 5 is 600 x 800 pixels, 1.44 million bytes at three bytes a pixel, which fits
    // in the budget of 3145728. Page 1 is 1224 x 1584, about 5.8 million bytes at the same depth,
    // which does not.
    QVERIFY(document->cachedImage({5, 2.0, 1.0, QRect(), Priority::visible}).has_value());
    QVERIFY(!document->cachedImage({1, 2.0, 1.0, QRect(), Priority::visible}).has_value());

    // One image larger than the whole budget is not kept at all.
    RenderCache small(1000);
    small.insert({1, 1000, 1000, QRect(0, 0, 100, 100)}, QImage(100, 100, QImage::Format_RGB888));
    // The image takes 100 * 100 * 3 = 30000 bytes against a budget of 1000. Keeping it would break
    // the limit even with everything else let go.
    QCOMPARE(small.count(), 0);
}

void TestPdfDocument::pageTextIsLoadedOnce() {
    const PdfDocumentPtr document = openSample();
    auto first = document->pageText(3);
    auto second = document->pageText(3);
    // Both requests were made before either was waited for. Equal pointers show that they share
    // one loaded text, not two alike.
    QCOMPARE(wait(first).get(), wait(second).get());
    QCOMPARE(wait(document->pageText(3))->text(), QStringLiteral("Landscape page abc"));
    // A page that does not exist gives a null text, so callers must check before using it.
    QVERIFY(!wait(document->pageText(99)));
}

void TestPdfDocument::openOffTheCallingThread() {
    // The asynchronous path the reader takes: results come back to the calling thread.
    bool done = false;
    PdfDocument::OpenResult result;
    // The pointers are parameters because a coroutine keeps copies of its parameters, while
    // captures stay behind in the lambda object. The task starts at once and runs on although the
    // returned object is dropped, so both variables must live until finished is set.
    auto open = [](PdfDocument::OpenResult* out, bool* finished) -> QCoro::Task<> {
        *out = co_await PdfDocument::open(fixture("sample.pdf"));
        *finished = true;
    };
    open(&result, &done);
    QVERIFY(!done);  // it does not open on the calling thread
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QVERIFY(result.document);
    QCOMPARE(result.document->pageCount(), 5);
    QObject receiver;
    bool rendered = false;
    result.document->render({1, 0.5, 1.0, QRect(), Priority::visible}, &receiver, [&](const QImage& image) {
        // The callback has to run on the application's thread, where a receiver may touch its
        // widgets.
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        // A null image leaves the flag unset, so a failed render shows up as a timeout.
        rendered = !image.isNull();
    });
    QTRY_VERIFY_WITH_TIMEOUT(rendered, 20000);

    PdfDocument::OpenResult missing;
    // Without this reset the wait below would pass at once on the first opening's flag.
    done = false;
    auto openMissing = [](PdfDocument::OpenResult* out, bool* finished) -> QCoro::Task<> {
        *out = co_await PdfDocument::open(fixture("no_such.pdf"));
        *finished = true;
    };
    openMissing(&missing, &done);
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(missing.error, OpenError::fileMissing);
    QVERIFY(!missing.document);
}

void TestPdfDocument::bestCachedImageOfAnotherScale() {
    const PdfDocumentPtr document = openSample();
    // Nothing has been rendered yet, so there is no image to stand in.
    QVERIFY(!document->bestCachedImage(1, 2.0));
    renderNow(*document, {1, 1.0, 1.0, QRect(), Priority::visible});
    renderNow(*document, {1, 3.0, 1.0, QRect(), Priority::visible});
    renderNow(*document, {1, 4.0, 1.0, QRect(0, 0, 100, 100), Priority::visible});  // a tile never stands in
    // The smallest image at least as sharp; else the sharpest there is.
    QCOMPARE(document->bestCachedImage(1, 2.0)->width(), document->renderRect(1, 3.0).width());
    QCOMPARE(document->bestCachedImage(1, 0.5)->width(), document->renderRect(1, 1.0).width());
    // Nothing cached is as sharp as 6.0, so the sharpest whole page is taken: the one at 3.0, 612
    // * 3 = 1836 pixels wide, and not the tile rendered at 4.0.
    QCOMPARE(document->bestCachedImage(1, 6.0)->width(), document->renderRect(1, 3.0).width());
    // Images of page 1 must not stand in for another page.
    QVERIFY(!document->bestCachedImage(2, 1.0));
}

void TestPdfDocument::pageTones_data() {
    QTest::addColumn<int>("tone");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("looks");
    // The middle of each box: the red one spans x = 10 to 70, so 40, and the others follow 70
    // apart. All are at half the page's height, while the paper is sampled in the margin outside
    // every box.
    const QPoint paper(5, 5), red(40, 50), black(110, 50), image(180, 50), shading(250, 50);
    const int normal = int(PageTone::normal), night = int(PageTone::night), sepia = int(PageTone::sepia);
    QTest::newRow("as printed: white paper") << normal << paper << "white";
    QTest::newRow("night: paper dark") << night << paper << "dark";
    QTest::newRow("night: black ink light") << night << black << "light";
    QTest::newRow("night: a red path stays red") << night << red << "red";
    QTest::newRow("night: a red image stays red") << night << image << "red";
    QTest::newRow("night: a red shading stays red") << night << shading << "red";
    QTest::newRow("sepia: paper warm") << sepia << paper << "warm";
    QTest::newRow("sepia: black ink stays dark") << sepia << black << "dark";
    QTest::newRow("sepia: red stays red") << sepia << red << "red";
    QTest::newRow("sepia: a red image stays red") << sepia << image << "red";
    QTest::newRow("sepia: a red shading stays red") << sepia << shading << "red";
}

void TestPdfDocument::pageTones() {
    QFETCH(int, tone);
    QFETCH(QPoint, at);
    QFETCH(QString, looks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("colours.pdf"));
    QVERIFY(pagora::test::writeFile(path, colouredPage()));
    const PdfDocumentPtr document = PdfDocument::openBlocking(path).document;
    QVERIFY(document);
    RenderRequest request{1, 1.0, 1.0, QRect(), Priority::visible};
    // The tone is set by name, since the list above ends with the priority.
    request.tone = PageTone(tone);
    const QImage image = renderNow(*document, request);
    // One pixel per point, so the places in the table can be used as pixel coordinates.
    QCOMPARE(image.size(), QSize(300, 100));
    const QColor c = image.pixelColor(at);
    // Only white is exact; the other looks are ranges, so a tone may be tuned a little without
    // failing. A new word in the table needs its own branch, as one that matches none is compared
    // with nothing in this chain.
    if (looks == QLatin1String("white")) QCOMPARE(c, QColor(Qt::white));
    else if (looks == QLatin1String("dark")) QVERIFY2(c.red() < 70 && c.green() < 70 && c.blue() < 70, qPrintable(c.name()));
    else if (looks == QLatin1String("light")) QVERIFY2(c.lightness() > 180, qPrintable(c.name()));
    // Red, and recoloured: pure red's other channels lifted from 0.
    else if (looks == QLatin1String("red"))
        QVERIFY2(c.red() > c.green() + 80 && c.red() > c.blue() + 80 && c.green() >= 25, qPrintable(c.name()));
    else if (looks == QLatin1String("warm")) QVERIFY2(c.lightness() > 200 && c.red() > c.blue() + 15, qPrintable(c.name()));
    // The ground drawn before a render comes is the render's paper.
    if (at == QPoint(5, 5)) QCOMPARE(c, pagePaper(PageTone(tone)));
}

void TestPdfDocument::tonesAreKeptApart() {
    const PdfDocumentPtr document = openSample();
    renderNow(*document, {1, 1.0, 1.0, QRect(), Priority::visible});
    // Same page, zoom, ratio and area as the render before; only the tone differs. The cache
    // therefore has to tell images apart by tone, or a reader switching to night would be shown
    // the white page.
    RenderRequest night{1, 1.0, 1.0, QRect(), Priority::visible};
    night.tone = PageTone::night;
    QVERIFY(!document->cachedImage(night));
    QVERIFY(!document->bestCachedImage(1, 1.0, PageTone::night));
    const QImage dark = renderNow(*document, night);
    QCOMPARE(document->cachedImage(night)->pixelColor(5, 5), dark.pixelColor(5, 5));
    // The night image must not have replaced the normal one: both stay in the cache side by side.
    QCOMPARE(document->cachedImage({1, 1.0, 1.0, QRect(), Priority::visible})->pixelColor(5, 5), QColor(Qt::white));
}

// Makes the application object whose thread openOffTheCallingThread() compares with, and on whose
// thread the waiting tests run their event loop.
QTEST_MAIN(TestPdfDocument)
#include "test_pdf_document.moc"
