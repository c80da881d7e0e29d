// Converting PDF pages to documents and pictures, and images to a PDF, with the outputs read back.

#include "platform/pdf/pdf_tools.h"
#include "support/opened_pdf.h"
#include "support/pdf_builder.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

using namespace pagora::pdf::tools;
using pagora::test::OpenedPdf;
using pagora::test::PdfBuilder;

// The tables below have columns of these enums, and QTest hands column values from a _data
// function to QFETCH by their metatype, so both types are declared here, outside any namespace and
// before first use.
Q_DECLARE_METATYPE(pagora::pdf::tools::ConvertFormat)
Q_DECLARE_METATYPE(pagora::pdf::tools::ImagePageSize)

namespace {

// qCompress puts the uncompressed length, four bytes, before the zlib stream. PDF's FlateDecode
// expects the stream alone, so those four bytes are cut off.
QByteArray flate(const QByteArray& data) { return qCompress(data, 6).mid(4); }

// Page 1: a heading in 24 pt, a paragraph of two lines, a second paragraph after a gap, and a
// list of two bullets. Page 2: a 200 x 100 picture drawn 2 inches wide, and a line of text.
QByteArray bookFixture() {
    PdfBuilder pdf;
    // The catalogue and the page tree root get their object numbers first and their content last:
    // each page names the root as its /Parent, while the root needs the numbers of all its pages
    // for /Kids.
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray samples(200 * 100 * 3, Qt::Uninitialized);
    // A running pattern instead of one flat colour: byte 35 is 245 and byte 36 is 252 % 251 = 1.
    // Values above 127 turn negative in the cast where char is signed, but the stored bits are the
    // same.
    for (int i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i * 7) % 251);
    const QByteArray packed = flate(samples);
    const int picture = pdf.add("<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /ColorSpace /DeviceRGB "
                                "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
                                QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
    const QByteArray resources = "<< /Font << /F1 " + PdfBuilder::ref(font) + " >> /XObject << /Im1 " +
                                 PdfBuilder::ref(picture) + " >> >>";
    // BT resets the text position, so the first Td in each block counts from the page's lower left
    // corner, and a second Td counts from the line before: 680 - 13 = 667. The next paragraph
    // starts at 620, a step of 47 against 13, which is what sets it apart. In WinAnsiEncoding \x95
    // is a bullet; the space after it also ends the C++ escape, which would otherwise take in the
    // F of "First" as a hex digit.
    const QByteArray first =
        "BT /F1 24 Tf 72 720 Td (Getting Started) Tj ET "
        "BT /F1 11 Tf 72 680 Td (The quick brown fox jumps over) Tj 0 -13 Td (the lazy dog.) Tj ET "
        "BT /F1 11 Tf 72 620 Td (A second paragraph stands apart.) Tj ET "
        "BT /F1 11 Tf 72 580 Td (\x95 First item) Tj 0 -13 Td (\x95 Second item) Tj ET";
    // The matrix stretches the unit square of the image to 144 x 72 points with its foot at y =
    // 600, so the picture stands above the text at 560. q and Q keep that scaling away from the
    // text.
    const QByteArray second = "q 144 0 0 72 72 600 cm /Im1 Do Q BT /F1 11 Tf 72 560 Td (Second page) Tj ET";
    QByteArray kids;
    // The inner add stores the content stream and the outer one the page that refers to it. Pages
    // enter /Kids in the order of this list, which makes it the page order.
    for (const QByteArray& content : {first, second})
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                        " /MediaBox [0 0 612 792] /Resources " + resources + " /Contents " +
                                        PdfBuilder::ref(pdf.add(PdfBuilder::stream(content))) + " >>")) +
                " ";
    // /Count is written by hand and has to agree with the number of contents in the loop above.
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// Page 1: a table ruled in a grid, between a title and a note. Page 2: prose only. Page 3: a table
// without rules, its columns set apart by space, between two paragraphs.
QByteArray tablesFixture() {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const QByteArray resources = "<< /Font << /F1 " + PdfBuilder::ref(font) + " >> >>";
    // Each call gives a complete BT ... ET block with an absolute position, and ends in a space so
    // that blocks can simply be joined. The words go into a PDF string as they are, so they must
    // hold no backslash and no unpaired parenthesis.
    auto text = [](double x, double y, const QByteArray& words, int size = 10) {
        return "BT /F1 " + QByteArray::number(size) + " Tf " + QByteArray::number(x) + ' ' + QByteArray::number(y) +
               " Td (" + words + ") Tj ET ";
    };
    QByteArray ruled = text(72, 740, "Quarterly figures", 16) + "0.5 w ";
    // Four vertical lines bound three columns and five horizontal lines bound four rows. The ends
    // of the rules drawn below (72 and 400, 700 and 620) repeat the outer values, so they have to
    // change together.
    const QList<double> xs{72, 200, 300, 400};
    const QList<double> ys{700, 680, 660, 640, 620};
    for (const double y : ys) ruled += "72 " + QByteArray::number(y) + " m 400 " + QByteArray::number(y) + " l S ";
    for (const double x : xs) ruled += QByteArray::number(x) + " 700 m " + QByteArray::number(x) + " 620 l S ";
    const QList<QList<QByteArray>> grid{{"Item", "Qty", "Price"},
                                        {"Apple", "12", "3.50"},
                                        {"Pear", "7", "1,234.5"},
                                        {"Fig tree", "", "0.25"}};
    // A word sits 4 points right of its column's rule and 14 below its row's upper rule: "12" in
    // row 1, column 1 lands at (204, 666), between the rules at 680 and 660. The empty quantity of
    // "Fig tree" draws nothing, so that cell of the grid has only its rules.
    for (int r = 0; r < grid.size(); ++r)
        for (int c = 0; c < 3; ++c)
            if (!grid[r][c].isEmpty()) ruled += text(xs[c] + 4, ys[r] - 14, grid[r][c]);
    ruled += text(72, 590, "Figures are rounded to the nearest cent.");
    const QByteArray prose = text(72, 700, "Nothing here is set in columns; it is a plain paragraph of prose") +
                             text(72, 686, "that runs on to a second line and ends.");
    QByteArray aligned = text(72, 740, "The parts we keep in stock are these:");
    const QList<QList<QByteArray>> rows{{"Code", "Name", "Amount"},
                                        {"007", "Widget", "1,200"},
                                        {"12", "Big gadget", "-42.5"},
                                        {"013", "Sprocket", "88"}};
    // Rows fall 14 points apart, at 700, 686, 672 and 658. The sentence at 740 and the paragraph
    // at 620 are 40 and 38 points away from the nearest row, and both must stay out of the sheet.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) aligned += text(QList<double>{72, 220, 330}[c], 700 - 14 * r, rows[r][c]);
    aligned += text(72, 620, "This paragraph is not part of any table at all.");
    QByteArray kids;
    for (const QByteArray& content : {ruled, prose, aligned})
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(root) +
                                        " /MediaBox [0 0 612 792] /Resources " + resources + " /Contents " +
                                        PdfBuilder::ref(pdf.add(PdfBuilder::stream(content))) + " >>")) +
                " ";
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.build(catalog);
}

// A TIFF of grey pictures, one after the other, uncompressed, each at 72 dpi.
QByteArray multiPageTiff(const QList<QSize>& sizes) {
    // The header is "II" for little-endian, the number 42 (the asterisk) in two bytes, and four
    // bytes for the offset of the first directory, still zero. The length is passed because the
    // literal contains zero bytes.
    QByteArray out("II*\0\0\0\0\0", 8);
    auto put16 = [](QByteArray& to, quint16 v) { to.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [](QByteArray& to, quint32 v) { to.append(reinterpret_cast<const char*>(&v), 4); };
    // It starts at the slot in the header and then moves to the last four bytes of each directory.
    // For a 40 x 20 picture first, the pixels take 8 to 807, the resolution 808 to 815, and the
    // directory starts at 816; that number goes to offset 4, and the next slot is at 816 + 2 + 12
    // * 12 = 962.
    qsizetype linkAt = 4;  // where the offset of the next picture's directory goes
    for (const QSize& size : sizes) {
        const quint32 pixels = static_cast<quint32>(out.size());
        out.append(QByteArray(size.width() * size.height(), '\x80'));
        // The resolution is a fraction of two 32-bit numbers, 72 over 1, too long for an entry's
        // four-byte value. It is stored here, and both resolution entries give its offset.
        const quint32 resolution = static_cast<quint32>(out.size());
        put32(out, 72);
        put32(out, 1);
        // A TIFF directory has to begin at an even offset, which a picture with an odd number of
        // pixels would otherwise break.
        if (out.size() % 2) out.append('\0');
        const quint32 directory = static_cast<quint32>(out.size());
        // The slot is kept as an index and turned into a pointer only now, since each append may
        // move the array's memory.
        qToLittleEndian(directory, out.data() + linkAt);
        struct Entry {
            quint16 tag, type;
            quint32 count, value;
        };
        // TIFF wants the entries in ascending order of tag, so a new one has to go in at its
        // place. The count written before them is taken from this list.
        const QList<Entry> entries{
            {256, 4, 1, static_cast<quint32>(size.width())}, {257, 4, 1, static_cast<quint32>(size.height())},
            {258, 3, 1, 8},          {259, 3, 1, 1},          {262, 3, 1, 1},
            {273, 4, 1, pixels},     {277, 3, 1, 1},          {278, 4, 1, static_cast<quint32>(size.height())},
            {279, 4, 1, static_cast<quint32>(size.width() * size.height())},
            {282, 5, 1, resolution}, {283, 5, 1, resolution}, {296, 3, 1, 2},
        };
        put16(out, static_cast<quint16>(entries.size()));
        for (const Entry& e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            put32(out, e.value);
        }
        linkAt = out.size();
        // A zero link ends the chain. If another picture follows, the next round overwrites it
        // with that picture's directory offset.
        put32(out, 0);
    }
    return out;
}

// Text without any white space, to compare what two writers lay out differently.
QString squeezed(QString text) {
    // Static, so the pattern is compiled once. The text was passed by value, so removing from it
    // leaves the caller's string alone.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

// An entry of a zip file (a .docx, an .odt), read by MuPDF.
QByteArray zipEntry(const QString& path, const char* name) {
    // Each call has a context of its own, so nothing is shared between calls. A missing file, a
    // file that is no archive and an absent entry all end as an empty array, which
    // powerPointHasASlidePerPage uses to find parts that are named but not there.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QByteArray out;
    // Declared outside fz_try because fz_always releases them. The block must be left by its end
    // and not by a return, which would skip the cleanup; so the result is gathered in `out`.
    fz_archive* archive = nullptr;
    fz_buffer* buffer = nullptr;
    fz_try(ctx) {
        archive = fz_open_archive(ctx, QFile::encodeName(path).constData());
        buffer = fz_read_archive_entry(ctx, archive, name);
        unsigned char* data = nullptr;
        const size_t length = fz_buffer_storage(ctx, buffer, &data);
        // The bytes belong to the buffer, which is dropped below, so they are copied here.
        out = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buffer);
        fz_drop_archive(ctx, archive);
    }
    fz_catch(ctx) out.clear();
    fz_drop_context(ctx);
    return out;
}

// The text inside an XML document's elements, its character references read.
QString xmlText(const QByteArray& xml) {
    // Tags go before any reference is read; the other way round, a "<" that came from a reference
    // could be taken for the start of a tag. Only hexadecimal references, &amp; and &lt; are read,
    // and any other stays as written.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression reference(QStringLiteral("&#x([0-9A-Fa-f]+);"));
    QString text = QString::fromUtf8(xml).remove(tag);
    QString out;
    qsizetype at = 0;
    // `at` is the end of the last reference read. For "A&#x4E2D;B" the loop adds "A" and the
    // character U+4E2D, and the line after the loop adds the rest, "B".
    for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(at, match.capturedStart() - at);
        const char32_t code = match.captured(1).toUInt(nullptr, 16);
        // Going through UCS-4 lets a code above U+FFFF become the two UTF-16 units that QString
        // needs for it.
        out += QString::fromUcs4(&code, 1);
        at = match.capturedEnd();
    }
    out += text.mid(at);
    return out.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"));
}

// A worksheet's cells as "A1=s:text" (a string) or "B2=n:12" (a number), in the sheet's order.
QStringList sheetCells(const QByteArray& xml) {
    // The groups are the cell's name, the mark of an inline string, a number and a string. The
    // match is strict: an empty cell written as <c r="B4"/>, or one with a further attribute, is
    // not listed, so a missing name in a result means no cell of the two expected shapes.
    static const QRegularExpression cell(QStringLiteral(
        "<c r=\"([A-Z]+[0-9]+)\"( t=\"inlineStr\")?><(?:v>([^<]*)</v>|is><t[^>]*>([^<]*)</t></is>)</c>"));
    QStringList cells;
    for (QRegularExpressionMatchIterator it = cell.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Group 2 is there only for inline strings, so its absence marks a number. Numbers are
        // kept as the digits in the file, which lets a test tell 3.50 from 3.5.
        cells << match.captured(1) + (match.captured(2).isEmpty() ? QStringLiteral("=n:") + match.captured(3)
                                                                  : QStringLiteral("=s:") + xmlText(match.captured(4).toUtf8()));
    }
    return cells;
}

// Pages are joined without anything between them, so callers compare the result squeezed or search
// in it.
QString allText(const QString& pdf) {
    OpenedPdf opened(pdf);
    QString text;
    for (int i = 0; i < opened.pageCount(); ++i) text += opened.text(i);
    return text;
}

// A file that can't be opened gives a null string, which then fails the caller's comparison with
// the expected text.
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

Input in(const QString& path) {
    Input input;
    input.path = path;
    return input;
}

}  // namespace

// Each test function, and each row of its table, works in a folder of its own that init() prepares
// with the two-page book in it. Tests may therefore reuse names such as book.docx without meeting
// another test's output.
class TestPdfToolsConvert : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every test function and every data row. Assigning a new
    // QTemporaryDir destroys the one before, which deletes its folder and files.
    void init() {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _book = _dir->filePath(QStringLiteral("book.pdf"));
        QVERIFY(pagora::test::writeFile(_book, bookFixture()));
    }

    void formatFromTheTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("format");  // -1: none
        QTest::newRow("docx") << "a.docx" << int(ConvertFormat::docx);
        QTest::newRow("upper case") << "A.DOCX" << int(ConvertFormat::docx);
        QTest::newRow("odt") << "a.odt" << int(ConvertFormat::odt);
        QTest::newRow("text") << "a.txt" << int(ConvertFormat::text);
        QTest::newRow("markdown") << "a.md" << int(ConvertFormat::markdown);
        QTest::newRow("html") << "a.html" << int(ConvertFormat::html);
        QTest::newRow("png pattern") << "page-%d.png" << int(ConvertFormat::png);
        QTest::newRow("jpeg") << "a.jpeg" << int(ConvertFormat::jpeg);
        QTest::newRow("PowerPoint") << "a.pptx" << int(ConvertFormat::pptx);
        QTest::newRow("Excel") << "a.xlsx" << int(ConvertFormat::xlsx);
        QTest::newRow("unknown") << "a.xyz" << -1;
        QTest::newRow("none") << "a" << -1;
    }
    void formatFromTheTarget() {
        QFETCH(QString, target);
        QFETCH(int, format);
        const std::optional<ConvertFormat> found = convertFormatOf(target);
        // No format and an unknown one both become -1, so a single integer column covers the found
        // and the not found cases.
        QCOMPARE(found ? int(*found) : -1, format);
    }

    void documentsHoldThePagesText_data() {
        QTest::addColumn<ConvertFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("Word") << ConvertFormat::docx << "book.docx";
        QTest::newRow("OpenDocument") << ConvertFormat::odt << "book.odt";
        QTest::newRow("text") << ConvertFormat::text << "book.txt";
    }
    void documentsHoldThePagesText() {
        QFETCH(ConvertFormat, format);
        QFETCH(QString, name);
        const QString target = _dir->filePath(name);
        QList<std::pair<int, int>> steps;
        // The empty braces take the default options and the null pointer means no cancel flag;
        // only the progress reports are collected.
        const ToolResult result = convert(in(_book), target, format, {}, nullptr, [&](int done, int total) {
            steps.append({done, total});
        });
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.written, QStringList{target});
        QVERIFY(!steps.isEmpty());
        // The last report has to say that all is done, or a progress bar would stop short of its
        // end.
        QCOMPARE(steps.last().first, steps.last().second);
        QString text;
        // .docx and .odt are zip packages with the body in one XML part, so only that part is
        // read; the plain text file is read whole.
        if (format == ConvertFormat::docx)
            text = xmlText(zipEntry(target, "word/document.xml"));
        else if (format == ConvertFormat::odt)
            text = xmlText(zipEntry(target, "content.xml"));
        else
            text = fileText(target);
        // White space is dropped on both sides because the formats break lines and paragraphs
        // differently. Everything else has to agree in order, the bullets and the change of page
        // included.
        QCOMPARE(squeezed(text), squeezed(allText(_book)));
    }

    void markdownHasHeadingsParagraphsListsAndImages() {
        const QString target = _dir->filePath(QStringLiteral("book.md"));
        const ToolResult result = convert(in(_book), target, ConvertFormat::markdown, {});
        QVERIFY2(result.ok(), qPrintable(result.message));
        // The document comes first and its pictures after it; the folder takes its name from the
        // target, book.md giving book_images.
        QCOMPARE(result.written, (QStringList{target, _dir->filePath(QStringLiteral("book_images/page2-1.png"))}));
        // The two lines set 13 points apart come back as one paragraph joined by a space, the 24
        // pt line as a heading, and the bullets as list items. Nothing marks the change of page,
        // and the picture comes before the text that stands below it.
        QCOMPARE(fileText(target),
                 QStringLiteral("# Getting Started\n\n"
                                "The quick brown fox jumps over the lazy dog.\n\n"
                                "A second paragraph stands apart.\n\n"
                                "- First item\n\n"
                                "- Second item\n\n"
                                "![](book_images/page2-1.png)\n\n"
                                "Second page\n"));
        // The picture keeps its own 200 x 100 pixels and not the 144 x 72 points at which the page
        // draws it.
        QCOMPARE(QImageReader(_dir->filePath(QStringLiteral("book_images/page2-1.png"))).size(), QSize(200, 100));
    }

    void htmlFollowsTheMarkdown() {
        const QString target = _dir->filePath(QStringLiteral("book.html"));
        QVERIFY(convert(in(_book), target, ConvertFormat::html, {}).ok());
        const QString html = fileText(target);
        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        // Only fragments are looked for, so the markup around them, such as a style sheet, can
        // change without breaking the test.
        for (const char* part : {"<h1>Getting Started</h1>", "<p>A second paragraph stands apart.</p>",
                                 "<li>", "<img src=\"book_images/page2-1.png\""})
            QVERIFY2(html.contains(QLatin1String(part)), part);
    }

    void picturesAtTheChosenResolution_data() {
        QTest::addColumn<ConvertFormat>("format");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("PNG, numbered by the pattern") << ConvertFormat::png << "page-%d.png" << ""
                                                      << QStringList{"page-1.png", "page-2.png"};
        QTest::newRow("JPEG, numbered before the extension") << ConvertFormat::jpeg << "shot.jpg" << ""
                                                             << QStringList{"shot-1.jpg", "shot-2.jpg"};
        QTest::newRow("one page goes to the name given") << ConvertFormat::png << "cover.png" << "2"
                                                         << QStringList{"cover.png"};
    }
    void picturesAtTheChosenResolution() {
        QFETCH(ConvertFormat, format);
        QFETCH(QString, target);
        QFETCH(QString, pages);
        QFETCH(QStringList, files);
        ConvertOptions options;
        // A point is 1/72 inch, so the sides come out whole: 612 / 72 * 100 = 850 and 792 / 72 *
        // 100 = 1100.
        options.dpi = 100;
        options.pages = pages;
        const ToolResult result = convert(in(_book), _dir->filePath(target), format, options);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QStringList written;
        // Compared by name alone, since the folder is a different one for each row.
        for (const QString& file : result.written) written << QFileInfo(file).fileName();
        QCOMPARE(written, files);
        for (const QString& file : files) {
            QImageReader reader(_dir->filePath(file));
            QCOMPARE(reader.size(), QSize(850, 1100));  // 612 x 792 points at 100 dpi
            QCOMPARE(reader.format(), format == ConvertFormat::png ? QByteArray("png") : QByteArray("jpeg"));
        }
    }

    // A slide per page, 4:3 for these upright pages, the page as a picture filling the slide's
    // height, and the page's text in the slide's notes.
    void powerPointHasASlidePerPage() {
        const QString target = _dir->filePath(QStringLiteral("book.pptx"));
        const ToolResult result = convert(in(_book), target, ConvertFormat::pptx, {});
        QVERIFY2(result.ok(), qPrintable(result.message));
        const QString presentation = QString::fromUtf8(zipEntry(target, "ppt/presentation.xml"));
        // The space at the end keeps the enclosing <p:sldIdLst> from being counted as a slide.
        QCOMPARE(presentation.count(QStringLiteral("<p:sldId ")), 2);
        // Sizes are in EMU, 914400 to the inch: 10 x 7.5 inches.
        QVERIFY(presentation.contains(QStringLiteral("<p:sldSz cx=\"9144000\" cy=\"6858000\"/>")));
        QImage picture;
        QVERIFY(picture.loadFromData(zipEntry(target, "ppt/media/page1.png")));
        QCOMPARE(picture.height(), 1500);  // 7.5 inches at 200 dpi
        // 1500 * 612 / 792 is 1159.09, and one pixel is allowed for rounding.
        QVERIFY(qAbs(picture.width() - 1500 * 612.0 / 792) <= 1);
        QCOMPARE(squeezed(xmlText(zipEntry(target, "ppt/notesSlides/notesSlide2.xml"))), QStringLiteral("Secondpage"));
        // Every part the package names is in it.
        const QString types = QString::fromUtf8(zipEntry(target, "[Content_Types].xml"));
        // Part names start with a slash that the zip entries lack, so the slash is left outside
        // the captured group.
        static const QRegularExpression part(QStringLiteral("PartName=\"/([^\"]+)\""));
        for (QRegularExpressionMatchIterator it = part.globalMatch(types); it.hasNext();) {
            const QString name = it.next().captured(1);
            QVERIFY2(!zipEntry(target, name.toUtf8().constData()).isEmpty(), qPrintable(name));
        }
    }

    // A sheet per table, ruled or set in columns, named after its page; prose gives none.
    void excelHasTheTablesCellByCell() {
        const QString tables = _dir->filePath(QStringLiteral("tables.pdf"));
        QVERIFY(pagora::test::writeFile(tables, tablesFixture()));
        const QString target = _dir->filePath(QStringLiteral("tables.xlsx"));
        const ToolResult result = convert(in(tables), target, ConvertFormat::xlsx, {});
        QVERIFY2(result.ok(), qPrintable(result.message));
        static const QRegularExpression sheet(QStringLiteral("<sheet name=\"([^\"]+)\""));
        QStringList names;
        for (auto it = sheet.globalMatch(QString::fromUtf8(zipEntry(target, "xl/workbook.xml"))); it.hasNext();)
            names << it.next().captured(1);
        // The names follow the page and the table on it, so page 2 leaves a gap in them. The sheet
        // files are numbered without a gap, which makes sheet2.xml the table of page 3.
        QCOMPARE(names, (QStringList{QStringLiteral("第1页-表1"), QStringLiteral("第3页-表1")}));
        // The comma that groups thousands is gone from 1,234.5, while 3.50 keeps its last zero. B4
        // is absent because the fixture draws nothing in that cell, and its neighbours must not
        // move into it.
        QCOMPARE(sheetCells(zipEntry(target, "xl/worksheets/sheet1.xml")),
                 (QStringList{"A1=s:Item", "B1=s:Qty", "C1=s:Price",       //
                              "A2=s:Apple", "B2=n:12", "C2=n:3.50",        //
                              "A3=s:Pear", "B3=n:7", "C3=n:1234.5",        //
                              "A4=s:Fig tree", "C4=n:0.25"}));
        // An identifier's leading zero is kept, as text.
        QCOMPARE(sheetCells(zipEntry(target, "xl/worksheets/sheet2.xml")),
                 (QStringList{"A1=s:Code", "B1=s:Name", "C1=s:Amount",     //
                              "A2=s:007", "B2=s:Widget", "C2=n:1200",      //
                              "A3=n:12", "B3=s:Big gadget", "C3=n:-42.5",  //
                              "A4=s:013", "B4=s:Sprocket", "C4=n:88"}));

        // Pages without a table: no workbook at all, and saying why.
        const QString none = _dir->filePath(QStringLiteral("none.xlsx"));
        ConvertOptions prose;
        prose.pages = QStringLiteral("2");
        const ToolResult empty = convert(in(tables), none, ConvertFormat::xlsx, prose);
        QCOMPARE(empty.error, ToolError::invalidOptions);
        QVERIFY(!QFile::exists(none));
        // The book has a list and a picture but no table, and it is refused as well when all its
        // pages are asked for.
        QVERIFY(!convert(in(_book), none, ConvertFormat::xlsx, {}).ok());

        // LibreOffice, when it is installed, reads the first sheet's cells, numbers as numbers.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) return;
        const QString csv = officeConverted(target, QStringLiteral("csv"));
        // LibreOffice writes the value and not the digits of the file, so 3.50 becomes 3.5, which
        // shows that it took the cell for a number. The missing quantity leaves two commas in a
        // row.
        QCOMPARE(fileText(csv).split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts),
                 (QStringList{"Item,Qty,Price", "Apple,12,3.5", "Pear,7,1234.5", "Fig tree,,0.25"}));
    }

    // LibreOffice, when it is installed, opens what we write (it is not needed otherwise).
    void officeOpensTheDocuments_data() {
        QTest::addColumn<ConvertFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("Word") << ConvertFormat::docx << "book.docx";
        QTest::newRow("OpenDocument") << ConvertFormat::odt << "book.odt";
        QTest::newRow("PowerPoint") << ConvertFormat::pptx << "book.pptx";
    }
    void officeOpensTheDocuments() {
        QFETCH(ConvertFormat, format);
        QFETCH(QString, name);
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) QSKIP("LibreOffice is not installed");
        const QString target = _dir->filePath(name);
        QVERIFY(convert(in(_book), target, format, {}).ok());
        const QString back = officeConverted(target, QStringLiteral("pdf"));
        QVERIFY(QFile::exists(back));
        // The slides hold the pages as pictures, so they are counted. In the other two the text
        // may flow differently with the fonts at hand, so only the heading is looked for.
        if (format == ConvertFormat::pptx)
            QCOMPARE(OpenedPdf(back).pageCount(), 2);  // a slide per page
        else
            QVERIFY(squeezed(allText(back)).contains(QStringLiteral("GettingStarted")));
    }

    // Cancelled as it reports its first page, or onto its own input: nothing is left, not even
    // the folder of images.
    void failuresLeaveNothing_data() {
        QTest::addColumn<ConvertFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sameTarget");
        QTest::newRow("Word, cancelled") << ConvertFormat::docx << "out.docx" << false;
        QTest::newRow("pictures, cancelled") << ConvertFormat::png << "out-%d.png" << false;
        QTest::newRow("Markdown, cancelled") << ConvertFormat::markdown << "out.md" << false;
        // init() wrote the book under this very name, so the target is the input itself.
        QTest::newRow("onto the input") << ConvertFormat::text << "book.pdf" << true;
    }
    void failuresLeaveNothing() {
        QFETCH(ConvertFormat, format);
        QFETCH(QString, name);
        QFETCH(bool, sameTarget);
        std::atomic<bool> cancel{false};
        int calls = 0;
        // The callback sets the flag from within the running conversion, so the test needs no
        // second thread and no timing.
        const ToolResult result = convert(in(_book), _dir->filePath(name), format, {}, &cancel, [&](int, int) {
            if (++calls == 2) cancel = true;  // after the first page
        });
        QCOMPARE(result.error, sameTarget ? ToolError::sameAsInput : ToolError::cancelled);
        QVERIFY(result.written.isEmpty());
        // Hidden entries and folders are listed too, so a temporary file or an images folder left
        // behind would fail this. It relies on init() having put nothing but the book in the
        // folder.
        QCOMPARE(QDir(_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"book.pdf"});
    }

    void imagesBecomePages_data() {
        QTest::addColumn<ImagePageSize>("size");
        QTest::addColumn<QList<QSizeF>>("pages");
        // A 200 x 100 PNG at 144 dpi, a 300 x 150 JPEG at 72 dpi, a TIFF of a 40 x 20 and a 20 x 40.
        QTest::newRow("their own size") << ImagePageSize::automatic
                                        << QList<QSizeF>{{100, 50}, {300, 150}, {40, 20}, {20, 40}};
        QTest::newRow("A4, wide ones across") << ImagePageSize::a4
                                              << QList<QSizeF>{{841.89, 595.276}, {841.89, 595.276},
                                                               {841.89, 595.276}, {595.276, 841.89}};
        QTest::newRow("Letter") << ImagePageSize::letter
                                << QList<QSizeF>{{792, 612}, {792, 612}, {792, 612}, {612, 792}};
    }
    void imagesBecomePages() {
        QFETCH(ImagePageSize, size);
        QFETCH(QList<QSizeF>, pages);
        QImage png(200, 100, QImage::Format_RGB32);
        png.fill(Qt::darkCyan);
        // QImage keeps whole dots per metre: 144 / 0.0254 = 5669.29 becomes 5669, or 143.99 dpi.
        // The 200 pixels then come to 100.005 points, still within the 0.01 allowed below.
        png.setDotsPerMeterX(qRound(144 / 0.0254));
        png.setDotsPerMeterY(qRound(144 / 0.0254));
        QVERIFY(png.save(_dir->filePath(QStringLiteral("a.png"))));
        QImage jpeg(300, 150, QImage::Format_RGB32);
        jpeg.fill(Qt::darkRed);
        jpeg.setDotsPerMeterX(qRound(72 / 0.0254));
        jpeg.setDotsPerMeterY(qRound(72 / 0.0254));
        QVERIFY(jpeg.save(_dir->filePath(QStringLiteral("b.jpg"))));
        QVERIFY(pagora::test::writeFile(_dir->filePath(QStringLiteral("c.tif")), multiPageTiff({{40, 20}, {20, 40}})));
        const QString target = _dir->filePath(QStringLiteral("pictures.pdf"));
        const ToolResult result = imagesToPdf(
            {_dir->filePath(QStringLiteral("a.png")), _dir->filePath(QStringLiteral("b.jpg")),
             _dir->filePath(QStringLiteral("c.tif"))},
            target, size);
        QVERIFY2(result.ok(), qPrintable(result.message));
        OpenedPdf out(target);
        QVERIFY(out.readable());
        QCOMPARE(out.pageCount(), int(pages.size()));
        for (int i = 0; i < out.pageCount(); ++i) {
            // The box is read from the page's own dictionary and not from a parent, so each page
            // has to carry one. Only the upper right corner is compared, which equals the size for
            // a box that starts at 0, 0.
            const fz_rect box = pdf_to_rect(out.ctx, pdf_dict_get(out.ctx, pdf_lookup_page_obj(out.ctx, out.doc, i),
                                                                  PDF_NAME(MediaBox)));
            QVERIFY2(qAbs(box.x1 - pages[i].width()) < 0.01 && qAbs(box.y1 - pages[i].height()) < 0.01,
                     qPrintable(QStringLiteral("page %1: %2 x %3").arg(i + 1).arg(box.x1).arg(box.y1)));
        }
        // The JPEG is embedded as it was.
        pdf_obj* image = pdf_dict_getp(out.ctx, pdf_lookup_page_obj(out.ctx, out.doc, 1), "Resources/XObject/Im0");
        // DCTDecode is PDF's filter for JPEG data. Page index 1 is the second input, b.jpg; a
        // picture decoded and packed again would show another filter.
        QCOMPARE(QByteArray(pdf_to_name(out.ctx, pdf_dict_get(out.ctx, image, PDF_NAME(Filter)))), QByteArray("DCTDecode"));
    }

    void anUnreadableImageIsNamed() {
        // The name promises a PNG, so the refusal has to come from the content and not from the
        // extension.
        const QString bad = _dir->filePath(QStringLiteral("notes.png"));
        QVERIFY(pagora::test::writeFile(bad, "not a picture"));
        const QString target = _dir->filePath(QStringLiteral("pictures.pdf"));
        const ToolResult result = imagesToPdf({bad}, target, ImagePageSize::automatic);
        QCOMPARE(result.error, ToolError::damaged);
        QVERIFY2(result.message.contains(QStringLiteral("notes.png")), qPrintable(result.message));
        QVERIFY(!QFile::exists(target));
    }

private:
    // `file` converted by LibreOffice to `format` in the folder "office", with a home and a
    // profile of its own in the test's folder, not the user's; the path it wrote.
    QString officeConverted(const QString& file, const QString& format) {
        QProcess convert;
        convert.setWorkingDirectory(_dir->path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME alone is not enough: where the two XDG variables are set they take precedence over
        // the folders below HOME, so they are removed.
        environment.insert(QStringLiteral("HOME"), _dir->filePath(QStringLiteral("office-home")));
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        convert.setProcessEnvironment(environment);
        // LibreOffice takes the profile's place as a URL and not as a path.
        const QString profile = QUrl::fromLocalFile(_dir->filePath(QStringLiteral("office-profile"))).toString();
        convert.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
                      {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                       QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                       _dir->filePath(QStringLiteral("office")), file});
        // Waits up to two minutes. The outcome is not read from the process but from whether the
        // file below exists, which the callers check.
        convert.waitForFinished(120000);
        // LibreOffice names its output after the input with the last extension replaced:
        // tables.xlsx becomes office/tables.csv.
        const QString back = _dir->filePath(QStringLiteral("office/") + QFileInfo(file).completeBaseName() +
                                            QLatin1Char('.') + format);
        if (!QFile::exists(back)) qWarning("%s", convert.readAllStandardError().constData());
        return back;
    }

    // Owns the folder; the paths built from it are good only until the next init().
    std::unique_ptr<QTemporaryDir> _dir;
    QString _book;
};

// No GUI application is needed, as QImage works without one, so the test can run where there is no
// display.
QTEST_GUILESS_MAIN(TestPdfToolsConvert)
#include "test_pdf_tools_convert.moc"
