// Printing: the chosen pages written as a PDF for the spooler, and pages painted for printers that
// take no PDF, on small books made here and read back through MuPDF.

#include "platform/pdf/annotated_copy.h"
#include "platform/pdf/pdf_print.h"
#include "platform/pdf/pdf_types.h"
#include "support/pdf_builder.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>

using namespace pagora::pdf;
using pagora::pdf::tools::ToolError;
using pagora::test::PdfBuilder;

Q_DECLARE_METATYPE(pagora::pdf::tools::ToolError)

namespace {

// Five pages, "Page 1" to "Page 5". Page 2 holds a highlight with its pop-up, a link to page 3 and
// a text field.
QByteArray fivePages() {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int tree = pdf.reserve();
    QList<int> pages;
    for (int i = 0; i < 5; ++i) pages.append(pdf.reserve());
    const int highlight = pdf.reserve();
    const int popup = pdf.add("<< /Type /Annot /Subtype /Popup /Rect [300 600 400 700] /Parent " +
                              PdfBuilder::ref(highlight) + " >>");
    pdf.set(highlight,
            "<< /Type /Annot /Subtype /Highlight /F 4 /Rect [72 716 130 732] /C [1 1 0] "
            "/QuadPoints [72 732 130 732 72 716 130 716] /Popup " +
                PdfBuilder::ref(popup) + " >>");
    const int link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] /Dest [" +
                             PdfBuilder::ref(pages[2]) + " /Fit] >>");
    const int field =
        pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /F 4 /Rect [72 500 300 520] >>");
    QByteArray kids;
    for (int i = 0; i < 5; ++i) {
        QByteArray annots;
        if (i == 1) {
            for (const int annot : {highlight, popup, link, field}) annots += PdfBuilder::ref(annot) + ' ';
            annots = " /Annots [" + annots + "]";
        }
        pdf.set(pages[i],
                pagora::test::textPage(pdf, tree, resources, "Page " + QByteArray::number(i + 1), 612, 792, annots));
        kids += PdfBuilder::ref(pages[i]) + ' ';
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 5 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " /AcroForm << /Fields [" +
                         PdfBuilder::ref(field) + "] >> >>");
    return pdf.build(catalog);
}

// A page 612 x 1400 points, taller than several bands at 150 dpi: a black rectangle in its content
// (x 100 to 300, y 100 to 1300 in PDF page space) and two red squares as annotations, one to print
// (x 400 to 500, y 600 to 700) and one for the screen only (the same, y 1000 to 1100). A second
// page of the same size, turned by 90 degrees.
QByteArray tallPages() {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const auto square = [&pdf](int bottom, int flags) {
        const QByteArray rect = "400 " + QByteArray::number(bottom) + " 500 " + QByteArray::number(bottom + 100);
        const QByteArray fill = "1 0 0 rg 400 " + QByteArray::number(bottom) + " 100 100 re f";
        const int appearance = pdf.add("<< /Type /XObject /Subtype /Form /BBox [" + rect + "] /Length " +
                                       QByteArray::number(fill.size()) + " >>\nstream\n" + fill + "\nendstream");
        return pdf.add("<< /Type /Annot /Subtype /Square /F " + QByteArray::number(flags) + " /Rect [" + rect +
                       "] /C [1 0 0] /IC [1 0 0] /AP << /N " + PdfBuilder::ref(appearance) + " >> >>");
    };
    const int printed = square(600, 4);
    const int screenOnly = square(1000, 0);
    const int content = pdf.add(PdfBuilder::stream("0 0 0 rg 100 100 200 1200 re f"));
    const QByteArray page = "<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 612 1400] /Contents " +
                            PdfBuilder::ref(content);
    const int first =
        pdf.add(page + " /Annots [" + PdfBuilder::ref(printed) + " " + PdfBuilder::ref(screenOnly) + "] >>");
    const int second = pdf.add(page + " /Rotate 90 >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + PdfBuilder::ref(first) + " " + PdfBuilder::ref(second) + "] /Count 2 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>");
    return pdf.build(catalog);
}

// A page of a written file, read through MuPDF.
struct Page {
    QString text;
    QStringList annotations;  // subtypes, as the file lists them
    QList<int> linksTo;       // the pages (1-based) its links lead to
};

QList<Page> pagesOf(const QString& path) {
    QList<Page> out;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, QFile::encodeName(path).constData());
        for (int i = 0; i < pdf_count_pages(ctx, doc); ++i) {
            Page page;
            fz_page* loaded = fz_load_page(ctx, &doc->super, i);
            fz_stext_options options{};
            fz_stext_page* text = fz_new_stext_page_from_page(ctx, loaded, &options);
            fz_buffer* buffer = fz_new_buffer_from_stext_page(ctx, text);
            page.text = QString::fromUtf8(fz_string_from_buffer(ctx, buffer)).trimmed();
            fz_drop_buffer(ctx, buffer);
            fz_drop_stext_page(ctx, text);
            fz_drop_page(ctx, loaded);
            pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
            for (int k = 0; k < pdf_array_len(ctx, annots); ++k) {
                pdf_obj* annot = pdf_array_get(ctx, annots, k);
                page.annotations << QString::fromUtf8(pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype))));
                if (pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest)))
                    page.linksTo << pdf_lookup_page_number(ctx, doc, pdf_array_get(ctx, dest, 0)) + 1;
            }
            out.append(page);
        }
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) out.clear();
    fz_drop_context(ctx);
    return out;
}

}  // namespace

class TestPdfPrint : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    QString _book;
    QString _tall;

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _book = _dir.filePath(QStringLiteral("book.pdf"));
        QVERIFY(pagora::test::writeFile(_book, fivePages()));
        _tall = _dir.filePath(QStringLiteral("tall.pdf"));
        QVERIFY(pagora::test::writeFile(_tall, tallPages()));
    }

    // Pages in print order, a page named twice printed twice, each copy with its own annotations;
    // without annotations only the form field and the link (still leading to its page) are left.
    void printCopyTakesThePagesInOrder() {
        for (const bool annotations : {true, false}) {
            const QString out = _dir.filePath(annotations ? QStringLiteral("with.pdf") : QStringLiteral("without.pdf"));
            QList<std::pair<int, int>> steps;
            const tools::ToolResult result =
                writePrintCopy({_book, {}, {}}, {2, 3, 2}, annotations, out, nullptr, [&](int done, int total) {
                    steps.append({done, total});
                });
            QVERIFY2(result.ok(), qPrintable(result.message));
            QCOMPARE(result.written, QStringList{out});
            QCOMPARE(steps.last(), std::make_pair(4, 4));

            const QList<Page> pages = pagesOf(out);
            QCOMPARE(pages.size(), 3);
            QCOMPARE(pages[0].text, QStringLiteral("Page 2"));
            QCOMPARE(pages[1].text, QStringLiteral("Page 3"));
            QCOMPARE(pages[2].text, QStringLiteral("Page 2"));
            QVERIFY(pages[1].annotations.isEmpty());
            const QStringList kept =
                annotations ? QStringList{"Highlight", "Popup", "Link", "Widget"} : QStringList{"Link", "Widget"};
            for (const int copy : {0, 2}) {
                QCOMPARE(pages[copy].annotations, kept);
                QCOMPARE(pages[copy].linksTo, QList<int>{2});
            }

            const ReadAnnotations read = readAnnotations(out);
            QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
            QCOMPARE(read.marks.size(), annotations ? 2 : 0);
            for (qsizetype i = 0; i < read.marks.size(); ++i) {
                QCOMPARE(read.marks[i].kind, AnnotationMark::Kind::highlight);
                QCOMPARE(read.marks[i].pageNumber, i == 0 ? 1 : 3);
            }
        }
    }

    void printCopyRefusals_data() {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<bool>("sameAsInput");
        QTest::addColumn<ToolError>("error");
        QTest::addColumn<QString>("message");  // a part of it
        QTest::newRow("beyond the last page")
            << QList<int>{2, 6} << false << ToolError::pageOutOfRange << QStringLiteral("第 6 页超出范围（共 5 页）");
        QTest::newRow("page 0") << QList<int>{0} << false << ToolError::pageOutOfRange << QStringLiteral("第 0 页");
        QTest::newRow("no pages") << QList<int>{} << false << ToolError::invalidOptions << QString();
        QTest::newRow("onto the input") << QList<int>{1} << true << ToolError::sameAsInput
                                        << QStringLiteral("book.pdf");
    }
    void printCopyRefusals() {
        QFETCH(QList<int>, pages);
        QFETCH(bool, sameAsInput);
        QFETCH(ToolError, error);
        QFETCH(QString, message);
        QFile original(_book);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        const QString out = sameAsInput ? _book : _dir.filePath(QStringLiteral("refused.pdf"));
        const tools::ToolResult result = writePrintCopy({_book, {}, {}}, pages, true, out);
        QCOMPARE(result.error, error);
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
        QVERIFY(result.written.isEmpty());
        QVERIFY(sameAsInput || !QFile::exists(out));
        QVERIFY(original.seek(0));
        QCOMPARE(original.readAll(), before);
    }

    // Painted in bands into an image larger than the page, the page placed at an offset: every
    // band lands where it belongs, without a seam, filling the target and nothing beyond it.
    void paintsPagesInBands() {
        QString error;
        const std::unique_ptr<PrintRenderer> renderer = PrintRenderer::open(_tall, {}, &error);
        QVERIFY2(renderer, qPrintable(error));
        QCOMPARE(renderer->pageCount(), 2);
        QCOMPARE(renderer->pageSize(1), QSizeF(612, 1400));
        QCOMPARE(renderer->pageSize(2), QSizeF(1400, 612));
        QVERIFY(renderer->pageSize(3).isEmpty());

        const double dpi = 150;
        const double scale = dpi / 72;
        const QSize size(static_cast<int>(std::ceil(612 * scale)), static_cast<int>(std::ceil(1400 * scale)));
        QVERIFY(size.height() > 4 * PrintRenderer::bandHeight);
        const QPoint offset(20, 30);
        // Page space (points from the top left) to the image's pixels.
        const auto pixel = [&](const QImage& image, double x, double y) {
            return image.pixelColor(offset.x() + static_cast<int>(x * scale), offset.y() + static_cast<int>(y * scale));
        };
        const QColor black(Qt::black), white(Qt::white), grey(Qt::gray);
        const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };

        for (const bool annotations : {true, false}) {
            QImage image(size + QSize(2 * offset.x(), 2 * offset.y()), QImage::Format_RGB32);
            image.fill(grey);
            QPainter painter(&image);
            QVERIFY(renderer->paintPage(painter, 1, QRectF(offset, size), dpi, annotations));
            painter.end();

            // The rectangle runs from x 100 to 300 and y 100 to 1300 (page space, in pixels from
            // `left` to `right` and `top` to `bottom`), across every band boundary.
            const int left = static_cast<int>(std::ceil(100 * scale)), right = static_cast<int>(300 * scale);
            const int top = static_cast<int>(std::ceil(100 * scale)), bottom = static_cast<int>(1300 * scale);
            const auto at = [&](int x, int y) { return image.pixelColor(offset + QPoint(x, y)); };
            for (int y = top + 1; y < bottom - 1; ++y)
                QVERIFY2(at((left + right) / 2, y) == black, qPrintable(QString::number(y)));
            for (int boundary = PrintRenderer::bandHeight; boundary < size.height();
                 boundary += PrintRenderer::bandHeight) {
                QVERIFY(boundary > top && boundary < bottom);
                for (const int y : {boundary - 1, boundary}) {
                    const QByteArray where = "row " + QByteArray::number(y);
                    QVERIFY2(at(left + 1, y) == black && at(right - 1, y) == black, where.constData());
                    QVERIFY2(at(left - 2, y) == white && at(right + 2, y) == white, where.constData());
                }
            }
            // The page fills the target to its last row, and nothing is painted beside it.
            QCOMPARE(pixel(image, 50, 50), white);
            QCOMPARE(at(size.width() - 1, size.height() - 1), white);
            QCOMPARE(at(-1, 0), grey);
            QCOMPARE(at(0, size.height()), grey);

            // The square to print spans y 700 to 800 (page space), across the boundary at row 1536.
            QVERIFY(700 * scale < 3 * PrintRenderer::bandHeight && 800 * scale > 3 * PrintRenderer::bandHeight);
            for (const double y : {720.0, 3 * PrintRenderer::bandHeight / scale, 780.0}) {
                const QColor seen = pixel(image, 450, y);
                QVERIFY2(annotations ? red(seen) : seen == white, qPrintable(seen.name()));
            }
            // The one for the screen only is never printed.
            QCOMPARE(pixel(image, 450, 350), white);
        }

        QImage image(10, 10, QImage::Format_RGB32);
        QPainter painter(&image);
        QVERIFY(!renderer->paintPage(painter, 3, QRectF(0, 0, 10, 10), 150, true));
        QVERIFY(!renderer->paintPage(painter, 0, QRectF(0, 0, 10, 10), 150, true));
    }

    void rendererOpenSaysWhy() {
        QString error;
        QVERIFY(!PrintRenderer::open(_dir.filePath(QStringLiteral("absent.pdf")), {}, &error));
        QCOMPARE(error, openErrorMessage(OpenError::fileMissing));
    }
};

QTEST_GUILESS_MAIN(TestPdfPrint)
#include "test_pdf_print.moc"
