// A book's notes as Markdown: every kind of note in its place, compared with a file kept here;
// the pagora:// links they carry; and `pagora --export-notes` on a real PDF.

#include "data/repositories/archive/archive_repository.h"
#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_document.h"
#include "support/await.h"
#include "support/pdf_builder.h"
#include "ui/export/notes_markdown.h"
#include "utils/file_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;

namespace {

// PAGORA_TEST_DIR has to expand to a plain string literal, because the compiler joins it to "/"
// before QStringLiteral sees it. The name is read as Latin-1, so a fixture with a Chinese file
// name could not be reached this way.
QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_DIR "/") + QLatin1String(name); }

StrokePaint paintOf(quint32 colour) {
    StrokePaint paint;
    paint.color = colour;
    return paint;
}

// The box goes in as the box of a single line, and everyKindInItsPlace later tells marks on one
// page apart by the y it reads back through pdfBoxes(). The marker starts without a comment or
// text ranges; tests that want them set them afterwards.
MarkerPtr markerAt(int page, std::shared_ptr<MarkerTool> tool, quint32 colour, QRectF box) {
    return std::make_shared<Marker>(LocalDateTime::now(), paintOf(colour), page, Marker::pointsOfLines({box}), std::move(tool));
}

}  // namespace

class TestNotesMarkdown : public QObject {
    Q_OBJECT
private slots:
    void everyKindInItsPlace() {
        Archive archive(LocalDateTime::now(), LocalDateTime::now());
        // Marks go in as pages 7, 2, 2, 3, out of page order, so the expected file also fixes the
        // order in which the pages are written.
        archive.markers.append(7, markerAt(7, std::make_shared<UnderlineMarkerTool>(UnderlineStyle::wavy), 0xFF2196F3, {10, 700, 100, 12}));
        // The comment is written through a pointer to the marker already in the archive, so it
        // counts although the marker was appended first. Its line break and asterisks make the
        // expected file settle how both come out.
        archive.markers.value(7).last()->comment = QStringLiteral("读者的评论\n第二行 *原样*");
        // Shares its low 24 bits with the highlight on page 3 but has 0x80 in the top byte instead
        // of 0xFF, so both forms pass through the exporter.
        archive.markers.append(2, markerAt(2, std::make_shared<HighlightMarkerTool>(), 0x80FFEB3B, {10, 600, 100, 12}));
        archive.markers.append(2, markerAt(2, std::make_shared<StrikethroughMarkerTool>(), 0xFFF44336, {10, 500, 100, 12}));
        archive.markers.append(3, markerAt(3, std::make_shared<HighlightMarkerTool>(), 0xFFFFEB3B, {10, 400, 100, 12}));
        archive.strokes.append(2, std::make_shared<Stroke>(QList<QPointF>{{50, 60}}, 2, paintOf(0xFF000000),
                                                           std::make_shared<TextTool>(QStringLiteral("两行\n的文本框"))));
        // Pens and shapes have no words; an empty text box says nothing.
        archive.strokes.append(3, std::make_shared<Stroke>(QList<QPointF>{{1, 1}, {5, 5}}, 3, paintOf(0xFF000000), std::make_shared<Pen>()));
        archive.strokes.append(3, std::make_shared<Stroke>(QList<QPointF>{{1, 1}}, 3, paintOf(0xFF000000), std::make_shared<TextTool>()));
        // The text under each markup, by where its box is.
        const auto textUnder = [](int page, const Marker& marker) -> QString {
            // value(0) yields an empty rectangle when there are no boxes, so y is then 0 and no
            // index is out of range. On page 2 a y of 600 picks the starred line, and the mark at
            // 500 falls through to "struck out".
            const qreal y = marker.pdfBoxes().value(0).y();
            // Asterisks, brackets, a hash and a line break all mean something in Markdown, so this
            // quote shows whether the page's words survive as words.
            if (page == 2 && y == 600) return QStringLiteral("A *starred* line\nand [brackets] # too");
            if (page == 2) return QStringLiteral("struck out");
            if (page == 7) return QStringLiteral("wavy words");
            return QString();  // a scan: no text under it
        };
        const QString markdown = notesMarkdown(QStringLiteral("一本书"), QStringLiteral("/书/a b&c.pdf"), archive, textUnder);
        // The file is read without text translation, so its line endings are part of the
        // comparison: a copy of every_kind.md stored with CRLF would fail against output that uses
        // bare newlines.
        QFile expected(fixture("support/notes/every_kind.md"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(markdown, QString::fromUtf8(expected.readAll()));
    }

    void linksOpenTheBookAtThePage_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("/home/u/book.pdf");
        // Left unescaped in a URL, "&" would start another query item and "#" a fragment, so the
        // path would be cut short. This row fails if openLink leaves out the escaping.
        QTest::newRow("spaces, ampersand, Chinese, hash") << QStringLiteral("/书/a b&c#1?.pdf");
    }
    void linksOpenTheBookAtThePage() {
        QFETCH(QString, path);
        const QUrl link = openLink(path, 12);
        QVERIFY(link.toString(QUrl::FullyEncoded).startsWith(QStringLiteral("pagora://open?path=")));
        // The link is turned into text and parsed again, as it would be when it comes back from a
        // Markdown file, so the encoding is tested and not just the QUrl object.
        const auto back = parseOpenLink(QUrl(link.toString(QUrl::FullyEncoded)));
        QVERIFY(back);
        QCOMPARE(back->first, path);
        QCOMPARE(back->second, 12);
        // These two links each differ from a good one in a single part: first the word after the
        // scheme, then the scheme itself. Both parts must therefore be checked by parseOpenLink.
        QVERIFY(!parseOpenLink(QUrl(QStringLiteral("pagora://delete?path=/x.pdf"))));
        QVERIFY(!parseOpenLink(QUrl(QStringLiteral("https://open?path=/x.pdf"))));
    }

    // A word set with the font's "fi" glyph: the export quotes the letters, as the annotation list
    // does, whether the markup knows its letters (made in this session) or only its boxes (read
    // from the notes).
    void ligaturesAreWrittenOut_data() {
        QTest::addColumn<bool>("withRanges");
        QTest::newRow("made in this session") << true;
        QTest::newRow("read from the notes") << false;
    }
    void ligaturesAreWrittenOut() {
        QFETCH(bool, withRanges);
        QTemporaryDir dir;
        test::PdfBuilder pdf;
        // The page names its parent before the tree can list the page, so the numbers of the
        // catalog and the tree are reserved first and their contents set at the end.
        const int catalog = pdf.reserve();
        const int tree = pdf.reserve();
        // The Differences array puts the glyph named "fi" at code 1. The doubled backslash in the
        // page text below leaves \001 in the PDF string, which a PDF reader turns into that one
        // byte.
        const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
                                 "/WinAnsiEncoding /Differences [1 /fi] >> >>");
        const int resources = pdf.add("<< /Font << /F1 " + test::PdfBuilder::ref(font) + " >> >>");
        const int page = pdf.add(test::textPage(pdf, tree, resources, "the de\\001nitions and more"));
        pdf.set(tree, "<< /Type /Pages /Count 1 /Kids [" + test::PdfBuilder::ref(page) + "] >>");
        pdf.set(catalog, "<< /Type /Catalog /Pages " + test::PdfBuilder::ref(tree) + " >>");
        const QString book = dir.filePath(QStringLiteral("ligature.pdf"));
        QVERIFY(test::writeFile(book, pdf.build(catalog)));

        const pdf::PdfDocumentPtr document = pdf::PdfDocument::openBlocking(book).document;
        QVERIFY(document);
        const std::shared_ptr<const pdf::PageText> text = document->pageText(1).result();
        QVERIFY(text);
        // The search is for the spelled-out word, so the test stops here, showing the page's text,
        // if the text layer still holds the ligature as a single character.
        const int start = static_cast<int>(text->text().indexOf(QStringLiteral("definitions")));
        QVERIFY2(start >= 0, qPrintable(text->text()));
        // "definitions" has 11 letters, so end is one past the last of them: a start of 4 would
        // give the range 4 to 15.
        const int end = start + 11;
        auto marker = markerAt(1, std::make_shared<HighlightMarkerTool>(), 0xFFFFEB3B, text->pdfBoundsOf(start, end).value());
        if (withRanges) marker->textRanges = PageTextRanges{1, {{start, end}}};
        auto archive = Archive::empty();
        archive->markers.append(1, marker);

        const QString out = dir.filePath(QStringLiteral("notes.md"));
        QCOMPARE(writeNotesMarkdown(QStringLiteral("t"), book, archive, document, out).result(), QString());
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString markdown = QString::fromUtf8(written.readAll());
        // The quote mark before the word and the line break right after it are part of the match,
        // so a quote that also took in "and", or lost a letter, would fail.
        QVERIFY2(markdown.contains(QStringLiteral("> definitions\n")), qPrintable(markdown));
    }

    void theCommandLineWritesTheMarkedText() {
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("sample.pdf"));
        QVERIFY(QFile::copy(fixture("support/pdf/sample.pdf"), book));
        // A highlight over "ABC" on the first page, saved where the reader keeps the book's notes.
        const pdf::PdfDocumentPtr document = pdf::PdfDocument::openBlocking(book).document;
        QVERIFY(document);
        const std::shared_ptr<const pdf::PageText> text = document->pageText(1).result();
        const int abc = static_cast<int>(text->text().lastIndexOf(QStringLiteral("ABC")));
        QVERIFY(abc >= 0);
        // The boxes of the first and third letters are joined, which covers the second as well
        // because the three stand on one line.
        const QRectF box = text->charBox(abc).united(text->charBox(abc + 2));
        auto archive = Archive::empty();
        // Character boxes are in page coordinates while markers hold PDF coordinates, so the box
        // is converted with the geometry of the same page.
        archive->markers.append(1, markerAt(1, std::make_shared<HighlightMarkerTool>(), 0xFFFFEB3B,
                                            document->geometry(1).pageToPdf(box)));
        // The entry carries the hash of the copied file. The program started below is told just
        // the path, so the notes must be saved under an entry it can work out from that file.
        const Book entry(FileUtils::fileHashBlocking(book), QStringLiteral("sample"), book, QString());
        QFuture<bool> saved = ArchiveRepository().saveArchive(entry, *archive);
        // The notes must be stored before the other process starts, or it could read the archive
        // too early and export nothing.
        saved.waitForFinished();
        QVERIFY(saved.result());

        const QString out = dir.filePath(QStringLiteral("notes.md"));
        QProcess pagora;
        pagora.start(QStringLiteral(PAGORA_BINARY), {QStringLiteral("--export-notes"), book, out});
        // This is also false when the program cannot be started, so a wrong PAGORA_BINARY fails
        // here and not at the exit code.
        QVERIFY(pagora.waitForFinished(60000));
        QCOMPARE(pagora.exitCode(), 0);
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString markdown = QString::fromUtf8(written.readAll());
        QVERIFY2(markdown.startsWith(QStringLiteral("# sample\n")), qPrintable(markdown));
        QVERIFY2(markdown.contains(QStringLiteral("> ABC\n")), qPrintable(markdown));
        QVERIFY(markdown.contains(openLink(QFileInfo(book).absoluteFilePath(), 1).toString(QUrl::FullyEncoded)));

        // A file that is not there: said, non-zero, nothing written.
        pagora.start(QStringLiteral(PAGORA_BINARY), {QStringLiteral("--export-notes"), dir.filePath(QStringLiteral("none.pdf")),
                                                     dir.filePath(QStringLiteral("none.md"))});
        QVERIFY(pagora.waitForFinished(60000));
        QCOMPARE(pagora.exitCode(), 1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.md"))));
    }
};

QTEST_MAIN(TestNotesMarkdown)
#include "test_notes_markdown.moc"
