// Compressing, encrypting, decrypting and watermarking, with the results read back through MuPDF.

#include "platform/pdf/pdf_tools.h"
#include "support/opened_pdf.h"
#include "support/pdf_builder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <memory>

using namespace pagora::pdf::tools;
using pagora::test::PdfBuilder;

namespace {

// A document opened with MuPDF for checking, with what these tests look at besides the text.
class Opened : public pagora::test::OpenedPdf {
public:
    using OpenedPdf::OpenedPdf;
    // A derived destructor's body runs before the base class is torn down, so `ctx` and the
    // document are still open here. The pages must go first, because dropping a page needs the
    // context.
    ~Opened() override {
        for (fz_page* page : pages) fz_drop_page(ctx, page);
    }

    // Where `needle`'s characters are on page `index`, in the page as shown (y down); empty if absent.
    QRectF placeOf(int index, const QString& needle) {
        // The box grows from characters, not from whole matches: any character on the page that
        // occurs in `needle` is joined in, wherever it stands. A needle sharing letters with the
        // page's other text would therefore get too large a box, so callers pick words whose
        // characters the page does not otherwise use.
        QRectF box;
        fz_stext_page* page = nullptr;
        fz_try(ctx) {
            fz_stext_options options{};
            page = fz_new_stext_page_from_page_number(ctx, &doc->super, index, &options);
            for (fz_stext_block* block = page->first_block; block; block = block->next) {
                if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
                for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
                    for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                        if (!needle.contains(QChar(ch->c))) continue;
                        const fz_rect r = fz_rect_from_quad(ch->quad);
                        // Uniting a null QRectF with another rectangle gives the other one, so the
                        // first character found sets the box and no special case is needed.
                        box |= QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
                    }
            }
        }
        // Runs on success and on failure alike. MuPDF's drop functions accept null, which covers a
        // page that could not be extracted.
        fz_always(ctx) fz_drop_stext_page(ctx, page);
        fz_catch(ctx) {}
        return box;
    }

    // The size is that of the page as shown, with /Rotate applied: the third page of
    // textDocument(), 612 x 792 and turned by 90 degrees, gives 792 x 612. This is the same space
    // placeOf() reports in, so the two can be compared directly. A page that fails to load gives a
    // degenerate size instead of an exception.
    QSizeF pageSize(int index) {
        fz_rect r = fz_empty_rect;
        fz_page* page = nullptr;
        fz_try(ctx) {
            page = fz_load_page(ctx, &doc->super, index);
            r = fz_bound_page(ctx, page);
        }
        fz_always(ctx) fz_drop_page(ctx, page);
        fz_catch(ctx) {}
        return {r.x1 - r.x0, r.y1 - r.y0};
    }

    // How many images MuPDF draws on page `index`.
    int imagesShown(int index) {
        // `super` has to stay the first member: MuPDF hands the callback a plain fz_device
        // pointer, and the cast back to Counter relies on both having the same address.
        struct Counter {
            fz_device super;
            int images;
        };
        int count = 0;
        fz_device* dev = nullptr;
        fz_try(ctx) {
            auto* counter = fz_new_derived_device(ctx, Counter);
            dev = &counter->super;
            counter->images = 0;
            // Just this callback is set. Stencil masks reach a device through fill_image_mask, so
            // they are not counted: page 1 of photoDocument() draws three images and yields 2.
            counter->super.fill_image = [](fz_context*, fz_device* d, fz_image*, fz_matrix, float, fz_color_params) {
                ++reinterpret_cast<Counter*>(d)->images;
            };
            // pageAt() keeps the page until the destructor, so nothing has to release it here,
            // even if running it throws.
            fz_run_page(ctx, pageAt(index), dev, fz_identity, nullptr);
            // A device must be closed before it is dropped, as closing is what flushes pending
            // work. The count is taken afterwards, while the device still exists.
            fz_close_device(ctx, dev);
            count = counter->images;
        }
        fz_always(ctx) fz_drop_device(ctx, dev);
        // A failure becomes -1, which no real count can equal, so a page that cannot be run is not
        // mistaken for one without images.
        fz_catch(ctx) count = -1;
        return count;
    }

    // Looks in the page's own Resources or, failing that, in those inherited from a parent node.
    // The result is borrowed from the document: don't drop it, and don't use it after this object
    // is gone. A missing entry gives a null object, from which pdf_dict_get_int() reads 0.
    pdf_obj* pageResource(int index, const char* kind, const char* name) {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        return pdf_dict_gets(ctx, pdf_dict_gets(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), kind), name);
    }

    // Null when the trailer has no Encrypt entry, which is how the decrypt test recognises an
    // unlocked file.
    pdf_obj* encryptDict() { return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)); }

    // The page belongs to this object, not to the caller, who must not drop it.
    fz_page* pageAt(int index) {
        fz_page* page = fz_load_page(ctx, &doc->super, index);
        pages.push_back(page);
        return page;
    }

    // Holds one reference per pageAt() call; the destructor releases them.
    std::vector<fz_page*> pages;
};

// An empty password stands for none given; the tools answer it with passwordRequired where the
// file needs one.
Input in(const QString& path, const QByteArray& password = {}) {
    Input input;
    input.path = path;
    input.password = password;
    return input;
}

// qCompress() puts a four byte length in front of the zlib stream. FlateDecode expects the bare
// stream, so those bytes are cut off.
QByteArray flate(const QByteArray& data) { return qCompress(data, 6).mid(4); }

// Page 1: a line of text, a 900 x 900 colour photo with a soft mask drawn 3 inches wide (300 dpi),
// a 600 x 600 grey picture drawn 6 inches wide (100 dpi) and a 900 x 900 stencil mask at 300 dpi.
// Page 2: text only.
QByteArray photoDocument() {
    // The fixed seed makes the samples, and so the file sizes the tests compare, the same on every
    // run.
    QRandomGenerator random(7);
    QByteArray colour(900 * 900 * 3, Qt::Uninitialized);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 900; ++x) {
            // Three bytes per pixel, rows without padding: pixel (x=2, y=1) starts at (900 + 2) *
            // 3 = 2706. A smooth gradient alone would deflate to very little; the noise of 0 to 39
            // added to each channel keeps the photo large enough for a lossy re-encoding to pay
            // off.
            char* p = colour.data() + (y * 900 + x) * 3;
            p[0] = static_cast<char>(x / 4 + random.bounded(40));
            p[1] = static_cast<char>(y / 4 + random.bounded(40));
            p[2] = static_cast<char>((x + y) / 8 + random.bounded(40));
        }
    QByteArray grey(600 * 600, Qt::Uninitialized);
    for (int i = 0; i < grey.size(); ++i) grey[i] = static_cast<char>(random.bounded(256));
    // One even opacity of 192 out of 255. The mask has a tenth of the photo's width and height,
    // which PDF allows since both are stretched over the same unit square; the compress test uses
    // the odd size to see that the mask is not resampled along with the photo.
    const QByteArray alpha(90 * 90, '\xC0');

    PdfBuilder pdf;
    // Pages name their parent and the parent names its pages, so the numbers of catalog and root
    // are reserved now and their bodies set at the end, once the kids are known.
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // Returns the new object's number. `extra` lands between the filter name and /Length, so it
    // must bring its own leading space. /Length counts the packed bytes, not the samples.
    auto image = [&](int w, int h, const char* space, const QByteArray& samples, const QByteArray& extra) {
        const QByteArray packed = flate(samples);
        return pdf.add("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " +
                       QByteArray::number(h) + " /ColorSpace /" + space + " /BitsPerComponent 8 /Filter /FlateDecode" +
                       extra + " /Length " + QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
    };
    // Added before the photo, whose dictionary has to name it by number.
    const int softMask = image(90, 90, "DeviceGray", alpha, {});
    const int photo = image(900, 900, "DeviceRGB", colour, " /SMask " + PdfBuilder::ref(softMask));
    const int picture = image(600, 600, "DeviceGray", grey, {});
    const QByteArray stencil = flate(QByteArray(900 / 8 * 900, '\x5A'));
    // An image mask has no colour space; it is painted in the current fill colour, which the
    // content stream sets to blue just before drawing it.
    const int mask = pdf.add("<< /Type /XObject /Subtype /Image /Width 900 /Height 900 /ImageMask true "
                             "/BitsPerComponent 1 /Filter /FlateDecode /Length " +
                             QByteArray::number(stencil.size()) + " >>\nstream\n" + stencil + "\nendstream");
    const int resources = pdf.add("<< /Font << /F1 " + PdfBuilder::ref(font) + " >> /XObject << /Im1 " +
                                  PdfBuilder::ref(photo) + " /Im2 " + PdfBuilder::ref(picture) + " /Im3 " +
                                  PdfBuilder::ref(mask) + " >> >>");
    // An image fills the unit square, so `cm` alone sets its printed size, and with it the
    // resolution: 216 points are 216 / 72 = 3 inches, and 900 pixels over 3 inches make 300 dpi;
    // 432 points are 6 inches, and 600 pixels make 100 dpi. The q/Q pairs keep one image's matrix
    // from multiplying into the next.
    const int first = pdf.add(PdfBuilder::stream(
        "BT /F1 12 Tf 72 760 Td (A photo and a picture) Tj ET q 216 0 0 216 72 500 cm /Im1 Do Q q 432 0 0 432 72 40 cm /Im2 Do Q "
        "q 0 0 1 rg 216 0 0 216 320 500 cm /Im3 Do Q"));
    const int second = pdf.add(PdfBuilder::stream("BT /F1 12 Tf 72 720 Td (Only words on this page) Tj ET"));
    QByteArray kids;
    // Both pages share one resource dictionary, so the second page names the images too but never
    // draws them.
    for (const int content : {first, second})
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                        " /MediaBox [0 0 612 792] /Resources " + PdfBuilder::ref(resources) +
                                        " /Contents " + PdfBuilder::ref(content) + " >>")) +
                " ";
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// Three pages of text; the second holds its content as a direct array of two streams, the third
// is shown turned by 90 degrees.
QByteArray textDocument() {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    QByteArray kids;
    for (int i = 1; i <= 3; ++i) {
        const QByteArray words = "Words of page " + QByteArray::number(i);
        if (i == 2) {
            // The cut falls inside a text object: BT and the position are in this stream, the
            // string and ET in the next. Neither half is valid alone, so a tool that adds content
            // must treat the array as one stream and cannot insert anything between its parts.
            const int start = pdf.add(PdfBuilder::stream("BT /F1 12 Tf 72 720 Td"));
            const int end = pdf.add(PdfBuilder::stream("(" + words + ") Tj ET"));
            kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                            " /MediaBox [0 0 612 792] /Resources " + PdfBuilder::ref(resources) +
                                            " /Contents [" + PdfBuilder::ref(start) + " " + PdfBuilder::ref(end) + "] >>")) +
                    " ";
            continue;
        }
        // Its own MediaBox stays upright; /Rotate turns the page at display time. A watermark
        // placed by MediaBox coordinates alone would end up in the wrong corner and at the wrong
        // angle on page 3.
        kids += PdfBuilder::ref(pdf.add(pagora::test::textPage(pdf, root, resources, words, 612, 792,
                                                               i == 3 ? " /Rotate 90" : ""))) +
                " ";
    }
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// One page with a 600 x 400 JPEG drawn 2 inches wide (300 dpi): its left half orange, its right
// half blue (or light and dark grey). `extra` goes into the image's dictionary.
QByteArray jpegDocument(bool gray, const QByteArray& extra) {
    QImage image(600, 400, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    image.fill(gray ? QColor(200, 200, 200) : QColor(230, 120, 30));
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is saved below.
    QPainter(&image).fillRect(300, 0, 300, 400, gray ? QColor(60, 60, 60) : QColor(40, 90, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // At quality 95 the stored colours stay close to the ones filled in, and JPEG's errors gather
    // at the edge between the halves, away from the points photoColours() samples.
    image.save(&buffer, "JPEG", 95);
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    // The JPEG file is the stream as it stands: DCTDecode takes the complete file, with no further
    // packing.
    const int photo = pdf.add("<< /Type /XObject /Subtype /Image /Width 600 /Height 400 /ColorSpace /" +
                              QByteArray(gray ? "DeviceGray" : "DeviceRGB") +
                              " /BitsPerComponent 8 /Filter /DCTDecode" + extra + " /Length " +
                              QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
    // 144 x 96 points are 2 x 1.33 inches, so 600 x 400 pixels come to 300 dpi in both directions.
    // photoColours() depends on these exact numbers.
    const int content = pdf.add(PdfBuilder::stream("q 144 0 0 96 72 600 cm /Im1 Do Q"));
    const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                             " /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 " + PdfBuilder::ref(photo) +
                             " >> >> /Contents " + PdfBuilder::ref(content) + " >>");
    pdf.set(root, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// The colour at the middle of each half of the photo of jpegDocument, as MuPDF draws the page.
QList<QColor> photoColours(const QString& path) {
    // An unreadable file or a rendering error gives an empty list, so callers have to check the
    // size before indexing.
    Opened opened(path);
    QList<QColor> colours;
    if (!opened.readable()) return colours;
    fz_pixmap* pixmap = nullptr;
    fz_try(opened.ctx) {
        // With the identity matrix one pixel is one point, so page positions serve as pixel
        // indices. Rendering to RGB without alpha gives three bytes per pixel for the grey photo
        // as well.
        pixmap = fz_new_pixmap_from_page_number(opened.ctx, &opened.doc->super, 0, fz_identity,
                                                fz_device_rgb(opened.ctx), 0);
        // The photo spans x from 72 to 216, so its halves are centred on 108 and 180. Its vertical
        // middle is 600 + 48 = 648 points from the bottom, which is row 792 - 648 = 144 counted
        // from the top.
        for (const int x : {72 + 36, 72 + 108}) {
            const unsigned char* p = pixmap->samples + 144 * pixmap->stride + x * pixmap->n;
            colours.append(QColor(p[0], p[1], p[2]));
        }
    }
    fz_always(opened.ctx) fz_drop_pixmap(opened.ctx, pixmap);
    // Discards a colour collected before the failure, leaving no half-filled list.
    fz_catch(opened.ctx) colours.clear();
    return colours;
}

// Empty if the file cannot be opened, which differs from any real digest of 32 bytes.
QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// One entry per page, in page order. A file that stays locked gives an empty list, and the encrypt
// test uses this to show that a wrong password opens nothing.
QStringList texts(const QString& path, const QByteArray& password = {}) {
    Opened opened(path, password);
    QStringList out;
    if (!opened.readable()) return out;
    for (int i = 0; i < opened.pageCount(); ++i) out.append(opened.text(i));
    return out;
}

// Hidden and system entries are included so that a leftover temporary file shows up whatever its
// name. QDir sorts by name, so the expected lists in the tests must be written in alphabetical
// order. Subfolders are not listed.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

}  // namespace

// QtTest runs each private slot as a test, once per row of its `_data` partner if it has one, with
// init() before and cleanup() after every run. The tests write one of the sample documents or a
// variant, call a tool on it, check the ToolResult, and then open the target anew with MuPDF, so
// that the tool's own report is never the sole evidence.
class TestPdfToolsTransform : public QObject {
    Q_OBJECT

private slots:
    // Writes both inputs afresh for each run, data rows included, so a tool that damaged its input
    // could not affect a later test.
    void init() {
        QVERIFY(_dir.isValid());
        _photos = _dir.filePath(QStringLiteral("photos.pdf"));
        _words = _dir.filePath(QStringLiteral("words.pdf"));
        QVERIFY(pagora::test::writeFile(_photos, photoDocument()));
        QVERIFY(pagora::test::writeFile(_words, textDocument()));
    }
    // The folder lives as long as the test object, so targets would pile up without this. Several
    // tests compare the complete file list or expect a target not to exist, and would fail on
    // another test's leftovers.
    void cleanup() {
        for (const QString& name : filesIn(_dir.path())) QFile::remove(_dir.filePath(name));
    }

    void compressResamplesImagesAboveTheLevel_data() {
        QTest::addColumn<CompressLevel>("level");
        QTest::addColumn<int>("photoWidth");
        QTest::addColumn<int>("pictureWidth");
        QTest::addColumn<QByteArray>("photoFilter");
        // The picture is drawn at 100 dpi: below every level's aim, or too close to it to gain.
        QTest::newRow("light keeps every pixel") << CompressLevel::light << 900 << 600 << QByteArray("FlateDecode");
        // The photo is 3 inches wide, so 150 dpi leaves 3 * 150 = 450 pixels. Being resampled, it
        // is also stored as a JPEG.
        QTest::newRow("standard: 150 dpi") << CompressLevel::standard << 450 << 600 << QByteArray("DCTDecode");
        // 3 inches * 100 dpi = 300 pixels. The picture is already at 100 dpi and keeps its 600.
        QTest::newRow("strong: 100 dpi") << CompressLevel::strong << 300 << 600 << QByteArray("DCTDecode");
    }
    void compressResamplesImagesAboveTheLevel() {
        QFETCH(CompressLevel, level);
        QFETCH(int, photoWidth);
        QFETCH(int, pictureWidth);
        QFETCH(QByteArray, photoFilter);
        const QString target = _dir.filePath(QStringLiteral("small.pdf"));
        QList<std::pair<int, int>> steps;
        // No cancel flag is passed: null means the run cannot be cancelled. The callback collects
        // all progress reports for the checks below.
        const ToolResult result = compress(in(_photos), target, level, nullptr, [&](int done, int total) {
            steps.append({done, total});
        });
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.written, QStringList{target});
        QCOMPARE(result.bytesBefore, QFileInfo(_photos).size());
        QCOMPARE(result.bytesAfter, QFileInfo(target).size());
        QVERIFY(result.bytesAfter < result.bytesBefore);
        QVERIFY(!steps.isEmpty());
        // Progress has to finish at done == total, or a progress bar driven by it would stop
        // short.
        QCOMPARE(steps.last().first, steps.last().second);

        QCOMPARE(texts(target), texts(_photos));
        Opened out(target);
        QVERIFY(out.readable());
        pdf_obj* photo = out.pageResource(0, "XObject", "Im1");
        pdf_obj* picture = out.pageResource(0, "XObject", "Im2");
        QCOMPARE(pdf_dict_get_int(out.ctx, photo, PDF_NAME(Width)), photoWidth);
        // The photo is square, so one expected number serves for width and height; a differing
        // height would mean that the proportions were lost.
        QCOMPARE(pdf_dict_get_int(out.ctx, photo, PDF_NAME(Height)), photoWidth);
        QCOMPARE(pdf_dict_get_int(out.ctx, picture, PDF_NAME(Width)), pictureWidth);
        // The filter must be a single name. For an array of filters pdf_to_name() gives an empty
        // string, and the comparison fails.
        QCOMPARE(QByteArray(pdf_to_name(out.ctx, pdf_dict_get(out.ctx, photo, PDF_NAME(Filter)))), photoFilter);
        // The soft mask stays with the photo, at its own size.
        pdf_obj* mask = pdf_dict_get(out.ctx, photo, PDF_NAME(SMask));
        QCOMPARE(pdf_dict_get_int(out.ctx, mask, PDF_NAME(Width)), 90);
        // Two and not three, since imagesShown() leaves stencil masks out.
        QCOMPARE(out.imagesShown(0), 2);
        // A stencil mask is line art: kept as it is.
        QCOMPARE(pdf_dict_get_int(out.ctx, out.pageResource(0, "XObject", "Im3"), PDF_NAME(Width)), 900);
    }

    void compressKeepsAJpegsColours_data() {
        QTest::addColumn<bool>("gray");
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("RGB") << false << QByteArray();
        QTest::newRow("grey") << true << QByteArray();
        // A Decode array inverts the samples: such an image is decoded by MuPDF, not as a plain JPEG.
        QTest::newRow("RGB, inverted by its Decode array") << false << QByteArray(" /Decode [1 0 1 0 1 0]");
    }
    void compressKeepsAJpegsColours() {
        QFETCH(bool, gray);
        QFETCH(QByteArray, extra);
        const QString input = _dir.filePath(QStringLiteral("jpeg.pdf"));
        const QString target = _dir.filePath(QStringLiteral("small.pdf"));
        QVERIFY(pagora::test::writeFile(input, jpegDocument(gray, extra)));
        const ToolResult result = compress(in(input), target, CompressLevel::standard);
        QVERIFY2(result.ok(), qPrintable(result.message));
        {
            // The inner block closes this document before photoColours() opens the same file
            // again.
            Opened out(target);
            QVERIFY(out.readable());
            pdf_obj* photo = out.pageResource(0, "XObject", "Im1");
            // 600 pixels at 300 dpi brought down to 150 dpi make 300, and 400 make 200.
            QCOMPARE(pdf_dict_get_int(out.ctx, photo, PDF_NAME(Width)), 300);
            QCOMPARE(pdf_dict_get_int(out.ctx, photo, PDF_NAME(Height)), 200);
            // pdf_name_eq() returns an int, hence the cast. The check works both ways: a grey JPEG
            // must stay DeviceGray, and a colour one must not turn into it.
            QCOMPARE(pdf_name_eq(out.ctx, pdf_dict_get(out.ctx, photo, PDF_NAME(ColorSpace)), PDF_NAME(DeviceGray)),
                     int(gray));
        }
        // Both files are compared as rendered, not by their stored samples, so the inverted row
        // passes however the tool chooses to express the inversion.
        const QList<QColor> before = photoColours(input);
        const QList<QColor> after = photoColours(target);
        QCOMPARE(after.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // The largest difference among the three channels counts. Up to 12 of 255 steps are
            // allowed for JPEG loss; swapped channels or a lost inversion would be far beyond
            // that. For the orange half, red 230 inverted is 25, which is 205 steps off.
            const int off = std::max({std::abs(before[i].red() - after[i].red()),
                                      std::abs(before[i].green() - after[i].green()),
                                      std::abs(before[i].blue() - after[i].blue())});
            QVERIFY2(off <= 12, qPrintable(QStringLiteral("%1 became %2").arg(before[i].name(), after[i].name())));
        }
    }

    // The tool is not expected to create the folder. It reports notWritable and leaves no
    // temporary file beside the inputs.
    void compressIntoAMissingFolder() {
        const QString target = _dir.filePath(QStringLiteral("missing/small.pdf"));
        const ToolResult result = compress(in(_photos), target, CompressLevel::standard);
        QCOMPARE(result.error, ToolError::notWritable);
        QVERIFY(!result.message.isEmpty());
        QCOMPARE(filesIn(_dir.path()), QStringList({"photos.pdf", "words.pdf"}));
    }

    void compressWritesNothingWhenNotSmaller() {
        const QString once = _dir.filePath(QStringLiteral("once.pdf"));
        const QString twice = _dir.filePath(QStringLiteral("twice.pdf"));
        QVERIFY(compress(in(_photos), once, CompressLevel::strong).ok());
        // The first pass already brought the photo to the level's 100 dpi, so a second pass at the
        // same level has nothing to win.
        const ToolResult again = compress(in(once), twice, CompressLevel::strong);
        QVERIFY2(again.ok(), qPrintable(again.message));
        // This outcome is a success without a file: ok() holds, the message explains it,
        // bytesAfter is 0 and `written` is empty. Callers must look at `written` before they open
        // the target.
        QVERIFY(!again.message.isEmpty());
        QCOMPARE(again.bytesAfter, 0);
        QCOMPARE(again.bytesBefore, QFileInfo(once).size());
        QVERIFY(again.written.isEmpty());
        QCOMPARE(filesIn(_dir.path()), QStringList({"once.pdf", "photos.pdf", "words.pdf"}));
    }

    void encryptLocksWithAes256_data() {
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("annotate");
        QTest::newRow("everything allowed") << QByteArray("open") << QByteArray("owner") << true << true << true << true;
        QTest::newRow("print only") << QByteArray("open") << QByteArray("owner") << true << false << false << false;
        // Passwords are passed as bytes, and this row uses one outside ASCII. It must unlock the
        // file when the same bytes are given again.
        QTest::newRow("copy and annotate") << QByteArray("打开") << QByteArray("owner") << false << true << false << true;
        // Such a file opens without asking, but still carries an Encrypt dictionary with its
        // permission bits.
        QTest::newRow("restrictions without an open password") << QByteArray() << QByteArray("owner") << false << false << true
                                                                << false;
        QTest::newRow("random owner password") << QByteArray("open") << QByteArray() << true << false << false << false;
    }
    void encryptLocksWithAes256() {
        QFETCH(QByteArray, open);
        QFETCH(QByteArray, owner);
        QFETCH(bool, print);
        QFETCH(bool, copy);
        QFETCH(bool, modify);
        QFETCH(bool, annotate);
        const QString target = _dir.filePath(QStringLiteral("locked.pdf"));
        // The permissions are filled in by position: print, copy, modify, annotate. Reordering the
        // struct's members would silently exchange their meanings here.
        const ToolResult result = encrypt(in(_words), target, open, owner, {print, copy, modify, annotate});
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.written, QStringList{target});

        // Opened without a password on purpose. The Encrypt dictionary itself is stored
        // unencrypted, so the checks on method, key length and permissions below work even on a
        // document that was never unlocked.
        Opened locked(target);
        QCOMPARE(locked.needsPassword, !open.isEmpty());
        if (!open.isEmpty()) {
            QVERIFY(!locked.readable());
            QCOMPARE(texts(target, "wrong"), QStringList());
        }
        QCOMPARE(texts(target, open), texts(_words));
        pdf_obj* dict = locked.encryptDict();
        // V 5 with R 6 is the AES-256 scheme of PDF 2.0.
        QCOMPARE(pdf_dict_get_int(locked.ctx, dict, PDF_NAME(V)), 5);
        QCOMPARE(pdf_dict_get_int(locked.ctx, dict, PDF_NAME(R)), 6);
        QCOMPARE(QByteArray(pdf_crypt_method(locked.ctx, locked.doc->crypt)), QByteArray("AES"));
        QCOMPARE(pdf_crypt_length(locked.ctx, locked.doc->crypt), 256);
        const int bits = pdf_crypt_permissions(locked.ctx, locked.doc->crypt);
        // Masking gives the flag's own bit value, not 1, so it is turned into a bool before
        // comparing.
        QCOMPARE(bool(bits & PDF_PERM_PRINT), print);
        QCOMPARE(bool(bits & PDF_PERM_COPY), copy);
        QCOMPARE(bool(bits & PDF_PERM_MODIFY), modify);
        QCOMPARE(bool(bits & PDF_PERM_ANNOTATE), annotate);

        if (!owner.isEmpty()) {
            Opened asOwner(target, owner);
            // MuPDF reports authentication as bits: 2 for the user password, 4 for the owner
            // password.
            QVERIFY(asOwner.authentication & 4);
        } else {
            // Nobody holds the owner's rights: the open password gives only the user's.
            Opened asUser(target, open);
            QVERIFY(asUser.authentication & 2);
            // Were the open password reused as the owner's when none is given, bit 4 would be set
            // here and the restrictions would bind nobody.
            QVERIFY(!(asUser.authentication & 4));
        }
    }

    // With equal passwords, whoever can open the file would also hold the owner's rights, so the
    // restrictions would mean nothing. The message must not repeat the password, since messages
    // end up on screens and in logs.
    void encryptRefusesEqualPasswords() {
        const QString target = _dir.filePath(QStringLiteral("locked.pdf"));
        const ToolResult result = encrypt(in(_words), target, "same", "same", {});
        QCOMPARE(result.error, ToolError::invalidOptions);
        QVERIFY(!result.message.isEmpty());
        QVERIFY(!result.message.contains(QStringLiteral("same")));
        QVERIFY(!QFile::exists(target));
    }

    void decryptRemovesEncryption_data() {
        QTest::addColumn<QByteArray>("open");  // the file's open password ("" for none)
        QTest::addColumn<bool>("restricted");   // whether it restricts printing and copying
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<ToolError>("error");
        QTest::newRow("owner password") << QByteArray("open") << true << QByteArray("owner") << ToolError::none;
        QTest::newRow("open password, nothing restricted") << QByteArray("open") << false << QByteArray("open")
                                                           << ToolError::none;
        // Restrictions are the owner's to lift.
        QTest::newRow("open password, restricted") << QByteArray("open") << true << QByteArray("open")
                                                   << ToolError::wrongPassword;
        QTest::newRow("wrong password") << QByteArray("open") << true << QByteArray("nope") << ToolError::wrongPassword;
        QTest::newRow("no password") << QByteArray("open") << true << QByteArray() << ToolError::passwordRequired;
        // The file opens without a password, yet decrypting it asks for one: being able to read it
        // does not give the right to lift its restrictions.
        QTest::newRow("restrictions only, no password") << QByteArray() << true << QByteArray()
                                                        << ToolError::passwordRequired;
        QTest::newRow("restrictions only, owner password") << QByteArray() << true << QByteArray("owner")
                                                           << ToolError::none;
    }
    void decryptRemovesEncryption() {
        QFETCH(QByteArray, open);
        QFETCH(bool, restricted);
        QFETCH(QByteArray, password);
        QFETCH(ToolError, error);
        const QString locked = _dir.filePath(QStringLiteral("locked.pdf"));
        // The owner password is the same in all rows. `restricted` switches printing and copying
        // together, while modifying and annotating stay allowed.
        QVERIFY(encrypt(in(_words), locked, open, "owner", {!restricted, !restricted, true, true}).ok());
        const QString target = _dir.filePath(QStringLiteral("open.pdf"));
        const ToolResult result = decrypt(in(locked, password), target);
        QCOMPARE(result.error, error);
        // A refused decryption must explain itself and leave no target, not even a partial one.
        if (error != ToolError::none) {
            QVERIFY(!result.message.isEmpty());
            QVERIFY(!QFile::exists(target));
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.message));
        Opened opened(target);
        QVERIFY(opened.readable());
        QVERIFY(!opened.needsPassword);
        // Checked apart from needsPassword, because a file with restrictions alone also opens
        // without a password while still being encrypted.
        QVERIFY(!opened.encryptDict());
        QCOMPARE(texts(target), texts(_words));
    }

    void watermarkMarksTheChosenPages_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<Watermark::Position>("position");
        QTest::addColumn<QList<bool>>("marked");
        // Page ranges count from 1, the list of expected marks from 0: "2" marks the entry at
        // index 1. An empty range means all pages.
        QTest::newRow("latin, centre, one page") << "DRAFT" << "2" << Watermark::Position::center << QList<bool>{false, true, false};
        QTest::newRow("chinese, every page") << "机密文件" << "" << Watermark::Position::center << QList<bool>{true, true, true};
        QTest::newRow("mixed, tiled") << "内部 Copy" << "1,3" << Watermark::Position::tile << QList<bool>{true, false, true};
        QTest::newRow("top left") << "左上" << "1-2" << Watermark::Position::topLeft << QList<bool>{true, true, false};
        // A leading minus counts from the end, so "-1" is the last page, here page 3, and not a
        // range from the start up to page 1.
        QTest::newRow("top right") << "右上" << "-1" << Watermark::Position::topRight << QList<bool>{false, false, true};
        QTest::newRow("bottom left") << "左下" << "3" << Watermark::Position::bottomLeft << QList<bool>{false, false, true};
        QTest::newRow("bottom right") << "右下" << "1" << Watermark::Position::bottomRight << QList<bool>{true, false, false};
    }
    void watermarkMarksTheChosenPages() {
        QFETCH(QString, text);
        QFETCH(QString, pages);
        QFETCH(Watermark::Position, position);
        QFETCH(QList<bool>, marked);
        const QString target = _dir.filePath(QStringLiteral("marked.pdf"));
        Watermark mark;
        mark.text = text;
        mark.pages = pages;
        mark.position = position;
        // A slanted mark has a wider bounding box than its text, so the corner rows also check
        // that the tool allows for the rotation when it keeps the mark on the page.
        mark.angle = 30;
        mark.size = 40;
        const ToolResult result = watermark(in(_words), target, mark);
        QVERIFY2(result.ok(), qPrintable(result.message));
        // Only the glyphs used are embedded, not the whole Chinese font.
        QVERIFY2(QFileInfo(target).size() < 400 * 1024, qPrintable(QString::number(QFileInfo(target).size())));

        const QStringList before = texts(_words);
        Opened out(target);
        QVERIFY(out.readable());
        QCOMPARE(out.pageCount(), 3);
        // Just the first word is searched for. For "内部 Copy" this leaves out the letters o and p,
        // which also occur in "Words of page" and would pull placeOf()'s box towards the page's
        // own text.
        const QString word = text.split(u' ').first();
        for (int i = 0; i < 3; ++i) {
            const QString now = out.text(i);
            // The old text must survive in one piece. It is trimmed because the added mark may
            // change the line breaks around it.
            QVERIFY2(now.contains(before[i].trimmed()), qPrintable(now));
            // Compared in both directions, so a mark on a page that was not chosen fails as well.
            QCOMPARE(now.contains(word), marked[i]);
            if (!marked[i]) continue;
            const QRectF place = out.placeOf(i, word);
            const QSizeF page = out.pageSize(i);
            // Tiles may run over the page's edges; a single mark must lie wholly inside.
            if (position != Watermark::Position::tile) QVERIFY(QRectF(QPointF(), page).contains(place));
            const QPointF centre = place.center();
            // y grows downwards here, so the top half has the smaller values. Sides are judged on
            // the page as shown: on the turned page 3 the middle is at 396 x 306, and the tool has
            // to place the mark by what the reader sees.
            const bool left = centre.x() < page.width() / 2, top = centre.y() < page.height() / 2;
            switch (position) {
            case Watermark::Position::center:
                QVERIFY(std::abs(centre.x() - page.width() / 2) < 10 && std::abs(centre.y() - page.height() / 2) < 10);
                break;
            case Watermark::Position::topLeft: QVERIFY(left && top); break;
            case Watermark::Position::topRight: QVERIFY(!left && top); break;
            case Watermark::Position::bottomLeft: QVERIFY(left && !top); break;
            case Watermark::Position::bottomRight: QVERIFY(!left && !top); break;
            case Watermark::Position::tile: QVERIFY(now.count(word) > 4); break;
            }
            // The font travels with the file.
            pdf_obj* font = out.pageResource(i, "Font", "PgWmF");
            // A composite font has no descriptor of its own; it sits on the one descendant font.
            // The embedded program is under FontFile2 for TrueType outlines and under FontFile3
            // for CFF ones, and either will do.
            pdf_obj* descriptor = pdf_dict_get(out.ctx, pdf_array_get(out.ctx, pdf_dict_get(out.ctx, font, PDF_NAME(DescendantFonts)), 0),
                                               PDF_NAME(FontDescriptor));
            QVERIFY(pdf_dict_get(out.ctx, descriptor, PDF_NAME(FontFile2)) || pdf_dict_get(out.ctx, descriptor, PDF_NAME(FontFile3)));
        }
    }

    // A locked input is opened with its password, and its copy stays locked the same way.
    void watermarkKeepsTheInputsLock() {
        const QString locked = _dir.filePath(QStringLiteral("locked.pdf"));
        // Printing alone is allowed. Modifying is forbidden, and still the open password is enough
        // for the watermark below.
        QVERIFY(encrypt(in(_words), locked, "open", "owner", {true, false, false, false}).ok());
        const QString target = _dir.filePath(QStringLiteral("marked.pdf"));
        Watermark mark;
        mark.text = QStringLiteral("副本");
        QCOMPARE(watermark(in(locked), target, mark).error, ToolError::passwordRequired);
        const ToolResult result = watermark(in(locked, "open"), target, mark);
        QVERIFY2(result.ok(), qPrintable(result.message));
        Opened out(target, "open");
        QVERIFY(out.needsPassword);
        QVERIFY(out.readable());
        QVERIFY(out.text(0).contains(mark.text));
        // Copying was forbidden in the input and must be so in the copy: saving must not drop or
        // reset the permission bits.
        QVERIFY(!(pdf_crypt_permissions(out.ctx, out.doc->crypt) & PDF_PERM_COPY));
    }

    void watermarkWithAnImage() {
        const QString picture = _dir.filePath(QStringLiteral("stamp.png"));
        QImage stamp(40, 20, QImage::Format_ARGB32);
        stamp.fill(QColor(200, 0, 0, 128));
        QVERIFY(stamp.save(picture));
        const QString target = _dir.filePath(QStringLiteral("stamped.pdf"));
        Watermark mark;
        mark.imagePath = picture;
        // The size concerns how large the stamp is drawn. Its pixels are embedded unscaled, so the
        // image object below still reports a width of 40.
        mark.size = 120;
        mark.pages = QStringLiteral("2-3");
        const ToolResult result = watermark(in(_words), target, mark);
        QVERIFY2(result.ok(), qPrintable(result.message));
        Opened out(target);
        QCOMPARE(out.imagesShown(0), 0);
        QCOMPARE(out.imagesShown(1), 1);
        QCOMPARE(out.imagesShown(2), 1);
        // An image mark adds no text, so the text of marked pages stays identical too.
        QCOMPARE(texts(target), texts(_words));
        pdf_obj* image = out.pageResource(1, "XObject", "PgWmIm");
        QCOMPARE(pdf_dict_get_int(out.ctx, image, PDF_NAME(Width)), 40);
    }

    void watermarkRefusesWhatItCannotDo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<ToolError>("error");
        QTest::newRow("nothing to mark") << "" << "" << "" << ToolError::invalidOptions;
        // The document has three pages. A range reaching past the end is refused as a whole, not
        // cut down to "2-3".
        QTest::newRow("page beyond the end") << "x" << "" << "2-9" << ToolError::pageOutOfRange;
        QTest::newRow("not a range") << "x" << "" << "a-b" << ToolError::malformedRange;
        QTest::newRow("image missing") << "" << "/nonexistent/stamp.png" << "" << ToolError::invalidOptions;
    }
    void watermarkRefusesWhatItCannotDo() {
        QFETCH(QString, text);
        QFETCH(QString, image);
        QFETCH(QString, pages);
        QFETCH(ToolError, error);
        // Whatever the reason for refusing, the target must not appear, so the options have to be
        // checked before anything is put in place.
        const QString target = _dir.filePath(QStringLiteral("marked.pdf"));
        Watermark mark;
        mark.text = text;
        mark.imagePath = image;
        mark.pages = pages;
        const ToolResult result = watermark(in(_words), target, mark);
        QCOMPARE(result.error, error);
        QVERIFY(!result.message.isEmpty());
        QVERIFY(!QFile::exists(target));
    }

    // A second opinion on the files written, where qpdf is installed (it is not required).
    void outputsPassQpdfCheck() {
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        // QSKIP ends the test as skipped, not as failed, so a machine without qpdf still gets a
        // passing run.
        if (qpdf.isEmpty()) QSKIP("qpdf is not installed");
        Watermark mark;
        mark.text = QStringLiteral("机密 Draft");
        mark.position = Watermark::Position::tile;
        const QString compressed = _dir.filePath(QStringLiteral("compressed.pdf"));
        const QString locked = _dir.filePath(QStringLiteral("locked.pdf"));
        const QString unlocked = _dir.filePath(QStringLiteral("unlocked.pdf"));
        const QString marked = _dir.filePath(QStringLiteral("marked.pdf"));
        QVERIFY(compress(in(_photos), compressed, CompressLevel::strong).ok());
        QVERIFY(encrypt(in(_words), locked, "open", "owner", {}).ok());
        // The open password is enough only for a file that restricts neither printing nor copying,
        // so this line also relies on default permissions allowing both.
        QVERIFY(decrypt(in(locked, "open"), unlocked).ok());
        QVERIFY(watermark(in(_words), marked, mark).ok());
        for (const QString& file : {compressed, locked, unlocked, marked}) {
            QProcess check;
            QStringList arguments{QStringLiteral("--check")};
            // The other files need no password; the locked one cannot be checked without it.
            if (file == locked) arguments << QStringLiteral("--password=open");
            check.start(qpdf, arguments << file);
            QVERIFY(check.waitForFinished(60000));
            // qpdf exits with 0 only when it has neither errors nor warnings, so a file it merely
            // warns about fails as well.
            QVERIFY2(check.exitCode() == 0, qPrintable(file + ": " + check.readAllStandardOutput()));
        }
    }

    // Every tool, cancelled as it reports its first step, or given its own input as the target,
    // leaves the folder as it was.
    void toolsLeaveNothingBehind_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("sameTarget");
        // The order must match the cases of the switch in toolsLeaveNothingBehind(), which gets
        // the index and not the name. Four tools with two situations each make eight rows.
        const char* names[] = {"compress", "encrypt", "decrypt", "watermark"};
        for (int tool = 0; tool < 4; ++tool) {
            QTest::addRow("%s cancelled", names[tool]) << tool << false;
            QTest::addRow("%s onto its input", names[tool]) << tool << true;
        }
    }
    void toolsLeaveNothingBehind() {
        QFETCH(int, tool);
        QFETCH(bool, sameTarget);
        const QString link = _dir.filePath(QStringLiteral("link.pdf"));
        // The link has another path but leads to the same file. A tool that compared the paths as
        // plain strings would miss this and overwrite its own input.
        QVERIFY(QFile::link(_photos, link));
        // Taken after the link is made, so the link belongs to the expected state and its
        // replacement by a new file is caught by the digest or the error code.
        const QStringList before = filesIn(_dir.path());
        const QByteArray original = digest(_photos);
        const QString target = sameTarget ? link : _dir.filePath(QStringLiteral("out.pdf"));
        std::atomic<bool> cancel{false};
        // Sets the flag from inside the first progress report, so the tool is already at work when
        // it is cancelled. This requires each tool to report at least one step and to look at the
        // flag afterwards, before it puts the target in place.
        const Progress stop = [&](int, int) { cancel = true; };
        Watermark mark;
        mark.text = QStringLiteral("水印");
        ToolResult result;
        switch (tool) {
        case 0: result = compress(in(_photos), target, CompressLevel::standard, &cancel, stop); break;
        case 1: result = encrypt(in(_photos), target, "a", "b", {}, &cancel, stop); break;
        // The photo document is not encrypted, and the cancelled row still expects `cancelled`, so
        // decrypt must get as far as reporting a step for such an input.
        case 2: result = decrypt(in(_photos), target, &cancel, stop); break;
        case 3: result = watermark(in(_photos), target, mark, &cancel, stop); break;
        }
        // The same callback is in use when the target is the input, so that check must come before
        // a cancellation can take effect; otherwise the result would be `cancelled`.
        QCOMPARE(result.error, sameTarget ? ToolError::sameAsInput : ToolError::cancelled);
        QVERIFY(!result.message.isEmpty());
        QVERIFY(result.written.isEmpty());
        QCOMPARE(filesIn(_dir.path()), before);
        // The file list cannot show a change made in place; the digest does.
        QCOMPARE(digest(_photos), original);
    }

private:
    // One temporary folder for all tests of the object; it is deleted together with it.
    QTemporaryDir _dir;
    QString _photos;
    QString _words;
};

// Runs under a QCoreApplication, so no display is needed. Painting and saving a QImage work
// without one.
QTEST_GUILESS_MAIN(TestPdfToolsTransform)
#include "test_pdf_tools_transform.moc"
