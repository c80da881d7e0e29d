// Writing marks into a copy of a PDF as standard annotations, read back through MuPDF.

#include "platform/pdf/annotated_copy.h"
#include "platform/pdf/pdf_document.h"
#include "support/pdf_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <csignal>
#include <sys/resource.h>

using namespace pagora::pdf;
using pagora::test::PdfBuilder;
using Kind = AnnotationMark::Kind;

namespace {

// Two pages of two lines of text each; page 1 holds a note already, page 2 is shown turned by 90°.
QByteArray twoLinePages() {
    // Catalog and page tree root get their object numbers before their content is known: each page
    // names the root as its parent, while the root lists the pages, so one side has to be referred
    // to before it exists.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int root = pdf.reserve();
    // The first baseline lies at y 720 and the second 16 points lower, at 704. The markup tests
    // below place their boxes around these two heights, so moving the text breaks them.
    const QByteArray text = "BT /F1 12 Tf 72 720 Td (The first line of text) Tj 0 -16 Td (and the second line) Tj ET";
    // Several tests count on this note: it is the first annotation read from page 1, its text is
    // "kept", and readBackWhatWasWritten expects its upper left corner (400, 720) and its yellow.
    const int note = pdf.add("<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /Contents (kept) /C [1 1 0] >>");
    QByteArray kids;
    for (int i = 0; i < 2; ++i) {
        const int content = pdf.add(PdfBuilder::stream(text));
        const QByteArray extra = i == 0 ? " /Annots [" + PdfBuilder::ref(note) + "]" : QByteArray(" /Rotate 90");
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                        " /MediaBox [0 0 612 792] /Resources " + PdfBuilder::ref(resources) +
                                        " /Contents " + PdfBuilder::ref(content) + extra + " >>")) +
                " ";
    }
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// Comparing digests taken before and after a write shows whether any byte of the file changed. A
// file that cannot be opened gives an empty array.
QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// An annotation as a PDF file holds it.
struct Read {
    QString type;
    QRectF rect;  // PDF page space
    QList<float> color;
    QList<float> interior;
    // Stays 1 when the annotation has no /CA, which is the default the PDF standard gives it.
    float opacity = 1;
    // Counts the numbers, not the quads: a quad has four corners of two numbers each, so one line
    // gives 8 and two lines give 16.
    int quadNumbers = 0;
    QList<float> quads;
    // Summed over all strokes of the annotation.
    int inkPoints = 0;
    int vertices = 0;
    // The second entry of /LE, the ending at the line's second point.
    QString lineEnding;
    QString contents;
    QByteArray defaultAppearance;
    QByteArray appearance;  // the normal appearance's content
};

// MuPDF reports length 0 for something that is no array, so an absent key gives an empty list and
// needs no check by the caller.
QList<float> numbers(fz_context* ctx, pdf_obj* array) {
    QList<float> out;
    for (int i = 0; i < pdf_array_len(ctx, array); ++i) out.append(pdf_to_real(ctx, pdf_array_get(ctx, array, i)));
    return out;
}

// Reads the dictionaries straight through MuPDF, independent of readAnnotations, so that writing
// can be checked without relying on the reading code tested further down. The list keeps the order
// of /Annots, which the tests index into. Any MuPDF error gives an empty list.
QList<Read> annotationsOf(const QString& path, int pageNumber) {
    QList<Read> out;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    pdf_document* doc = nullptr;
    // MuPDF's errors jump out of this block instead of throwing C++ exceptions. The document
    // pointer is therefore declared before it, so that the clean-up can reach it, and the block
    // must not be left by a return, which would upset MuPDF's error stack.
    fz_try(ctx) {
        doc = pdf_open_document(ctx, QFile::encodeName(path).constData());
        // Page numbers count from 1 in these tests and from 0 in MuPDF.
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, pageNumber - 1);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
            pdf_obj* a = pdf_array_get(ctx, annots, i);
            Read r;
            r.type = QString::fromUtf8(pdf_to_name(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype))));
            const fz_rect rect = pdf_to_rect(ctx, pdf_dict_get(ctx, a, PDF_NAME(Rect)));
            // In PDF space y grows upwards, so top() of this rectangle is its lower edge and
            // bottom() its upper one. A text box placed at page y 650 thus has its upper edge at
            // 792 - 650 = 142, and eachKind looks for that in bottom().
            r.rect = QRectF(QPointF(rect.x0, rect.y0), QPointF(rect.x1, rect.y1));
            r.color = numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(C)));
            r.interior = numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(IC)));
            if (pdf_dict_get(ctx, a, PDF_NAME(CA))) r.opacity = pdf_to_real(ctx, pdf_dict_get(ctx, a, PDF_NAME(CA)));
            r.quads = numbers(ctx, pdf_dict_get(ctx, a, PDF_NAME(QuadPoints)));
            r.quadNumbers = static_cast<int>(r.quads.size());
            pdf_obj* ink = pdf_dict_get(ctx, a, PDF_NAME(InkList));
            // Each stroke is one flat array of x and y in turn, so half its length is its number
            // of points.
            for (int k = 0; k < pdf_array_len(ctx, ink); ++k) r.inkPoints += pdf_array_len(ctx, pdf_array_get(ctx, ink, k)) / 2;
            r.vertices = pdf_array_len(ctx, pdf_dict_get(ctx, a, PDF_NAME(Vertices))) / 2;
            r.lineEnding = QString::fromUtf8(pdf_to_name(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, a, PDF_NAME(LE)), 1)));
            r.contents = QString::fromUtf8(pdf_to_text_string(ctx, pdf_dict_get(ctx, a, PDF_NAME(Contents))));
            r.defaultAppearance = pdf_to_text_string(ctx, pdf_dict_get(ctx, a, PDF_NAME(DA)));
            pdf_obj* normal = pdf_dict_getp(ctx, a, "AP/N");
            if (pdf_is_stream(ctx, normal)) {
                // The stream is decoded here, so tests can search it for drawing operators. The
                // data pointer belongs to the buffer, which is why the bytes are copied into the
                // QByteArray before the buffer is dropped.
                fz_buffer* buffer = pdf_load_stream(ctx, normal);
                unsigned char* data = nullptr;
                const size_t size = fz_buffer_storage(ctx, buffer, &data);
                r.appearance = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
                fz_drop_buffer(ctx, buffer);
            }
            out.append(r);
        }
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    // After an error in the middle of the page, the annotations collected so far are thrown away,
    // so a half-read page cannot pass for a whole one.
    fz_catch(ctx) out.clear();
    // The context goes last, because dropping the document still needs it.
    fz_drop_context(ctx);
    return out;
}

// The colour MuPDF draws at a point in page space (rotation applied, 1 pixel per point). With
// `redrawn`, MuPDF first makes the appearance of every annotation on the page anew from the
// annotation's dictionary, as an editor does after a change.
QColor pixelAt(const QString& path, int pageNumber, QPointF point, bool redrawn = false) {
    // Stays invalid, and is made invalid again after an error, so a caller can tell a failed
    // rendering from a colour with isValid().
    QColor color;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    pdf_document* doc = nullptr;
    pdf_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_try(ctx) {
        doc = pdf_open_document(ctx, QFile::encodeName(path).constData());
        page = pdf_load_page(ctx, doc, pageNumber - 1);
        // Without `redrawn` the loop starts from null and does nothing, and the page is drawn with
        // the appearances stored in the file.
        for (pdf_annot* annot = redrawn ? pdf_first_annot(ctx, page) : nullptr; annot; annot = pdf_next_annot(ctx, annot)) {
            // With the stored appearance gone, MuPDF has only the dictionary's entries to draw
            // from. Marking the annotation as changed makes the update below build a new
            // appearance. All this happens in memory; the file stays as it is.
            pdf_dict_del(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(AP));
            pdf_dirty_annot(ctx, annot);
            pdf_update_annot(ctx, annot);
        }
        // The identity matrix gives 72 dpi, one pixel per point. With the last argument 0 there is
        // no alpha channel: bare page comes out white and a pixel is three bytes, red, green and
        // blue.
        pixmap = fz_new_pixmap_from_page(ctx, &page->super, fz_identity, fz_device_rgb(ctx), 0);
        // The pixmap's own origin is subtracted, since a page box need not start at 0.
        const int x = static_cast<int>(point.x()) - pixmap->x;
        const int y = static_cast<int>(point.y()) - pixmap->y;
        const unsigned char* p = pixmap->samples + y * pixmap->stride + x * pixmap->n;
        color = QColor(p[0], p[1], p[2]);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pixmap);
        // The page is still null if opening failed, and this call needs the address of a member
        // inside it.
        if (page) fz_drop_page(ctx, &page->super);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) color = QColor();
    fz_drop_context(ctx);
    return color;
}

// Compares edge by edge without normalizing, so both rectangles have to run the same way: one
// given from upper to lower edge would not match the same box given from lower to upper.
bool near(const QRectF& a, const QRectF& b, double tolerance = 1.0) {
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.right() - b.right()) <= tolerance &&
           std::abs(a.top() - b.top()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// The width of 2 is what the expected rectangles in eachKind_data rest on: an outline reaches half
// its width, 1 point, beyond the given points, so x from 100 to 200 becomes 99 to 201.
AnnotationMark mark(Kind kind, QList<QPointF> points, quint32 color, AnnotationMark::Space space = AnnotationMark::Space::page) {
    AnnotationMark m;
    m.kind = kind;
    m.points = std::move(points);
    m.color = color;
    m.space = space;
    m.width = 2;
    return m;
}

// Text for the failure messages of the round trip, with colours in hexadecimal so that the opacity
// can be read from the first two digits.
QString describe(const AnnotationMark& m) {
    QStringList points;
    for (const QPointF& p : m.points) points << QStringLiteral("(%1 %2)").arg(p.x()).arg(p.y());
    QStringList lines;
    for (const QRectF& r : m.lines)
        lines << QStringLiteral("[%1 %2 %3 %4]").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
    return QStringLiteral("kind %1 page %2 points %3 lines %4 colour %5 fill %6 width %7 text '%8' size %9 "
                          "box %10x%11 comment '%12'")
        .arg(static_cast<int>(m.kind))
        .arg(m.pageNumber)
        .arg(points.join(QLatin1Char(' ')), lines.join(QLatin1Char(' ')))
        .arg(m.color, 8, 16)
        .arg(m.fill ? QString::number(*m.fill, 16) : QStringLiteral("none"))
        .arg(m.width)
        .arg(m.text)
        .arg(m.fontSize)
        .arg(m.textSize.width())
        .arg(m.textSize.height())
        .arg(m.comment);
}

// rgb() leaves the alpha out, so red, green and blue must match exactly. The alpha may be one step
// off, because a PDF stores opacity as a fraction: 128 of 255 is 0.50196, and a rounded fraction
// may come back as a neighbouring step.
bool sameColour(quint32 a, quint32 b) {
    const QColor x = QColor::fromRgba(a), y = QColor::fromRgba(b);
    return x.rgb() == y.rgb() && std::abs(x.alpha() - y.alpha()) <= 1;
}

// Whether a mark read back is the one written. Coordinates within 0.01 pt: MuPDF keeps them as
// floats. Squares, circles and markups are compared by their box (any two opposite corners make
// one); widths only where the annotation keeps one (a markup's is MuPDF's to choose).
bool sameMark(const AnnotationMark& read, const AnnotationMark& written) {
    // Hides the function of the same name above within this function: here it compares points, and
    // far more strictly.
    const auto near = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) <= 0.01 && std::abs(a.y() - b.y()) <= 0.01;
    };
    const auto nearRect = [&near](const QRectF& a, const QRectF& b) {
        return near(a.topLeft(), b.topLeft()) && near(a.bottomRight(), b.bottomRight());
    };
    const Kind kind = written.kind;
    // Marks are read back in PDF page space. The space of the written mark is not looked at, so a
    // caller that wrote in displayed page space has to convert the points before comparing.
    if (read.kind != kind || read.pageNumber != written.pageNumber || read.space != AnnotationMark::Space::pdf)
        return false;
    const bool boxed = kind == Kind::square || kind == Kind::circle || kind == Kind::highlight ||
                       kind == Kind::underline || kind == Kind::squiggly || kind == Kind::strikeOut;
    if (boxed) {
        // The bounding box takes the corners in any order: (220, 300) and (320, 200) equal (220,
        // 200) and (320, 300).
        if (!nearRect(QPolygonF(read.points).boundingRect(), QPolygonF(written.points).boundingRect())) return false;
    } else {
        // For the other kinds the order of the points counts: a stroke drawn backwards or an arrow
        // pointing the other way is a different mark. The sizes are compared first, so the loop
        // cannot run past the shorter list.
        if (read.points.size() != written.points.size()) return false;
        for (qsizetype i = 0; i < read.points.size(); ++i)
            if (!near(read.points[i], written.points[i])) return false;
    }
    // Only the written boxes are normalized; those read back must already run from lower to higher
    // values.
    if (read.lines.size() != written.lines.size()) return false;
    for (qsizetype i = 0; i < read.lines.size(); ++i)
        if (!nearRect(read.lines[i], written.lines[i].normalized())) return false;
    // Both marks must have a fill or both have none; only after that may the next line dereference
    // the two.
    if (!sameColour(read.color, written.color) || read.fill.has_value() != written.fill.has_value()) return false;
    if (read.fill && !sameColour(*read.fill, *written.fill)) return false;
    // Left out besides the markups are free text and notes: their width is set by the helpers
    // below but has no counterpart in this comparison.
    const bool stroked = kind == Kind::ink || kind == Kind::square || kind == Kind::circle || kind == Kind::line ||
                         kind == Kind::arrow || kind == Kind::polygon;
    if (stroked && std::abs(read.width - written.width) > 0.01) return false;
    // Font size and text size only mean something for free text, so other kinds are not held to
    // them.
    if (kind == Kind::freeText && (std::abs(read.fontSize - written.fontSize) > 0.01 ||
                                   std::abs(read.textSize.width() - written.textSize.width()) > 0.01 ||
                                   std::abs(read.textSize.height() - written.textSize.height()) > 0.01))
        return false;
    return read.text == written.text && read.comment == written.comment;
}

// The same as mark(), but in PDF page space and with width and page chosen, which is what the
// round trip needs.
AnnotationMark pdfMark(Kind kind, QList<QPointF> points, quint32 color, double width = 2, int page = 1) {
    AnnotationMark m = mark(kind, std::move(points), color, AnnotationMark::Space::pdf);
    m.width = width;
    m.pageNumber = page;
    return m;
}

// A text markup over the given lines (PDF page space), its points the corners of their box.
AnnotationMark markup(Kind kind, QList<QRectF> lines, quint32 color, int page = 1) {
    // Joining a null rectangle with another gives the other, so the first line sets the box. Lines
    // (72, 716)-(200, 730) and (72, 700)-(180, 714) give (72, 700)-(200, 730).
    QRectF box;
    for (const QRectF& line : lines) box |= line;
    AnnotationMark m = pdfMark(kind, {box.topLeft(), box.bottomRight()}, color, 1, page);
    m.lines = std::move(lines);
    return m;
}

// A text box has a single point, the upper left corner of the text; its extent comes from the size
// given apart.
AnnotationMark textMark(const QString& text, QPointF corner, double fontSize, QSizeF size, quint32 color,
                        int page = 1) {
    AnnotationMark m = pdfMark(Kind::freeText, {corner}, color, 1, page);
    m.text = text;
    m.fontSize = fontSize;
    m.textSize = size;
    return m;
}

}  // namespace

class TestAnnotatedCopy : public QObject {
    Q_OBJECT

private:
    // Removed with everything in it when the test object goes. The outputs of all tests land here
    // except those of failedWriteLeavesNoFile, which needs a folder of its own.
    QTemporaryDir _dir;
    // Written once and then used as the source by most tests. None of them may change it, or the
    // later ones would start from a different file.
    QString _book;

    QString target(const QString& name) const { return _dir.filePath(name); }

private slots:
    // Qt Test runs this once before the other slots; a failure here skips them all.
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _book = _dir.filePath(QStringLiteral("book.pdf"));
        QVERIFY(pagora::test::writeFile(_book, twoLinePages()));
    }

    // Each kind of mark, written on page 1 (612 x 792, so page space y is 792 - PDF y), read back.
    void eachKind_data() {
        QTest::addColumn<AnnotationMark>("input");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QRectF>("rect");  // PDF page space; empty: not checked
        QTest::addColumn<int>("quadNumbers");
        QTest::addColumn<int>("inkPoints");

        using Space = AnnotationMark::Space;
        // The marker boxes are in PDF space: the text's two lines lie near y 720 and y 704.
        AnnotationMark twoLines = mark(Kind::highlight, {{70, 730}, {250, 700}}, 0xB3FFEB3B, Space::pdf);
        // 16 numbers are two quads: the box from y 730 down to 700 takes in both lines. No line
        // boxes are given, so the writer has to find the lines in the page's text by itself.
        QTest::newRow("highlight over two lines") << twoLines << "Highlight" << QRectF() << 16 << 0;
        // This box ends at y 716, above the second line, so one quad of 8 numbers is expected.
        QTest::newRow("underline") << mark(Kind::underline, {{70, 730}, {250, 716}}, 0xFF2196F3, Space::pdf)
                                   << "Underline" << QRectF() << 8 << 0;
        QTest::newRow("wavy underline") << mark(Kind::squiggly, {{70, 730}, {250, 716}}, 0xFF2196F3, Space::pdf)
                                        << "Squiggly" << QRectF() << 8 << 0;
        // The dash is no column of its own: eachKind looks at the input and searches the
        // appearance for the dash pattern.
        AnnotationMark dashed = mark(Kind::underline, {{70, 730}, {250, 716}}, 0xFF2196F3, Space::pdf);
        dashed.dash = AnnotationMark::Dash::dashed;
        QTest::newRow("dashed underline") << dashed << "Underline" << QRectF() << 8 << 0;
        QTest::newRow("strikethrough") << mark(Kind::strikeOut, {{70, 730}, {250, 716}}, 0xFFF44336, Space::pdf)
                                       << "StrikeOut" << QRectF() << 8 << 0;
        // Page y 100 and 120 are PDF y 692 and 672; with 1 point more on each side for the stroke
        // that is 671 to 693. The corners are given lower y first, so the rectangle is not empty
        // and does get checked.
        QTest::newRow("pen") << mark(Kind::ink, {{100, 100}, {150, 120}, {200, 110}}, 0xFF000000) << "Ink"
                             << QRectF(QPointF(99, 671), QPointF(201, 693)) << 0 << 3;
        QTest::newRow("marker pen") << mark(Kind::ink, {{100, 100}, {200, 100}}, 0x80FFEB3B) << "Ink"
                                    << QRectF(QPointF(99, 691), QPointF(201, 693)) << 0 << 2;
        // Page y 200 to 300 is PDF y 592 to 492, and 491 to 593 with the outline.
        AnnotationMark square = mark(Kind::square, {{100, 200}, {200, 300}}, 0xFFF44336);
        square.fill = 0x4D2196F3;
        QTest::newRow("rectangle") << square << "Square" << QRectF(QPointF(99, 491), QPointF(201, 593)) << 0 << 0;
        AnnotationMark circle = mark(Kind::circle, {{300, 200}, {400, 260}}, 0xFF4CAF50);
        circle.fill = 0xFF4CAF50;
        QTest::newRow("oval") << circle << "Circle" << QRectF(QPointF(299, 531), QPointF(401, 593)) << 0 << 0;
        QTest::newRow("line") << mark(Kind::line, {{100, 400}, {300, 400}}, 0xFF000000) << "Line" << QRectF() << 0 << 0;
        QTest::newRow("arrow") << mark(Kind::arrow, {{100, 450}, {300, 450}}, 0xFF000000) << "Line" << QRectF() << 0 << 0;
        // The tip is at page y 500, PDF y 292, and the base at 600, PDF y 192; the outline widens
        // that to 191 and 293.
        AnnotationMark triangle = mark(Kind::polygon, {{150, 500}, {200, 600}, {100, 600}}, 0xFF9C27B0);
        triangle.fill = 0x339C27B0;
        QTest::newRow("triangle") << triangle << "Polygon" << QRectF(QPointF(99, 191), QPointF(201, 293)) << 0 << 0;
        AnnotationMark text = mark(Kind::freeText, {{100, 650}}, 0xFF000000);
        text.text = QStringLiteral("A note");
        text.textSize = QSizeF(60, 20);
        QTest::newRow("text box") << text << "FreeText" << QRectF() << 0 << 0;
    }
    void eachKind() {
        QFETCH(AnnotationMark, input);
        QFETCH(QString, type);
        QFETCH(QRectF, rect);
        QFETCH(int, quadNumbers);
        QFETCH(int, inkPoints);
        const QString out = target(QStringLiteral("kind.pdf"));
        // Each row writes over the copy of the row before it, so this also exercises replacing an
        // existing target.
        const AnnotatedCopyResult result = writeAnnotatedCopy(_book, out, {input});
        QVERIFY2(result.written, qPrintable(result.error));
        const QList<Read> read = annotationsOf(out, 1);
        QCOMPARE(read.size(), 2);  // the note that was there, then the new one
        QCOMPARE(read[0].contents, QStringLiteral("kept"));
        const Read& a = read[1];
        QCOMPARE(a.type, type);
        if (!rect.isEmpty()) QVERIFY2(near(a.rect, rect), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(a.rect.left()).arg(a.rect.top()).arg(a.rect.right()).arg(a.rect.bottom())));
        // The colour's highest byte is the alpha, which is compared with /CA below, while /C holds
        // only red, green and blue.
        const QColor expected = QColor::fromRgba(input.color);
        if (input.kind == Kind::freeText) {
            // The text's colour is in its default appearance; /C would paint a background.
            QVERIFY(a.color.isEmpty());
            // Holds for the black of the one text box row; another text colour there would need
            // another string here.
            QVERIFY2(a.defaultAppearance.contains("0 0 0 rg"), a.defaultAppearance.constData());
            // Its top-left corner where the text starts, and room for the text below and beside it.
            QVERIFY(std::abs(a.rect.left() - 100) <= 1 && std::abs(a.rect.bottom() - 142) <= 1);
            QVERIFY(a.rect.width() >= 60 && a.rect.height() >= 20);
        } else {
            QCOMPARE(a.color.size(), 3);
            QVERIFY(std::abs(a.color[0] - expected.redF()) < 0.01f && std::abs(a.color[1] - expected.greenF()) < 0.01f &&
                    std::abs(a.color[2] - expected.blueF()) < 0.01f);
        }
        // The opacity a program drawing the mark anew would use: a lighter fill's.
        const float opacity = input.fill ? std::min(expected.alphaF(), QColor::fromRgba(*input.fill).alphaF()) : expected.alphaF();
        // An annotation has one /CA for outline and fill together. The rectangle's outline is
        // opaque and its fill 0x4D, 77 of 255, so about 0.30 is expected; for the oval both are
        // opaque and it is 1.
        QVERIFY(std::abs(a.opacity - opacity) < 0.01f);
        QCOMPARE(a.quadNumbers, quadNumbers);
        QCOMPARE(a.inkPoints, inkPoints);
        // Without a stored appearance, each viewer would have to invent its own drawing of the
        // mark.
        QVERIFY(!a.appearance.isEmpty());
        // Arrows and plain lines share the subtype /Line; the ending is what tells them apart.
        if (input.kind == Kind::arrow) QCOMPARE(a.lineEnding, QStringLiteral("OpenArrow"));
        if (input.kind == Kind::polygon) QCOMPARE(a.vertices, 3);
        if (input.fill) QCOMPARE(a.interior.size(), 3);
        if (input.kind == Kind::freeText) QCOMPARE(a.contents, QStringLiteral("A note"));
        if (input.dash == AnnotationMark::Dash::dashed) QVERIFY(a.appearance.contains("[5 5] 0 d"));
    }

    // A two-line highlight covers each line on its own, not the box around both.
    void highlightQuadsFollowTheLines() {
        const QString out = target(QStringLiteral("lines.pdf"));
        QVERIFY(writeAnnotatedCopy(_book, out, {mark(Kind::highlight, {{70, 730}, {250, 700}}, 0xB3FFEB3B,
                                                     AnnotationMark::Space::pdf)})
                    .written);
        const QList<Read> read = annotationsOf(out, 1);
        QCOMPARE(read.size(), 2);
        const QList<float>& q = read[1].quads;
        QCOMPARE(q.size(), 16);
        // Each quad: upper left, upper right, lower left, lower right, as x y pairs. The first line
        // ("The first line of text", near y 720) is shorter than the box; the lines do not overlap.
        const auto quadRect = [&q](int i) { return QRectF(QPointF(q[i * 8 + 4], q[i * 8 + 5]), QPointF(q[i * 8 + 2], q[i * 8 + 3])); };
        // A quad is turned into a rectangle from its lower left and upper right corner, so top()
        // is the lower edge in PDF space and bottom() the upper one.
        const QRectF first = quadRect(0), second = quadRect(1);
        // The box reaches to x 250, but the first line of text ends before 200: a quad cut to the
        // box instead of the text would fail here. In height the quad has to stay close around the
        // baseline at 720.
        QVERIFY2(first.top() > 714 && first.bottom() < 734 && first.left() >= 70 && first.right() < 200,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(first.left()).arg(first.top()).arg(first.right()).arg(first.bottom())));
        // The second line's upper edge may pass the first line's lower edge by half a point at
        // most. Overlapping translucent quads would show a darker band between the lines.
        QVERIFY(second.bottom() <= first.top() + 0.5);
        QVERIFY(second.top() > 698);
    }

    // A markup that brings its own line boxes is written with exactly those, one quad each.
    void givenLineBoxesAreTheQuads() {
        const QString out = target(QStringLiteral("given-lines.pdf"));
        // Both boxes are given upper edge first and so have negative heights, which the writer
        // must cope with. The first starts at x 130, in the middle of its line: quads worked out
        // from whole lines of text would not match.
        const QRectF first(QPointF(130, 730), QPointF(200, 718)), second(QPointF(72, 714), QPointF(110, 702));
        AnnotationMark highlight = mark(Kind::highlight, {{72, 730}, {200, 702}}, 0xB3FFEB3B, AnnotationMark::Space::pdf);
        highlight.lines = {first, second};
        QVERIFY(writeAnnotatedCopy(_book, out, {highlight}).written);
        const QList<Read> read = annotationsOf(out, 1);
        QCOMPARE(read.size(), 2);
        const QList<float>& q = read[1].quads;
        QCOMPARE(q.size(), 16);
        const auto quadRect = [&q](int i) { return QRectF(QPointF(q[i * 8 + 4], q[i * 8 + 5]), QPointF(q[i * 8 + 2], q[i * 8 + 3])); };
        // normalized() puts the lower y first, as quadRect does; without it near() would compare
        // opposite edges.
        QVERIFY(near(quadRect(0), first.normalized(), 0.01));
        QVERIFY(near(quadRect(1), second.normalized(), 0.01));
    }

    // A translucent fill stays translucent when another program draws the shape anew: the page
    // shows through it, in the copy as written and after the redrawing.
    void translucentFillsStayTranslucent() {
        // These three kinds are the ones with a fill, and each goes through the same two
        // renderings.
        for (const Kind kind : {Kind::square, Kind::circle, Kind::polygon}) {
            const QString out = target(QStringLiteral("fill.pdf"));
            // The tip is at (150, 500) and the base at y 700. At y 650 the triangle is three
            // quarters of its full width, from x 75 to 225, so the point tested below lies well
            // inside it, as it does inside the rectangle and the ellipse.
            AnnotationMark shape = kind == Kind::polygon
                                       ? mark(kind, {{150, 500}, {250, 700}, {50, 700}}, 0xFF2196F3)
                                       : mark(kind, {{100, 500}, {200, 700}}, 0xFF2196F3);
            shape.fill = 0x4D2196F3;  // 30 %
            QVERIFY(writeAnnotatedCopy(_book, out, {shape}).written);
            const QPointF inside(150, 650);
            // The first colour comes from the appearance in the file, the second from one MuPDF
            // builds out of the dictionary, where the fill can only take its opacity from the
            // shared /CA. Blue is high either way, about 251 translucent and 243 opaque, so red is
            // what tells the two apart.
            for (const QColor& seen : {pixelAt(out, 1, inside), pixelAt(out, 1, inside, true)}) {
                QVERIFY(seen.isValid());
                // White under 30 % of (33, 150, 243): red near 188; opaque, it would be 33.
                QVERIFY2(seen.red() > 150 && seen.blue() > 200, qPrintable(seen.name()));
            }
        }
    }

    // On a page turned by 90°, a mark lands where it is seen on the displayed page.
    void rotatedPage() {
        const QString out = target(QStringLiteral("rotated.pdf"));
        // Given in displayed page space, the default of mark(), on a page that is 792 wide and 612
        // high once turned.
        AnnotationMark square = mark(Kind::square, {{100, 100}, {200, 160}}, 0xFFFF0000);
        square.fill = 0xFFFF0000;
        square.pageNumber = 2;
        const AnnotatedCopyResult result = writeAnnotatedCopy(_book, out, {square});
        QVERIFY2(result.written, qPrintable(result.error));
        // The centre of the square must be red. The two points below, 50 to the right of it and 40
        // beneath it, must stay white, so a mark that is displaced or too large fails.
        const QColor inside = pixelAt(out, 2, QPointF(150, 130));
        QVERIFY2(inside.red() > 200 && inside.green() < 60, qPrintable(inside.name()));
        QCOMPARE(pixelAt(out, 2, QPointF(250, 130)), QColor(Qt::white));
        QCOMPARE(pixelAt(out, 2, QPointF(150, 200)), QColor(Qt::white));
        // The same through the document layer's geometry of the page.
        const auto opened = PdfDocument::openBlocking(out);
        QVERIFY(opened.document);
        // The square widened by 1 point for its outline. In PDF space the quarter turn swaps the
        // sides: 102 wide and 62 high as displayed becomes 62 wide and 102 high.
        const QRectF expected = opened.document->geometry(2).pageToPdf(QRectF(QPointF(99, 99), QPointF(201, 161)));
        const QList<Read> read = annotationsOf(out, 2);
        // Page 2 held no annotation before, unlike page 1, so the new one is alone.
        QCOMPARE(read.size(), 1);
        QVERIFY(near(read[0].rect, expected));
    }

    void originalUnchangedAndSamePathRefused() {
        const QByteArray before = digest(_book);
        const QString copy = target(QStringLiteral("copy.pdf"));
        QVERIFY(writeAnnotatedCopy(_book, copy, {mark(Kind::ink, {{1, 1}, {50, 50}}, 0xFF000000)}).written);
        QCOMPARE(digest(_book), before);
        // The copy is the original's bytes with the annotations appended.
        QFile original(_book), written(copy);
        // Together with the prefix check below, this shows an appended update: the copy must be
        // longer than the original and begin with all of its bytes.
        QVERIFY(original.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        QVERIFY(written.size() > bytes.size());
        QCOMPARE(written.read(bytes.size()), bytes);

        // The same file under three names: its own path, a symbolic link and a path with a
        // needless "/./". Comparing the path texts would catch only the first.
        const QString link = target(QStringLiteral("link.pdf"));
        QVERIFY(QFile::link(_book, link));
        for (const QString& same : {_book, link, _dir.path() + QStringLiteral("/./book.pdf")}) {
            // The message must mention the original file. The digest afterwards shows that the
            // refusal came before anything was written.
            const AnnotatedCopyResult result = writeAnnotatedCopy(_book, same, {mark(Kind::ink, {{1, 1}, {50, 50}}, 0xFF000000)});
            QVERIFY(!result.written);
            QVERIFY(result.error.contains(QStringLiteral("原文件")));
        }
        QCOMPARE(digest(_book), before);
    }

    // A failed write says why and leaves nothing behind: no new file, no temporary file, and a
    // file that was already there as it was.
    void failedWriteLeavesNoFile() {
        // A folder of its own, so that the listing at the end shows this test's files and no
        // others.
        QTemporaryDir folder;
        const QString missing = folder.filePath(QStringLiteral("no/such/folder/out.pdf"));
        // The folder does not exist, so even a copy without any marks has nowhere to go.
        AnnotatedCopyResult result = writeAnnotatedCopy(_book, missing, {});
        QVERIFY(!result.written);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!QFile::exists(missing));

        // The disk fills up after 4 KB: larger writes fail as they would on a full disk.
        const QString existing = folder.filePath(QStringLiteral("out.pdf"));
        QVERIFY(pagora::test::writeFile(existing, "earlier export"));
        struct rlimit previous {};
        // The limit on file size applies to the whole process, so the old value is kept to be put
        // back.
        getrlimit(RLIMIT_FSIZE, &previous);
        // By default this signal ends the process as soon as a file grows past the limit. Ignored,
        // it lets the write call fail with an error that the code under test can report.
        auto* handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = previous;
        // Only the soft limit is lowered. A lowered hard limit could not be raised again without
        // special rights, and the later tests would be stuck with it.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        QList<QPointF> many;
        // 2000 points of two numbers each need several times the 4096 bytes allowed, so the write
        // cannot fit.
        for (int i = 0; i < 2000; ++i) many.append(QPointF(i % 500, i / 4));
        result = writeAnnotatedCopy(_book, existing, {mark(Kind::ink, many, 0xFF000000)});
        // Limit and handler are restored before the first check: a failing QVERIFY returns at once
        // and would leave them in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, handler);
        QVERIFY(!result.written);
        QCOMPARE(result.error, QStringLiteral("磁盘空间不足，文件未保存"));
        // Hidden files are listed too, since a temporary file may have a name that begins with a
        // dot.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.pdf")});
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier export"));
    }

    // A file MuPDF has to repair cannot take an appended update: it is written anew, whole.
    void damagedFileWrittenAnew() {
        const QString out = target(QStringLiteral("repaired.pdf"));
        const AnnotatedCopyResult result = writeAnnotatedCopy(QStringLiteral(PAGORA_TEST_PDF_DIR "/damaged.pdf"), out,
                                                              {mark(Kind::ink, {{10, 10}, {90, 90}}, 0xFFFF0000)});
        QVERIFY2(result.written, qPrintable(result.error));
        // New annotations go to the end of the page's list, so the mark is looked for there,
        // whatever the repaired file held before it.
        const QList<Read> read = annotationsOf(out, 1);
        QVERIFY(!read.isEmpty());
        QCOMPARE(read.last().type, QStringLiteral("Ink"));
    }

    void unreadableSourceSaysWhy() {
        const AnnotatedCopyResult result =
            writeAnnotatedCopy(_dir.filePath(QStringLiteral("absent.pdf")), target(QStringLiteral("x.pdf")), {});
        QVERIFY(!result.written);
        // The writer is expected to give the same message as opening a missing file does, so the
        // two share one wording.
        QCOMPARE(result.error, openErrorMessage(OpenError::fileMissing));
        QVERIFY(!QFile::exists(target(QStringLiteral("x.pdf"))));
    }

    // Every kind of mark written into a copy comes back from it as it was given, in PDF page space:
    // also on a page shown turned, whose PDF page space stays unturned.
    void readBackWhatWasWritten() {
        // Built lower y first and so already normalized, the form in which line boxes are read
        // back.
        const QRectF first(QPointF(72, 716), QPointF(200, 730)), second(QPointF(72, 700), QPointF(180, 714));
        QList<AnnotationMark> marks;
        const Kind markups[] = {Kind::highlight, Kind::underline, Kind::squiggly, Kind::strikeOut};
        // Every kind is added twice, opaque over one line and translucent over two, which makes
        // eight marks; marks[1] is the highlight over two lines.
        for (const Kind kind : markups) {
            marks << markup(kind, {first}, 0xFFF44336);
            marks << markup(kind, {first, second}, 0x80FFEB3B);
        }
        marks[1].comment = QStringLiteral("两行都重要");
        // The fractions .5 and .25 are exact in binary, so MuPDF's floats lose nothing of them.
        marks << pdfMark(Kind::ink, {{100, 100}, {150, 120.5}, {200, 110.25}}, 0xFF000000, 2.5);
        marks << pdfMark(Kind::ink, {{100, 150}, {300, 150}}, 0x80FFEB3B, 12);
        marks.last().comment = QStringLiteral("marker pen");
        marks << pdfMark(Kind::square, {{100, 200}, {200, 300}}, 0xFFF44336, 3);
        // Fill and outline of one opacity, then of two (drawn by the copy's own appearance).
        marks << pdfMark(Kind::square, {{220, 300}, {320, 200}}, 0x802196F3, 4);
        // Outline and fill both have alpha 0x80, so one /CA describes them fully. The next square
        // has 0xFF and 0x4D, which one /CA cannot express, yet both must come back. The corners of
        // this square are given upper left first, to be matched by their box alone.
        marks.last().fill = 0x804CAF50;
        marks << pdfMark(Kind::square, {{340, 200}, {440, 300}}, 0xFFF44336, 4);
        marks.last().fill = 0x4D2196F3;
        marks << pdfMark(Kind::circle, {{300, 320}, {400, 380}}, 0xFF4CAF50, 3);
        marks << pdfMark(Kind::circle, {{420, 320}, {500, 400}}, 0xFF4CAF50, 1);
        marks.last().fill = 0x334CAF50;
        marks.last().comment = QStringLiteral("a ring");
        marks << pdfMark(Kind::line, {{100, 400}, {300, 420}}, 0xFF000000, 2);
        // Runs from right to left, so a reader that sorted the points or lost track of the head
        // would turn it round.
        marks << pdfMark(Kind::arrow, {{300, 450}, {100, 450}}, 0xFF9C27B0, 3);
        marks << pdfMark(Kind::polygon, {{150, 500}, {200, 600}, {100, 600}}, 0xFF9C27B0, 2);
        marks.last().fill = 0x339C27B0;
        marks.last().comment = QStringLiteral("triangle\nof two lines");
        marks << textMark(QStringLiteral("你好，世界"), {100, 680}, 16, {80, 20}, 0xFF336699);
        // Covers a line break, a fraction in the font size and a translucent text colour at once.
        marks << textMark(QStringLiteral("Two\nlines"), {300, 680}, 10.5, {40, 26}, 0x80000000);
        marks << pdfMark(Kind::note, {{500, 700}}, 0xFF4CAF50);
        marks.last().comment = QStringLiteral("读到这里");
        // Page 2 is shown turned by 90°.
        marks << markup(Kind::highlight, {first, second}, 0xB3FFEB3B, 2);
        marks << pdfMark(Kind::ink, {{100, 100}, {150, 120}, {200, 110}}, 0xFF000000, 2, 2);
        marks << pdfMark(Kind::square, {{100, 200}, {200, 300}}, 0xFFF44336, 4, 2);
        marks.last().fill = 0x4D2196F3;
        marks << textMark(QStringLiteral("turned"), {300, 500}, 12, {50, 14}, 0xFF000000, 2);
        marks << pdfMark(Kind::note, {{40, 60}}, 0xFFFFEB3B, 1, 2);
        // Drawn on the page as shown: it comes back in PDF page space.
        AnnotationMark shown = mark(Kind::ink, {{100, 100}, {160, 130}}, 0xFF2196F3);
        shown.pageNumber = 2;
        // Has to stay the last one added, because its expected points are converted through
        // marks.last() further down.
        marks << shown;

        const QString out = target(QStringLiteral("round-trip.pdf"));
        const AnnotatedCopyResult written = writeAnnotatedCopy(_book, out, marks);
        QVERIFY2(written.written, qPrintable(written.error));
        const auto opened = PdfDocument::openBlocking(out);
        QVERIFY(opened.document);
        // Only now, after writing, is the expected mark moved to PDF space. Done earlier, the
        // conversion would give the writer a different input, and displayed page space would go
        // untested.
        marks.last().space = AnnotationMark::Space::pdf;
        for (QPointF& point : marks.last().points) point = opened.document->geometry(2).pageToPdf(point);

        const ReadAnnotations read = readAnnotations(out);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.unsupported, 0);
        // The note the page held already comes first.
        QCOMPARE(read.marks.size(), marks.size() + 1);
        // The note's /Rect is [400 700 420 720], of which the upper left corner (400, 720) becomes
        // the point, and /C [1 1 0] without /CA is opaque yellow.
        const AnnotationMark& kept = read.marks.first();
        QCOMPARE(kept.kind, Kind::note);
        QCOMPARE(kept.comment, QStringLiteral("kept"));
        QCOMPARE(kept.points, QList<QPointF>{QPointF(400, 720)});
        QCOMPARE(kept.color, 0xFFFFFF00);
        // Marks are read page by page, in the order of /Annots. The list above therefore has all
        // of page 1 before page 2; a mark added out of that order would be compared with the wrong
        // one. The offset of 1 skips the kept note.
        for (qsizetype i = 0; i < marks.size(); ++i) {
            const QString seen = QStringLiteral("mark %1\n read    %2\n written %3")
                                     .arg(i)
                                     .arg(describe(read.marks[i + 1]), describe(marks[i]));
            QVERIFY2(sameMark(read.marks[i + 1], marks[i]), qPrintable(seen));
        }

        // What was read is written again as it was.
        const QString again = target(QStringLiteral("round-trip-again.pdf"));
        // The kept note is left out with mid(1), because the book already holds it and the second
        // copy would show it twice. The sizes compared below are therefore equal again.
        QVERIFY(writeAnnotatedCopy(_book, again, read.marks.mid(1)).written);
        const ReadAnnotations reread = readAnnotations(again);
        QCOMPARE(reread.marks.size(), read.marks.size());
        for (qsizetype i = 1; i < read.marks.size(); ++i)
            QVERIFY2(sameMark(reread.marks[i], read.marks[i]), qPrintable(describe(reread.marks[i])));
    }

    // A mark's comment is its annotation's /Contents, which other viewers show as its pop-up note;
    // a free text's /Contents stays its text, and a mark without a comment has none.
    void commentsAreTheContents() {
        const QString out = target(QStringLiteral("comments.pdf"));
        AnnotationMark highlight = markup(Kind::highlight, {QRectF(QPointF(72, 716), QPointF(200, 730))}, 0x80FFEB3B);
        highlight.comment = QStringLiteral("值得再读一遍");
        AnnotationMark square = pdfMark(Kind::square, {{100, 200}, {200, 300}}, 0xFFF44336);
        square.comment = QStringLiteral("figure 3");
        AnnotationMark text = textMark(QStringLiteral("A note"), {100, 650}, 12, {60, 20}, 0xFF000000);
        // Free text has only one /Contents, and the text itself takes it, so this comment must not
        // turn up anywhere in the copy.
        text.comment = QStringLiteral("not written");
        const AnnotationMark ink = pdfMark(Kind::ink, {{100, 100}, {200, 100}}, 0xFF000000);
        QVERIFY(writeAnnotatedCopy(_book, out, {highlight, square, text, ink}).written);
        const QList<Read> read = annotationsOf(out, 1);
        // The note already there and the four new ones, in the order given, so the new ones are 1
        // to 4.
        QCOMPARE(read.size(), 5);
        QCOMPARE(read[1].type, QStringLiteral("Highlight"));
        QCOMPARE(read[1].contents, highlight.comment);
        QCOMPARE(read[2].contents, square.comment);
        QCOMPARE(read[3].contents, QStringLiteral("A note"));
        // Read as empty text when the key is absent.
        QCOMPARE(read[4].contents, QString());
    }

    // Annotations from elsewhere: links, form fields and pop-ups are passed over, kinds with no mark
    // counted, hidden and damaged ones skipped while the rest are read.
    void readForeignAnnotations() {
        PdfBuilder pdf;
        const int catalog = pdf.reserve();
        const int root = pdf.reserve();
        // Reserved early because the annotation list below names the page itself as one of its
        // entries, before the page's own content is set.
        const int page = pdf.reserve();
        const QByteArray annot = "/Type /Annot /Rect [100 100 200 200] ";
        // Three strokes of two, one and three points. The single point draws nothing, so two marks
        // are expected from this one annotation.
        const int ink = pdf.add("<< " + annot + "/Subtype /Ink /C [1 0 0] /BS << /W 3 >> /Contents (two strokes) "
                                "/InkList [[10 10 20 20] [5 5] [30 30 40 40 50 30]] >>");
        // The order matters for the checks below, which take marks by index: two ink strokes, the
        // polyline, the circle and the arrow. The stamp and the attachment are the two counted as
        // unsupported.
        const QList<QByteArray> annots = {
            "<< " + annot + "/Subtype /Link /A << /S /URI /URI (https://example.org) >> >>",
            "<< " + annot + "/Subtype /Widget /FT /Btn >>",
            "<< " + annot + "/Subtype /Popup /Open false >>",
            "<< " + annot + "/Subtype /Stamp /Name /Approved >>",
            "<< " + annot + "/Subtype /FileAttachment /FS (a.txt) >>",
            "<< " + annot + "/Subtype /Ink /F 2 /InkList [[0 0 10 10]] >>",  // hidden
            "<< /Type /Annot /Subtype /Square /C [1 0 0] >>",                 // no rectangle
            "<< " + annot + "/Subtype /Highlight /QuadPoints [1 2 3 4 5 6 7] >>",
            "<< " + annot + "/Subtype /Highlight /QuadPoints [1 2 3 4 5 6 7 /x] >>",
            "<< " + annot + "/Subtype /Line /L [1 2 3] >>",
            PdfBuilder::ref(99),    // no such object
            PdfBuilder::ref(page),  // not an annotation
            PdfBuilder::ref(ink),
            PdfBuilder::ref(ink),  // listed twice, one annotation
            "<< " + annot + "/Subtype /PolyLine /C [0] /Vertices [1 1 2 2 3 1] >>",
            "<< /Type /Annot /Subtype /Circle /Rect [100 100 200 200] /RD [2 2 2 2] /Border [0 0 4] /C [0 0 0 1] "
            "/IC [0.5] /CA 0.5 >>",
            "<< " + annot + "/Subtype /Line /L [10 10 90 90] /LE [/ClosedArrow /None] /C [0 0 1] >>",
        };
        QByteArray list;
        // Entries that begin with "<<" become objects of their own; the others are references
        // already and go into the list unchanged.
        for (const QByteArray& a : annots) list += (a.startsWith("<<") ? PdfBuilder::ref(pdf.add(a)) : a) + ' ';
        pdf.set(page, "<< /Type /Page /Parent " + PdfBuilder::ref(root) + " /MediaBox [0 0 612 792] /Annots [" + list +
                          "] >>");
        // The page tree claims far more pages than the file holds.
        pdf.set(root, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 2000000000 >>");
        pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
        const QString file = target(QStringLiteral("foreign.pdf"));
        QVERIFY(pagora::test::writeFile(file, pdf.build(catalog)));

        // The page tree's count of two thousand million must not be taken at its word: reading has
        // to end after the one page that exists, and without an error.
        const ReadAnnotations read = readAnnotations(file);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.unsupported, 2);
        // Two strokes, one polyline, one circle and one arrow. The ink annotation listed twice
        // counts once; otherwise there would be seven.
        QCOMPARE(read.marks.size(), 5);
        for (const AnnotationMark& m : read.marks) QCOMPARE(m.pageNumber, 1);
        // One mark per stroke that draws something, each with the annotation's colour and comment.
        QCOMPARE(read.marks[0].kind, Kind::ink);
        QCOMPARE(read.marks[0].points, (QList<QPointF>{{10, 10}, {20, 20}}));
        QCOMPARE(read.marks[1].points, (QList<QPointF>{{30, 30}, {40, 40}, {50, 30}}));
        // The width comes from /BS and the colour from /C, and both strokes carry the whole
        // comment, since it belongs to the annotation and not to a stroke.
        for (const AnnotationMark& stroke : read.marks.mid(0, 2)) {
            QCOMPARE(stroke.color, 0xFFFF0000);
            QCOMPARE(stroke.width, 3.0);
            QCOMPARE(stroke.comment, QStringLiteral("two strokes"));
        }
        // A polyline is an open stroke.
        QCOMPARE(read.marks[2].kind, Kind::ink);
        QCOMPARE(read.marks[2].points, (QList<QPointF>{{1, 1}, {2, 2}, {3, 1}}));
        // /C with a single number is a grey level, and 0 is black.
        QCOMPARE(read.marks[2].color, 0xFF000000);
        // The circle's outline lies inside /Rect less /RD, by half its width; grey and CMYK colours.
        const AnnotationMark& circle = read.marks[3];
        QCOMPARE(circle.kind, Kind::circle);
        // /Rect less /RD leaves 102 to 198. The third number of /Border is the width 4, and half
        // of it moves the outline in by 2 more, to 104 and 196.
        QCOMPARE(circle.points, (QList<QPointF>{{104, 104}, {196, 196}}));
        // Four numbers in /C are CMYK, here full black. The /CA of 0.5 gives alpha 0x80, and it
        // applies to the fill as well, whose single 0.5 is a middle grey.
        QCOMPARE(circle.color, 0x80000000);
        QCOMPARE(circle.fill, std::optional<quint32>(0x80808080));
        // An arrow's head comes second.
        QCOMPARE(read.marks[4].kind, Kind::arrow);
        // The line runs from (10, 10) to (90, 90) with its arrowhead at the start, so the points
        // come back swapped.
        QCOMPARE(read.marks[4].points, (QList<QPointF>{{90, 90}, {10, 10}}));
    }

    // A book whose own annotations are in the reader's notes: the copy holds them once, as the new
    // marks. What the reader never imported (links, stamps, hidden ones, the stamp's pop-up) stays,
    // on pages without new marks too.
    void replacingTheFilesOwnMarks() {
        PdfBuilder pdf;
        const int catalog = pdf.reserve();
        const int root = pdf.reserve();
        const int first = pdf.reserve();
        const int second = pdf.reserve();
        // The highlight and the stamp each name their pop-up, which names them as its parent, so
        // their numbers are needed before their content is set.
        const int highlight = pdf.reserve();
        const int stamp = pdf.reserve();
        const QByteArray rect = "/Type /Annot /Rect [72 716 200 730] ";
        // This pop-up belongs to an annotation that gets replaced and has to go with it; the
        // stamp's, built the same way, has to stay with the stamp.
        const int highlightPopup = pdf.add("<< /Type /Annot /Subtype /Popup /Rect [300 600 400 700] /Parent " +
                                           PdfBuilder::ref(highlight) + " >>");
        const int stampPopup = pdf.add("<< /Type /Annot /Subtype /Popup /Rect [300 400 400 500] /Parent " +
                                       PdfBuilder::ref(stamp) + " >>");
        pdf.set(highlight, "<< " + rect +
                               "/Subtype /Highlight /F 4 /C [1 1 0] "
                               "/QuadPoints [72 730 200 730 72 716 200 716] /Popup " +
                               PdfBuilder::ref(highlightPopup) + " >>");
        pdf.set(stamp, "<< " + rect + "/Subtype /Stamp /Name /Approved /Popup " + PdfBuilder::ref(stampPopup) + " >>");
        const int link = pdf.add("<< " + rect + "/Subtype /Link /A << /S /URI /URI (https://example.org) >> >>");
        // Hidden ink is passed over on reading and thus is in nobody's notes, so replacing must
        // leave it in the file. The visible ink below, on the second page, is read and must go.
        const int hidden = pdf.add("<< " + rect + "/Subtype /Ink /F 2 /InkList [[72 720 200 720]] >>");
        const int ink = pdf.add("<< " + rect + "/Subtype /Ink /F 4 /C [0 0 1] /InkList [[72 720 200 725]] >>");
        QByteArray firstList;
        for (const int annot : {highlight, highlightPopup, link, stamp, stampPopup, hidden})
            firstList += PdfBuilder::ref(annot) + ' ';
        const QByteArray page =
            "<< /Type /Page /Parent " + PdfBuilder::ref(root) + " /MediaBox [0 0 612 792] /Annots [";
        pdf.set(first, page + firstList + "] >>");
        pdf.set(second, page + PdfBuilder::ref(ink) + "] >>");
        pdf.set(root,
                "<< /Type /Pages /Kids [" + PdfBuilder::ref(first) + " " + PdfBuilder::ref(second) + "] /Count 2 >>");
        pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
        const QString source = target(QStringLiteral("own-marks.pdf"));
        QVERIFY(pagora::test::writeFile(source, pdf.build(catalog)));
        const AnnotationMark square = pdfMark(Kind::square, {{100, 200}, {200, 300}}, 0xFFF44336);

        // Lists the subtypes in file order, so one comparison shows what went, what stayed and
        // where the new mark was put.
        const auto typesOn = [](const QString& path, int pageNumber) {
            QStringList types;
            for (const Read& r : annotationsOf(path, pageNumber)) types << r.type;
            return types;
        };
        const QString replaced = target(QStringLiteral("replaced.pdf"));
        AnnotatedCopyResult result =
            writeAnnotatedCopy(source, replaced, {square}, {}, {}, SourceAnnotations::replaceReadable);
        QVERIFY2(result.written, qPrintable(result.error));
        ReadAnnotations read = readAnnotations(replaced);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.marks.size(), 1);
        QVERIFY(sameMark(read.marks[0], square));
        // The stamp, still there, has no mark of its own.
        QCOMPARE(read.unsupported, 1);
        // The highlight and its pop-up are gone, the other four keep their order and the square
        // comes after them.
        QCOMPARE(typesOn(replaced, 1), (QStringList{"Link", "Stamp", "Popup", "Ink", "Square"}));
        // The only annotation here was the readable ink. It is removed although no new mark is
        // written on this page, so pages without marks have to be visited too.
        QCOMPARE(typesOn(replaced, 2), QStringList());

        const QString kept = target(QStringLiteral("kept.pdf"));
        // Without the last argument everything is kept: a caller has to ask for the replacement.
        result = writeAnnotatedCopy(source, kept, {square});
        QVERIFY2(result.written, qPrintable(result.error));
        read = readAnnotations(kept);
        // The old highlight, the new square and the ink on page 2; the hidden ink stays in the
        // file but is not read as a mark.
        QCOMPARE(read.marks.size(), 3);
        QCOMPARE(read.marks[0].kind, Kind::highlight);
        QVERIFY(sameMark(read.marks[1], square));
        QCOMPARE(read.marks[2].kind, Kind::ink);
        QCOMPARE(read.marks[2].pageNumber, 2);
        QCOMPARE(typesOn(kept, 1), (QStringList{"Highlight", "Popup", "Link", "Stamp", "Popup", "Ink", "Square"}));
    }

    // Files that cannot be read say why, with no marks; none of them brings the reader down.
    void unreadableFilesSayWhy() {
        const QString fixtures = QStringLiteral(PAGORA_TEST_PDF_DIR "/");
        // Read without a password, then with a wrong one, then with the right one. The first two
        // must give different messages, so that a user can be asked for a password or told that it
        // did not fit.
        const ReadAnnotations locked = readAnnotations(fixtures + QStringLiteral("protected.pdf"));
        QCOMPARE(locked.error, openErrorMessage(OpenError::passwordRequired));
        const ReadAnnotations wrong = readAnnotations(fixtures + QStringLiteral("protected.pdf"), "wrong");
        QCOMPARE(wrong.error, openErrorMessage(OpenError::wrongPassword));
        QVERIFY(wrong.marks.isEmpty());
        QVERIFY(readAnnotations(fixtures + QStringLiteral("protected.pdf"), "secret").error.isEmpty());
        for (const char* name : {"broken.pdf", "not_a_pdf.pdf", "missing.pdf"}) {
            const ReadAnnotations read = readAnnotations(fixtures + QLatin1String(name));
            // Only some message is demanded here, not a particular one, and the file's name is
            // printed if it is missing.
            QVERIFY2(!read.error.isEmpty(), name);
            QVERIFY(read.marks.isEmpty());
        }
        // A damaged file MuPDF repairs, and one with links only: read, with nothing to show.
        for (const char* name : {"damaged.pdf", "sample.pdf"}) {
            const ReadAnnotations read = readAnnotations(fixtures + QLatin1String(name));
            QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
            QVERIFY(read.marks.isEmpty());
            // Links are passed over rather than counted, so a file with nothing but links does not
            // report annotations it could not read.
            QCOMPARE(read.unsupported, 0);
        }
    }
};

// Lets Qt Test carry an AnnotationMark as the value of a data column, as eachKind does. The macro
// has to stand outside any namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(pagora::pdf::AnnotationMark)

QTEST_GUILESS_MAIN(TestAnnotatedCopy)
#include "test_annotated_copy.moc"
