// The PDF layer against files made to break it: each gives an error value or a correct result,
// never a crash, a hang or an exception.

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/worker_pool.h"
#include "support/pdf_builder.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <mupdf/fitz.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pagora::pdf;
using pagora::test::PdfBuilder;
using pagora::test::writeFile;

namespace {

// The directory is pasted onto the literal "/" at compile time, so PAGORA_TEST_PDF_DIR must itself
// be a string literal.
QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

// An empty array stands both for an empty file and for one that cannot be opened; a caller that
// needs to know which must check for itself.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document of pages with the given extra entries and size, under one root whose /Count is given
// as text (and its /Kids too, when `kids` is not empty).
QByteArray pagesUnder(const QList<QByteArray>& extras, const QByteArray& rootCount, int width = 612, int height = 792,
                      const QByteArray& kidsText = {}) {
    // Object numbers are reserved before the objects are written, because pages and root name each
    // other: a page needs its parent's number and the root needs the numbers of all its kids.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    QByteArray kids;
    for (qsizetype i = 0; i < extras.size(); ++i) {
        const int page = pdf.reserve();
        // The leading space keeps an extra entry apart from whatever text precedes it in the page
        // dictionary. Page numbers in the text start at 1, so extras[0] belongs to "page 1".
        pdf.set(page, pagora::test::textPage(pdf, root, resources, "page " + QByteArray::number(i + 1), width, height,
                                             " " + extras[i]));
        kids += PdfBuilder::ref(page) + " ";
    }
    // The count is written word for word, so it can contradict the kids: three extras with
    // "100000000" give a root that claims a hundred million pages and lists three. With `kidsText`
    // "7" the root reads /Kids 7, and the pages built above are still in the file but no longer
    // reachable from the tree.
    pdf.set(root, "<< /Type /Pages /Kids " + (kidsText.isEmpty() ? "[" + kids + "]" : kidsText) + " /Count " + rootCount +
                      " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// A chain of page tree nodes `depth` deep above one page.
QByteArray deepPageTree(int depth) {
    // `depth` must be at least 1, since the first and last nodes are taken without a check.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    std::vector<int> nodes(static_cast<size_t>(depth));
    // The whole chain is numbered first, because a node refers both to the one below it and to the
    // one above.
    for (int& node : nodes) node = pdf.reserve();
    const int page = pdf.reserve();
    // For depth 3 this writes node 0 -> node 1 -> node 2 -> page. The top node gets no /Parent,
    // and /Count 1 is true at every level, so depth is the one thing unusual about the tree.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int below = i + 1 < nodes.size() ? nodes[i + 1] : page;
        pdf.set(nodes[i], "<< /Type /Pages /Kids [" + PdfBuilder::ref(below) + "] /Count 1" +
                              (i ? " /Parent " + PdfBuilder::ref(nodes[i - 1]) : QByteArray()) + " >>");
    }
    pdf.set(page, pagora::test::textPage(pdf, nodes.back(), resources, "deep"));
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(nodes.front()) + " >>");
    return pdf.build(catalog);
}

// The two shapes strain a reader differently: nesting costs a recursive walk one stack frame per
// entry, while siblings make a long linked list at a single level.
enum class OutlineShape { nested, sideBySide };

// One page, and an outline of `entries` entries to it: each nested in the one before, or all side
// by side at the top.
QByteArray outlined(int entries, OutlineShape shape) {
    // `entries` must be at least 1, as the outline root points at the first and last items without
    // checking that there are any.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    const int page = pdf.reserve();
    pdf.set(page, pagora::test::textPage(pdf, root, resources, "outlined"));
    pdf.set(root, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    const int outlines = pdf.reserve();
    std::vector<int> items(static_cast<size_t>(entries));
    for (int& item : items) item = pdf.reserve();
    const bool nested = shape == OutlineShape::nested;
    for (size_t i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        QByteArray links;
        // A nested entry has one child, so /First and /Last name the same object. With three
        // entries, 0 holds 1 and 1 holds 2; entry 2 has neither key, which ends the chain.
        if (nested) {
            links = " /Parent " + PdfBuilder::ref(i ? items[i - 1] : outlines) +
                    (last ? QByteArray() : " /First " + PdfBuilder::ref(items[i + 1]) + " /Last " + PdfBuilder::ref(items[i + 1])) +
                    " /Count 1";
        } else {
            // Siblings share one parent and are joined both ways. The first has no /Prev and the
            // last no /Next, so a walk along the list ends.
            links = " /Parent " + PdfBuilder::ref(outlines) + (i ? " /Prev " + PdfBuilder::ref(items[i - 1]) : QByteArray()) +
                    (last ? QByteArray() : " /Next " + PdfBuilder::ref(items[i + 1]));
        }
        pdf.set(items[i], "<< /Title (" + QByteArray(nested ? "level " : "entry ") + QByteArray::number(qulonglong(i)) + ")" +
                              links + " /Dest [" + PdfBuilder::ref(page) + " /XYZ 0 792 0] >>");
    }
    // In the nested shape the top level holds just entry 0, so it is both first and last there;
    // side by side, the last is the final entry.
    pdf.set(outlines, "<< /Type /Outlines /First " + PdfBuilder::ref(items.front()) + " /Last " +
                          PdfBuilder::ref(nested ? items.front() : items.back()) +
                          (nested ? QByteArray() : " /Count " + QByteArray::number(entries)) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " /Outlines " + PdfBuilder::ref(outlines) + " >>");
    return pdf.build(catalog);
}

// A root that claims two pages for a node holding three, then three pages of its own: MuPDF's
// lookup skips the node's third page. Widths tell the pages apart (601 to 606).
QByteArray inconsistentCounts() {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    const int inner = pdf.reserve();
    QByteArray innerKids;
    QByteArray rootKids = PdfBuilder::ref(inner) + " ";
    for (int i = 0; i < 6; ++i) {
        // Pages 601, 602 and 603 go under the inner node, and 604, 605 and 606 directly under the
        // root.
        const int parent = i < 3 ? inner : root;
        const int page = pdf.reserve();
        pdf.set(page, pagora::test::textPage(pdf, parent, resources, "width " + QByteArray::number(601 + i), 601 + i, 200));
        (i < 3 ? innerKids : rootKids) += PdfBuilder::ref(page) + " ";
    }
    // This /Count of 2 against three kids is the lie; the root's 6 is the true number of pages. A
    // lookup that trusts the counts gives indexes 0 and 1 to the inner node, then finds 604 at
    // index 2, 605 at 3 and 606 at 4, with nothing left for index 5.
    pdf.set(inner, "<< /Type /Pages /Parent " + PdfBuilder::ref(root) + " /Kids [" + innerKids + "] /Count 2 >>");
    pdf.set(root, "<< /Type /Pages /Kids [" + rootKids + "] /Count 6 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// One page whose /MediaBox lies more than 64 KiB from either end of the file.
QByteArray pageInTheMiddle(int width, int height) {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    // One padding stream is added before the page and one after it. Each holds 100,000 bytes, more
    // than the 65,536 of 64 KiB, so the order of these calls is what puts the page in the middle.
    pdf.add(PdfBuilder::stream(QByteArray(100000, ' ')));
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    const int page = pdf.reserve();
    pdf.set(page, pagora::test::textPage(pdf, root, resources, "edited", width, height));
    pdf.add(PdfBuilder::stream(QByteArray(100000, ' ')));
    pdf.set(root, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

QByteArray pageTreeCycle() {
    // The root's only kid is the inner node, whose only kid is the root again. Both claim one page
    // though there is no page object at all, so a walk that goes down until it meets a page would
    // never end.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int inner = pdf.reserve();
    pdf.set(root, "<< /Type /Pages /Kids [" + PdfBuilder::ref(inner) + "] /Count 1 >>");
    pdf.set(inner, "<< /Type /Pages /Parent " + PdfBuilder::ref(root) + " /Kids [" + PdfBuilder::ref(root) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// 64 pages, each a combination of six ways a page box may be written: corners swapped across,
// swapped up and down, an origin off zero, a /CropBox inside it, a quarter turn, and the box
// inherited from the page's parent node instead of its own.
QByteArray mediaBoxVariants() {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    QByteArray rootKids;
    // Each of the six low bits switches one way of writing the box, so counting from 0 to 63 meets
    // every combination once.
    for (int variant = 0; variant < 64; ++variant) {
        // Sizes differ from variant to variant, so a page mistaken for another shows up as a wrong
        // size: variant 5 is 405 by 510, variant 6 is 406 by 512.
        const int width = 400 + variant, height = 500 + 2 * variant;
        const int x0 = variant & 4 ? -37 : 0, y0 = variant & 4 ? 53 : 0;
        // Swapping corners changes how the box is written, not the area it covers. Variant 5 sets
        // bits 1 and 4: the origin is (-37, 53), and the box reads [368 53 -37 563], still 405 by
        // 510.
        const int left = variant & 1 ? x0 + width : x0, right = variant & 1 ? x0 : x0 + width;
        const int bottom = variant & 2 ? y0 + height : y0, top = variant & 2 ? y0 : y0 + height;
        const QByteArray box = "[" + QByteArray::number(left) + " " + QByteArray::number(bottom) + " " +
                               QByteArray::number(right) + " " + QByteArray::number(top) + "]";
        // The crop takes 10 off the left, 20 off the bottom, 30 off the right and 40 off the top,
        // so the visible page is 40 narrower and 60 lower than the media box. Variant 8, 408 by
        // 516, shows 368 by 456. The unequal margins also reveal a mix-up of sides.
        QByteArray extra = variant & 8 ? " /CropBox [" + QByteArray::number(x0 + 10) + " " + QByteArray::number(y0 + 20) + " " +
                                             QByteArray::number(x0 + width - 30) + " " + QByteArray::number(y0 + height - 40) + "]"
                                       : QByteArray();
        if (variant & 16) extra += " /Rotate 90";
        const bool inherited = variant & 32;
        // An inheriting page gets a parent node of its own, because the box differs for every
        // variant and so cannot sit on a shared node.
        const int parent = inherited ? pdf.reserve() : root;
        const int page = pdf.reserve();
        const int content = pdf.add(PdfBuilder::stream("BT /F1 12 Tf 20 40 Td (variant " + QByteArray::number(variant) + ") Tj ET"));
        pdf.set(page, "<< /Type /Page /Parent " + PdfBuilder::ref(parent) + (inherited ? QByteArray() : " /MediaBox " + box) +
                          " /Resources " + PdfBuilder::ref(resources) + " /Contents " + PdfBuilder::ref(content) + extra + " >>");
        if (inherited) {
            // An A4 box further up, which the page must not take for its own.
            pdf.set(parent, "<< /Type /Pages /Parent " + PdfBuilder::ref(root) + " /MediaBox " + box + " /Kids [" +
                                PdfBuilder::ref(page) + "] /Count 1 >>");
            rootKids += PdfBuilder::ref(parent) + " ";
        } else {
            rootKids += PdfBuilder::ref(page) + " ";
        }
    }
    // Every page has a nearer box than this one, on itself or on its own parent node. Variant
    // boxes are 400 to 463 wide and 500 to 626 high, so a size of 595 by 842 can only come from
    // reading the wrong node.
    pdf.set(root, "<< /Type /Pages /MediaBox [0 0 595 842] /Kids [" + rootKids + "] /Count 64 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// One page with the word "shown" in 48-point type near the top-left corner of a US Letter box,
// with the given media box and extra entries.
QByteArray onePage(const QByteArray& mediaBox, const QByteArray& extra = {}) {
    // `mediaBox` is put into the page as text, brackets included, so a test can pass a degenerate
    // box as easily as a plain one.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    // The baseline starts at (72, 700), measured from the bottom left, so a 792-point page has 92
    // points above it, room for 48-point letters.
    const int content = pdf.add(PdfBuilder::stream("BT /F1 48 Tf 72 700 Td (shown) Tj ET"));
    const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) + " /MediaBox " + mediaBox + " /Resources " +
                             PdfBuilder::ref(resources) + " /Contents " + PdfBuilder::ref(content) + " " + extra + " >>");
    pdf.set(root, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// Pixels darker than mid-grey: ink on the page.
int inked(const QImage& image) {
    int count = 0;
    // The conversion gives one byte per pixel whatever the source format, which is what lets the
    // loop index a scan line by x. A null image has no rows and counts 0.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) count += grey.constScanLine(y)[x] < 128;
    return count;
}

// What a row of survives() expects of the outline: no check at all, an outline that was read, or
// an empty answer that reports failure.
enum Outline { anyOutline, outlineRead, outlineFailed };

// Raw MuPDF's size for each page it can load (empty where it cannot).
QList<std::optional<QSizeF>> rawSizes(const QString& path, int pages) {
    // The list has one entry per index, failures included, so entry i always belongs to MuPDF's
    // page i. MuPDF counts from 0, while PdfDocument counts from 1.
    QList<std::optional<QSizeF>> sizes;
    // A context of its own keeps this reference reading apart from the layer under test, so an
    // error in that layer's handling cannot creep into the expected sizes.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    // Damaged files make MuPDF report a lot; empty callbacks keep that out of the test output.
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
    fz_document* doc = nullptr;
    fz_try(ctx) { doc = fz_open_document(ctx, path.toUtf8().constData()); }
    fz_catch(ctx) { doc = nullptr; }
    for (int i = 0; i < pages; ++i) {
        std::optional<QSizeF> size;
        fz_rect bounds{};
        bool loaded = false;
        // MuPDF reports errors by jumping out of the try block. `loaded` turns true only after the
        // page was loaded, measured and dropped, so `bounds` is never used from a half-done
        // attempt.
        fz_try(ctx) {
            fz_page* page = fz_load_page(ctx, doc, i);
            bounds = fz_bound_page(ctx, page);
            fz_drop_page(ctx, page);
            loaded = true;
        }
        fz_catch(ctx) { loaded = false; }
        if (loaded) size = QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
        sizes << size;
    }
    // The document goes before the context, which is needed to free it.
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return sizes;
}

// Waits for a future without blocking the event loop, giving up after a while.
template <typename T>
bool finishes(const QFuture<T>& future, int timeoutMs = 30000) {
    // True means that an answer has come, not that it is a good one: callers still look at the
    // value where success matters. Events keep being processed during the wait, so work queued to
    // this thread can go on.
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

}  // namespace

class TestPdfHostile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void survives_data();
    void survives();
    void oddRotationAgreesWithTheTransform();
    void hugePagesRenderOnlyAsTiles();
    void pageBoxesMuPdfCannotShow_data();
    void pageBoxesMuPdfCannotShow();
    void editedFileIsNotTakenForTheOld();
    void closingDropsQueuedWork();
    void jobsFailWhenNoWorkerCanOpenTheFile();

private:
    // Only builds the name. It does not ask whether the file exists, and "missing.pdf" relies on
    // that, as no test creates it.
    QString path(const char* name) const { return _dir.filePath(QLatin1String(name)); }
    // Holds every file the tests write and is deleted with its contents when the test object goes.
    QTemporaryDir _dir;
};

// Builds the files shared by the tests. If a check fails here, Qt Test runs none of the test
// functions, so no row is judged against a half-written file.
void TestPdfHostile::initTestCase() {
    QVERIFY(_dir.isValid());
    // Deep enough that a walk using one stack frame per level would be likely to run out of stack.
    QVERIFY(writeFile(path("deep_tree.pdf"), deepPageTree(300000)));
    QVERIFY(writeFile(path("deep_outline.pdf"), outlined(100000, OutlineShape::nested)));
    // Opening a FIFO for reading waits until someone opens it for writing, which nobody does here.
    // A reader that does not look at the file type first would hang.
    QVERIFY(::mkfifo(QFile::encodeName(path("fifo.pdf")).constData(), 0600) == 0);
    QVERIFY(QDir(_dir.path()).mkdir(QStringLiteral("folder.pdf")));
    // On Linux this file opens normally, but reading from its start fails because nothing is
    // mapped at address 0. It tests a read error after a successful open.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path("read_fails.pdf")));
    // Made from a copy, so that taking all permissions away leaves the fixture itself untouched.
    QVERIFY(writeFile(path("no_permission.pdf"), readAll(fixture("sample.pdf"))));
    QVERIFY(QFile::setPermissions(path("no_permission.pdf"), QFileDevice::Permissions()));
    const QList<QByteArray> three{"", "", ""};
    // The largest 32-bit signed integer: adding one to it overflows, and reserving memory for that
    // many pages would be hopeless.
    QVERIFY(writeFile(path("count_max.pdf"), pagesUnder(three, "2147483647")));
    QVERIFY(writeFile(path("count_lies.pdf"), pagesUnder(three, "100000000")));
    QVERIFY(writeFile(path("huge_box.pdf"), pagesUnder({""}, "1", 1000000000, 1000000000)));
    QVERIFY(writeFile(path("user_unit.pdf"), pagesUnder({"/UserUnit 10"}, "1", 100, 100)));
    QVERIFY(writeFile(path("inconsistent.pdf"), inconsistentCounts()));
    // The pages are twice as wide as high, so a quarter turn shows in the size.
    QVERIFY(writeFile(path("rotations.pdf"),
                      pagesUnder({"/Rotate 45", "/Rotate 135", "/Rotate -45", "/Rotate 400"}, "4", 600, 300)));
    // Width and height only repeat the defaults here, to reach the last parameter.
    QVERIFY(writeFile(path("kids_not_array.pdf"), pagesUnder({""}, "1", 612, 792, "7")));
    QVERIFY(writeFile(path("cycle.pdf"), pageTreeCycle()));
    const QByteArray sample = readAll(fixture("sample.pdf"));
    // Keeping the first six tenths loses the end of the file, where a PDF normally has its
    // cross-reference and trailer.
    QVERIFY(writeFile(path("truncated.pdf"), sample.left(sample.size() * 6 / 10)));
    // Junk in front shifts every object, by 501 bytes here and 2,049 in the next file, so the
    // offsets in the cross-reference table no longer match. The second also puts the header beyond
    // the first 1,024 bytes, where readers commonly look for it.
    QVERIFY(writeFile(path("junk_first.pdf"), QByteArray(500, 'x') + "\n" + sample));
    QVERIFY(writeFile(path("junk_2k_first.pdf"), QByteArray(2048, 'x') + "\n" + sample));
    QVERIFY(writeFile(path("media_boxes.pdf"), mediaBoxVariants()));
    QVERIFY(writeFile(path("wide_outline.pdf"), outlined(200000, OutlineShape::sideBySide)));
    // What MuPDF's repair opens, though no header stands first.
    QVERIFY(writeFile(path("header_first_byte.pdf"), pagora::test::textPages({"dot"}, 0, ".PDF-1.5\n")));
    QVERIFY(writeFile(path("header_after_token.pdf"), pagora::test::textPages({"token"}, 0, "%/OCPropertiesPDF-1.4\n")));
    QVERIFY(writeFile(path("no_header.pdf"), pagora::test::textPages({"headless"}, 0, "")));
    // A small file whose cross-reference table sends its page to offset 0, or marks it free.
    const QByteArray page = pagora::test::textPages({"table"});
    // The replacement entries are 20 bytes long, the fixed length of a table entry, so the rest of
    // the table keeps its place.
    QVERIFY(writeFile(path("xref_page_at_zero.pdf"),
                      pagora::test::withXrefEntry(page, "<< /Type /Page ", "0000000000 00000 n \n")));
    QVERIFY(writeFile(path("xref_page_free.pdf"),
                      pagora::test::withXrefEntry(page, "<< /Type /Page ", "0000000000 65535 f \n")));
    QVERIFY(writeFile(path("text.pdf"), "Nothing here is a PDF: no header, no objects.\n"));
    // 2 GB of nothing, with no header either.
    QVERIFY(writeFile(path("sparse_headless.pdf"), "\n"));
    // The cast to 64 bits comes before the shift, because 2 << 30 is 2,147,483,648, one more than
    // a 32-bit int can hold.
    QVERIFY(::truncate(QFile::encodeName(path("sparse_headless.pdf")).constData(), qint64(2) << 30) == 0);
    // A header, then 2 GB of nothing (sparse: it takes no room on the disk).
    QVERIFY(writeFile(path("sparse.pdf"), "%PDF-1.7\n"));
    QVERIFY(::truncate(QFile::encodeName(path("sparse.pdf")).constData(), qint64(2) << 30) == 0);
}

// Lets any closing still under way end before the temporary directory and the application are
// gone.
void TestPdfHostile::cleanupTestCase() { PdfDocument::waitForClosed(); }

void TestPdfHostile::survives_data() {
    // Column names and types must match the QFETCH calls in survives(). Enum values are stored as
    // int, which also leaves room for -1 as "not checked".
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("error");  // -1: an error value or a document, whichever
    QTest::addColumn<int>("pages");  // -1: any number
    QTest::addColumn<int>("outline");
    // Where opening is expected to fail, the page count of 0 and the outline value are never
    // looked at: survives() returns as soon as there is no document.
    QTest::newRow("page tree 300,000 deep") << path("deep_tree.pdf") << int(OpenError::damaged) << 0 << int(anyOutline);
    // A failed outline does not spoil the document. Opening must succeed with its page, and only
    // the outline request reports failure.
    QTest::newRow("outline 100,000 deep") << path("deep_outline.pdf") << int(OpenError::none) << 1 << int(outlineFailed);
    QTest::newRow("FIFO") << path("fifo.pdf") << int(OpenError::notAFile) << 0 << int(anyOutline);
    QTest::newRow("folder") << path("folder.pdf") << int(OpenError::notAFile) << 0 << int(anyOutline);
    QTest::newRow("missing") << path("missing.pdf") << int(OpenError::fileMissing) << 0 << int(anyOutline);
    QTest::newRow("reading fails") << path("read_fails.pdf") << int(OpenError::unreadable) << 0 << int(anyOutline);
    if (::geteuid() != 0)  // the superuser reads it all the same
        QTest::newRow("no permission") << path("no_permission.pdf") << int(OpenError::unreadable) << 0 << int(anyOutline);
    // The expected 3 is the number of pages really in the tree, not the number the root claims;
    // the next row asks the same of a smaller lie.
    QTest::newRow("/Count 2^31-1, three pages") << path("count_max.pdf") << int(OpenError::none) << 3 << int(outlineRead);
    QTest::newRow("/Count 10^8, three pages") << path("count_lies.pdf") << int(OpenError::none) << 3 << int(outlineRead);
    QTest::newRow("MediaBox of 10^9 points") << path("huge_box.pdf") << int(OpenError::none) << 1 << int(outlineRead);
    QTest::newRow("/UserUnit") << path("user_unit.pdf") << int(OpenError::none) << 1 << int(outlineRead);
    QTest::newRow("counts and kids disagree") << path("inconsistent.pdf") << int(OpenError::none) << 6 << int(outlineRead);
    QTest::newRow("odd rotations") << path("rotations.pdf") << int(OpenError::none) << 4 << int(outlineRead);
    QTest::newRow("kids not an array") << path("kids_not_array.pdf") << int(OpenError::damaged) << 0 << int(anyOutline);
    QTest::newRow("page tree cycle") << path("cycle.pdf") << int(OpenError::damaged) << 0 << int(anyOutline);
    // How much can be rescued depends on where the cut falls, so any error value or page count
    // will do. If a document does come back, it still goes through all the later checks.
    QTest::newRow("truncated") << path("truncated.pdf") << -1 << -1 << int(anyOutline);
    QTest::newRow("junk before the header") << path("junk_first.pdf") << int(OpenError::none) << 5 << int(outlineRead);
    QTest::newRow("2 KB of junk before the header") << path("junk_2k_first.pdf") << int(OpenError::none) << 5 << int(outlineRead);
    QTest::newRow("64 page box variants") << path("media_boxes.pdf") << int(OpenError::none) << 64 << int(outlineRead);
    QTest::newRow("outline of 200,000 entries") << path("wide_outline.pdf") << int(OpenError::none) << 1 << int(outlineRead);
    // Here and in the next row the header decides the answer: the same emptiness is a damaged PDF
    // after a header and no PDF at all without one.
    QTest::newRow("2 GB of nothing after a header") << path("sparse.pdf") << int(OpenError::damaged) << 0 << int(anyOutline);
    QTest::newRow("2 GB of nothing") << path("sparse_headless.pdf") << int(OpenError::notPdf) << 0 << int(anyOutline);
    QTest::newRow("header with a wrong first byte") << path("header_first_byte.pdf") << int(OpenError::none) << 1
                                                    << int(outlineRead);
    QTest::newRow("header after a stray token") << path("header_after_token.pdf") << int(OpenError::none) << 1
                                                << int(outlineRead);
    QTest::newRow("no header, objects and a trailer") << path("no_header.pdf") << int(OpenError::none) << 1
                                                      << int(outlineRead);
    QTest::newRow("cross-reference: page at offset 0") << path("xref_page_at_zero.pdf") << int(OpenError::none) << 1
                                                       << int(outlineRead);
    QTest::newRow("cross-reference: page marked free") << path("xref_page_free.pdf") << int(OpenError::none) << 1
                                                       << int(outlineRead);
    QTest::newRow("text, no header, no objects") << path("text.pdf") << int(OpenError::notPdf) << 0 << int(anyOutline);
}

void TestPdfHostile::survives() {
    QFETCH(QString, file);
    QFETCH(int, error);
    QFETCH(int, pages);
    QFETCH(int, outline);

    // Opening: an answer in good time, whatever the file.
    QThread* home = QThread::currentThread();
    // Opening runs on a pool thread so that a hang costs a timeout instead of the whole test run.
    // `home` is taken beforehand, as asking for the current thread inside the lambda would name
    // the pool thread.
    QFuture<PdfDocument::OpenResult> opening =
        QtConcurrent::run([file, home] { return PdfDocument::openBlocking(file, {}, {}, home); });
    if (!finishes(opening)) {
        // Free a reader stuck on the FIFO before failing, or the test could not end.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK this open fails at once if no reader has the FIFO, instead of waiting in
        // turn, hence the check. Closing the writing end lets a reader see the end of the data.
        // Other files are not changed, since nothing is written or truncated.
        if (fd >= 0) ::close(fd);
        QFAIL("opening did not finish");
    }
    PdfDocument::OpenResult result = opening.result();
    if (error >= 0) QCOMPARE(int(result.error), error);
    // Holds for every row, "truncated" included: a document comes exactly when there is no error.
    QCOMPARE(bool(result.document), result.error == OpenError::none);
    if (!result.document) return;
    PdfDocumentPtr document = result.document;
    if (pages >= 0) QCOMPARE(document->pageCount(), pages);

    // Geometry: what MuPDF itself draws, for every page it can load.
    const int checked = std::min(document->pageCount(), 100);
    // At most 100 pages are compared, which covers all the files here. Entry i of `raw` is held
    // against geometry(i + 1).
    const QList<std::optional<QSizeF>> raw = rawSizes(file, checked);
    int loadable = 0;
    for (int i = 0; i < checked; ++i) {
        // A page MuPDF cannot load offers nothing to compare with, so it is passed over; the check
        // after the loop makes sure that not all of them were. Where counts and kids disagree, the
        // order that matters is MuPDF's: if its index 2 is 604 wide, geometry(3) must be too, not
        // 603.
        if (!raw[i]) continue;
        ++loadable;
        const QSizeF ours = document->geometry(i + 1).size();
        QVERIFY2(qAbs(ours.width() - raw[i]->width()) < 0.01 && qAbs(ours.height() - raw[i]->height()) < 0.01,
                 qPrintable(QStringLiteral("page %1: %2x%3, MuPDF %4x%5").arg(i + 1).arg(ours.width()).arg(ours.height())
                                .arg(raw[i]->width()).arg(raw[i]->height())));
    }
    QVERIFY(loadable > 0);

    // Renders, text, links, outline and search all answer: a result or a failure, never silence.
    QObject receiver;
    int answered = 0;
    // In a one-page document both entries are page 1, so the same request is made twice, and each
    // must still be answered. Two pages in two tones make the 4 answers awaited below.
    for (const int page : {1, document->pageCount()})
        for (const PageTone tone : {PageTone::normal, PageTone::night}) {  // also through the recolouring device
            RenderRequest request{page, 0.25, 1.0, QRect(), Priority::visible};
            request.tone = tone;
            // The callback counts without looking at the image, because a failed render answers
            // too, with a null image.
            document->render(request, &receiver, [&](const QImage&) { ++answered; });
        }
    QTRY_COMPARE_WITH_TIMEOUT(answered, 4, 30000);
    // Only the arrival of an answer is checked here and for the links, since a damaged page may
    // rightly have neither.
    QVERIFY(finishes(document->pageText(1)));
    QVERIFY(finishes(document->links(document->pageCount())));
    const auto outlineAnswer = document->outline();
    QVERIFY(finishes(outlineAnswer));
    if (outline != anyOutline) QCOMPARE(outlineAnswer.result().has_value(), outline == outlineRead);
    int searched = 0;
    // The matcher finds nothing on purpose; what counts is progress. The callback reports the last
    // page searched, so the scan is over when that reaches the page count.
    const TextScan scan = document->scanText([](int, const QString&) { return QList<PdfTextMatch>(); }, &receiver,
                                             [&](int last, const QList<PdfTextMatch>&) { searched = last; });
    QTRY_COMPARE_WITH_TIMEOUT(searched, document->pageCount(), 30000);

    // Closing, with work still queued.
    for (int page = 1; page <= document->pageCount(); ++page)
        document->render({page, 1.0, 1.0, QRect(), Priority::prefetch}, &receiver, [](const QImage&) {});
    document.reset();
    result.document.reset();
    PdfDocument::waitForClosed();
}

void TestPdfHostile::oddRotationAgreesWithTheTransform() {
    const PdfDocumentPtr document = PdfDocument::openBlocking(path("rotations.pdf")).document;
    QVERIFY(document);
    // MuPDF snaps /Rotate to the nearest quarter turn: 45 -> 90, 135 -> 180, -45 -> 0, 400 -> 0.
    const QList<int> expected{90, 180, 0, 0};
    for (int page = 1; page <= 4; ++page) {
        const PageGeometry& geometry = document->geometry(page);
        QCOMPARE(geometry.rotation(), expected[page - 1]);
        // 90 is not a multiple of 180, so page 1 must swap its sides to 300 by 600; 180 and 0 keep
        // 600 by 300.
        QCOMPARE(geometry.size(), geometry.rotation() % 180 ? QSizeF(300, 600) : QSizeF(600, 300));
        // The PDF's x axis points where the rotation says (y grows downwards on the page).
        const QPointF axis = geometry.pdfToPage(QPointF(1, 0)) - geometry.pdfToPage(QPointF(0, 0));
        // Indexed by quarter turns: 90 / 90 gives entry 1, so the x axis points down the page.
        // Subtracting the two mapped points cancelled any shift of the origin, and comparing with
        // unit vectors also shows that the transform does not scale.
        const QPointF turned[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        QVERIFY((axis - turned[geometry.rotation() / 90]).manhattanLength() < 1e-6);
    }
}

void TestPdfHostile::hugePagesRenderOnlyAsTiles() {
    const PdfDocumentPtr document = PdfDocument::openBlocking(path("huge_box.pdf")).document;
    QVERIFY(document);
    // Exact equality works: 10^9 is 2^9 times 1,953,125, which fits the 24-bit precision of
    // MuPDF's floats without rounding.
    QCOMPARE(document->geometry(1).size(), QSizeF(1e9, 1e9));
    // At zoom 4 the page would be 4,000,000,000 pixels across, beyond the 2,147,483,647 a QRect
    // coordinate can hold. An unchecked conversion could give a negative or senseless size.
    const QRect whole = document->renderRect(1, 4.0);
    QVERIFY(whole.width() > 0 && whole.height() > 0);  // bounded, not overflowed
    QVERIFY(document->renderRect(1, std::nan("")).isEmpty());

    QObject receiver;
    // The optionals tell "no answer yet" from "answered with a null image", which is just what the
    // whole-page render is expected to give.
    std::optional<QImage> full;
    std::optional<QImage> tile;
    document->render({1, 4.0, 1.0, QRect(), Priority::visible}, &receiver, [&](const QImage& image) { full = image; });
    // The tile with the page's text, near its top-left corner.
    document->render({1, 1.0, 1.0, QRect(0, 0, 512, 256), Priority::visible}, &receiver,
                     [&](const QImage& image) { tile = image; });
    QTRY_VERIFY_WITH_TIMEOUT(full && tile, 30000);
    QVERIFY(full->isNull());  // refused: far beyond any image
    // The tile has its full requested size although the page around it is far too large to draw
    // whole.
    QCOMPARE(tile->size(), QSize(512, 256));
}

void TestPdfHostile::pageBoxesMuPdfCannotShow_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSizeF>("size");
    const QByteArray letter = "[0 0 612 792]";
    // Scaling by 0 leaves a page of no size, and 0.0001 would make the 612 points 0.0612. In both
    // cases the unit is ignored and the plain media box counts.
    QTest::newRow("/UserUnit 0") << onePage(letter, "/UserUnit 0") << QSizeF(612, 792);
    QTest::newRow("/UserUnit 0.0001") << onePage(letter, "/UserUnit 0.0001") << QSizeF(612, 792);
    QTest::newRow("CropBox beside the MediaBox") << onePage(letter, "/CropBox [1000 1000 1200 1200]") << QSizeF(612, 792);
    // The crop starts at x = 700, right of the media box's edge at 612, so they share no area and
    // the media box is used. The turn still applies, giving 792 by 612.
    QTest::newRow("CropBox beside, turned") << onePage(letter, "/CropBox [700 0 900 792] /Rotate 90") << QSizeF(792, 612);
    // What MuPDF already shows as others do, kept so.
    QTest::newRow("/UserUnit 2") << onePage(letter, "/UserUnit 2") << QSizeF(1224, 1584);
    // An empty media box gives way to US Letter, 612 by 792.
    QTest::newRow("MediaBox of zeros") << onePage("[0 0 0 0]") << QSizeF(612, 792);
    // Here the boxes do overlap, and the page is their common part: x from 0 to 612 and y from 392
    // to 792, thus 612 by 400. The word at y = 700 stays inside.
    QTest::newRow("CropBox across the MediaBox") << onePage(letter, "/CropBox [0 392 1000 1000]") << QSizeF(612, 400);
}

// Boxes that leave MuPDF nothing to show, or a page of no size, give the page its media box in
// default units; the page is drawn there, its text and all.
void TestPdfHostile::pageBoxesMuPdfCannotShow() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, size);
    const QString file = path("box.pdf");
    QVERIFY(writeFile(file, bytes));
    // Each row writes the same path again, so sizes remembered from the row before are dropped
    // first.
    PdfDocument::forgetKnownPages();
    const PdfDocumentPtr document = PdfDocument::openBlocking(file).document;
    QVERIFY(document);
    QCOMPARE(document->geometry(1).size(), size);
    // Every worker draws it so, not only the one that read the sizes.
    for (const int workers : {1, 2}) {
        const PdfDocumentPtr opened = PdfDocument::openBlocking(file, {}, {.workers = workers}).document;
        QObject receiver;
        QList<QImage> images;
        // Two zooms make two different requests, so with two workers there is something for both
        // to do.
        for (const qreal zoom : {0.5, 0.75})
            opened->render({1, zoom, 1.0, QRect(), Priority::visible}, &receiver, [&](const QImage& image) { images << image; });
        QTRY_COMPARE_WITH_TIMEOUT(images.size(), 2, 30000);
        for (const QImage& image : images) {
            QVERIFY(!image.isNull());
            // A blank page counts 0 dark pixels, so a small threshold is enough to tell drawn text
            // from none, without depending on exact glyph shapes.
            QVERIFY2(inked(image) > 50, "the page's text is drawn");
        }
    }
    // Its text is read in the same place: a word of 48 points on the page, not a speck or outside.
    const auto text = document->pageText(1);
    QVERIFY(finishes(text));
    // Finishing is not succeeding: the result is a pointer that may be null, so it is checked
    // before use.
    QVERIFY(text.result());
    QCOMPARE(text.result()->text(), QStringLiteral("shown"));
    // Five characters from position 0, the whole of "shown".
    const std::optional<QRectF> word = text.result()->boundsOf(0, 5);
    QVERIFY(word);
    // Had the 0.0001 unit been applied, the word would be a tiny fraction of a point high. On the
    // turned page it runs downwards, so its height is the word's length, which also passes 30.
    QVERIFY2(word->height() > 30 && QRectF(QPointF(0, 0), size).contains(*word), qPrintable(QDebug::toString(*word)));
}

void TestPdfHostile::editedFileIsNotTakenForTheOld() {
    const QString file = path("edited.pdf");
    QVERIFY(writeFile(file, pageInTheMiddle(600, 800)));
    // The first open gives the layer its chance to remember 600 by 800 for this path; without it
    // the last check would prove nothing.
    QCOMPARE(PdfDocument::openBlocking(file).document->geometry(1).size(), QSizeF(600, 800));
    // The same length, changed in the middle.
    QByteArray bytes = readAll(file);
    // Both boxes are 13 characters long, so the file length and all object offsets stay valid. If
    // the text were not found, nothing would change and the last check would fail.
    bytes.replace(QByteArrayLiteral("[0 0 600 800]"), QByteArrayLiteral("[0 0 800 600]"));
    QFile edit(file);
    // ReadWrite overwrites the file in place from its start, without emptying it first as
    // WriteOnly would. Closing it below flushes the bytes before the file is opened again.
    QVERIFY(edit.open(QIODevice::ReadWrite));
    QCOMPARE(edit.write(bytes), bytes.size());
    edit.close();
    // The change lies more than 64 KiB from both ends, so comparing the length and the two ends of
    // the file would not reveal it.
    QCOMPARE(PdfDocument::openBlocking(file).document->geometry(1).size(), QSizeF(800, 600));
}

void TestPdfHostile::closingDropsQueuedWork() {
    QVERIFY(writeFile(path("many.pdf"), pagora::test::manyPages(400)));
    // One worker facing 400 renders ensures that plenty is still waiting when the document is let
    // go.
    PdfDocumentPtr document = PdfDocument::openBlocking(path("many.pdf"), {}, {.workers = 1}).document;
    QVERIFY(document);
    QObject receiver;
    int rendered = 0;
    for (int page = 1; page <= 400; ++page)
        document->render({page, 2.0, 1.0, QRect(), Priority::prefetch}, &receiver, [&](const QImage&) { ++rendered; });
    QList<QFuture<std::shared_ptr<const PageText>>> texts;
    // Eleven text requests, for pages 300 to 310, join the queue along with the outline. Their
    // futures outlive the document and must still be completed, or whoever waits on them would
    // wait for ever.
    for (int page = 300; page <= 310; ++page) texts << document->pageText(page);
    const auto outline = document->outline();
    document.reset();
    // Whatever had not run finishes as failed; no render calls back after the close.
    for (const auto& text : texts) QVERIFY(finishes(text, 10000));
    QVERIFY(finishes(outline, 10000));
    // Taken after the waits above have processed events, so renders finished by then are already
    // counted. The receiver is still alive, so any later silence is due to the close and not to a
    // vanished receiver.
    const int renderedAtClose = rendered;
    PdfDocument::waitForClosed();
    // Events are processed during this wait, so a callback still queued for this thread would run
    // and change the count.
    QTest::qWait(50);
    QCOMPARE(rendered, renderedAtClose);
}

void TestPdfHostile::jobsFailWhenNoWorkerCanOpenTheFile() {
    detail::WorkerPool pool(path("missing.pdf"), {}, 2, {}, 16u << 20);
    // True although the file does not exist: it says that the workers are done trying to open, not
    // that any of them succeeded.
    QVERIFY(pool.waitUntilOpen(10000));
    // Atomic, because the callbacks may run on the pool's threads while this one reads the
    // counters.
    std::atomic<int> discarded{0};
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i)
        pool.submit(Priority::visible, i, [&](detail::Worker&, const auto&) { ++ran; }, [&](const auto&) { ++discarded; });
    // Three jobs for two workers, so at least one job is left over if each worker gives up only
    // one. Once all three are discarded none is pending, and the check that nothing ran is final.
    QTRY_COMPARE_WITH_TIMEOUT(discarded.load(), 3, 10000);
    QCOMPARE(ran.load(), 0);
}

// Supplies main() with an application object, whose event loop the waiting macros above rely on.
// The moc file is included below because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestPdfHostile)
#include "test_pdf_hostile.moc"
