// The compress, encrypt, decrypt and watermark forms, run end to end on generated files.

#include "interface_texts.h"
#include "platform/pdf/pdf_tools.h"
#include "support/opened_pdf.h"
#include "support/pdf_builder.h"
#include "ui/pdftools/pdf_images_screen.h"
#include "ui/pdftools/pdf_single_tool_screen.h"
#include "ui/pdftools/tool_job.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QMimeData>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

using namespace pagora;
namespace tools = pagora::pdf::tools;

namespace {

using Opened = test::OpenedPdf;

// Pages whose content is long and repetitive and stored uncompressed: a lossless rewrite shrinks it.
QByteArray bulkyPages(int pages) {
    test::PdfBuilder pdf;
    // Pages name the tree as their parent and the tree lists the pages, so the tree's number has
    // to exist before its content. Both reserved objects are filled in after the loop.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int resources = test::helveticaResources(pdf);
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        QByteArray content;
        for (int line = 0; line < 600; ++line)
            content += "BT /F1 10 Tf 72 " + QByteArray::number(40 + line % 60 * 12) + " Td (Line " + QByteArray::number(line) +
                       " of page " + QByteArray::number(i + 1) + ") Tj ET\n";
        const int stream = pdf.add(test::PdfBuilder::stream(content));
        kids += test::PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + test::PdfBuilder::ref(tree) +
                                              " /MediaBox [0 0 612 792] /Resources " + test::PdfBuilder::ref(resources) +
                                              " /Contents " + test::PdfBuilder::ref(stream) + " >>")) +
                " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + test::PdfBuilder::ref(tree) + " >>");
    return pdf.build(catalog);
}

using Build = std::function<PDFSingleToolScreen*()>;

// What the screen runs with: the options that let it run.
void fillIn(PDFSingleToolScreen* screen) {
    // The encrypt form will not start without an opening password. For the other forms the cast
    // gives null and they are left with their defaults.
    if (auto* encrypt = qobject_cast<PDFEncryptScreen*>(screen)) encrypt->openPassword()->setText(QStringLiteral("open"));
}

// Answers each password prompt that shows, as a user would type: `answers` gives the password for
// the Nth prompt (from 1). The prompts' texts are kept in `prompts`.
class PasswordTyper : public QTimer {
public:
    // Ticks every 20 ms, also inside the event loop of a modal dialog, so it must exist before the
    // prompt opens. `prompts` is kept as a pointer and has to outlive the typer; the tests declare
    // the list first for that reason.
    PasswordTyper(QStringList* prompts, std::function<QString(int)> answers) {
        connect(this, &QTimer::timeout, this, [prompts, answers = std::move(answers)] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // Nothing is up yet, or the window on top is of another kind; the next tick looks
            // again.
            if (!dialog) return;
            *prompts << dialog->labelText();
            // The prompt's text was added to the list just before, so size() is already this
            // prompt's number: 1 for the first.
            dialog->setTextValue(answers(static_cast<int>(prompts->size())));
            dialog->accept();
        });
        start(20);
    }
};

}  // namespace

// Lets a factory be stored as a column of test data. It has to stand outside the namespaces and
// before the first use of Build in addColumn or QFETCH.
Q_DECLARE_METATYPE(Build)

class TestPdfToolForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultOutputBesideTheInput_data();
    void defaultOutputBesideTheInput();
    void compressShowsBothSizes();
    // Has to stay ahead of the next test. Both use the default output beside plain.pdf, and this
    // one requires that no such file exists, while the next one writes it. Qt Test runs the slots
    // in the order they are declared.
    void encryptRefusesEqualPasswordsBeforeRunning();
    void encryptWritesALockedFileWithItsPermissions();
    void decryptKeepsAWrongPasswordAndSaysSo();
    void watermarkIsTextInTheFileAndOnThePreview();
    void aLockedInputAsksForItsPasswordAgainUntilRight();
    void aLockedWatermarkInputAsksOnceForThePreviewAndTheJob();
    void convertWritesTheChosenFormat();
    void ocrRecognisesWithTheChosenLanguages();
    void imagesBecomeOnePdf();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void formsFollowLanguageAndTheme_data();
    void formsFollowLanguageAndTheme();

private:
    static void addForms();
    // Runs `screen` and waits for its result.
    static tools::ToolResult runToEnd(PDFSingleToolScreen& screen);

    // One folder serves the whole class, so outputs of earlier tests are still there in later
    // ones. Tests that look for leftovers therefore compare the listing before and after, not
    // against a fixed list.
    QTemporaryDir _dir;
    QString _plain;   // three pages of text, streams uncompressed
    QString _locked;  // the same, opened with "open"
    QString _large;   // long enough to cancel in the middle
    QString _bulky;   // shrinks when compressed
};

// Makes the inputs once for all tests, which read them but write elsewhere. The locked file is
// made from the plain one, so the order matters here.
void TestPdfToolForms::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // Registers the result type, so that the signal spies can store a ToolResult and hand it back
    // with value().
    qRegisterMetaType<tools::ToolResult>();
    _plain = _dir.filePath(QStringLiteral("plain.pdf"));
    QVERIFY(test::writeFile(_plain, test::manyPages(3)));
    _locked = _dir.filePath(QStringLiteral("locked.pdf"));
    QVERIFY(tools::encrypt({_plain, {}, {}}, _locked, "open", "owner", {}).ok());
    _large = _dir.filePath(QStringLiteral("large.pdf"));
    // 4000 pages, so that a job is still at work when cancelLeavesNoFile presses the button.
    QVERIFY(test::writeFile(_large, test::manyPages(4000)));
    _bulky = _dir.filePath(QStringLiteral("bulky.pdf"));
    QVERIFY(test::writeFile(_bulky, bulkyPages(4)));
}

// A row holds a factory and not a finished screen, so the widget is made inside the test that uses
// it and is owned there. A form added here is covered by both the cancel test and the language and
// theme test.
void TestPdfToolForms::addForms() {
    QTest::addColumn<Build>("build");
    QTest::newRow("compress") << Build([] { return new PDFCompressScreen(); });
    QTest::newRow("encrypt") << Build([] { return new PDFEncryptScreen(); });
    QTest::newRow("decrypt") << Build([] { return new PDFDecryptScreen(); });
    QTest::newRow("watermark") << Build([] { return new PDFWatermarkScreen(); });
    QTest::newRow("convert") << Build([] { return new PDFConvertScreen(); });
    QTest::newRow("ocr") << Build([] { return new PDFOcrScreen(); });
}

// Turns three outcomes into one kind of result. A form that refuses to start has no current job
// and gives invalidOptions with the form's own words; silence for 30 seconds gives failed;
// otherwise it is the job's result. The first result is the one returned, so an input that leads
// to a password prompt would come back as passwordRequired, not as the later success.
tools::ToolResult TestPdfToolForms::runToEnd(PDFSingleToolScreen& screen) {
    QSignalSpy finished(&screen, &PDFSingleToolScreen::finished);
    screen.runButton()->click();
    if (!screen.currentJob()) return {tools::ToolError::invalidOptions, screen.formError(), {}, 0, 0};
    if (!finished.wait(30000)) return {tools::ToolError::failed, QStringLiteral("no result"), {}, 0, 0};
    return finished.first().first().value<tools::ToolResult>();
}

// The convert form has no row, because its output takes the extension of the chosen format;
// convertWritesTheChosenFormat checks those names.
void TestPdfToolForms::defaultOutputBesideTheInput_data() {
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("name");
    QTest::newRow("compress") << Build([] { return new PDFCompressScreen(); }) << QStringLiteral("plain-压缩.pdf");
    QTest::newRow("encrypt") << Build([] { return new PDFEncryptScreen(); }) << QStringLiteral("plain-加密.pdf");
    QTest::newRow("decrypt") << Build([] { return new PDFDecryptScreen(); }) << QStringLiteral("plain-解密.pdf");
    QTest::newRow("watermark") << Build([] { return new PDFWatermarkScreen(); }) << QStringLiteral("plain-水印.pdf");
    QTest::newRow("ocr") << Build([] { return new PDFOcrScreen(); }) << QStringLiteral("plain-可搜索.pdf");
}

void TestPdfToolForms::defaultOutputBesideTheInput() {
    QFETCH(Build, build);
    QFETCH(QString, name);
    std::unique_ptr<PDFSingleToolScreen> screen(build());
    QVERIFY(!screen->runButton()->isEnabled());  // nothing to run on yet
    // A dropped PDF is the input; anything else dropped is not.
    const auto drop = [&screen](const QString& path) {
        // The data can live on the stack because sendEvent() delivers at once. The enter event
        // goes first, as a real drag would send it, and the drop follows with the same data.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen.get(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen.get(), &event);
    };
    // Refused by its name alone as far as this test goes, since no notes.txt is ever made in the
    // folder.
    drop(_dir.filePath(QStringLiteral("notes.txt")));
    QCOMPARE(screen->inputFile(), QString());
    drop(_plain);
    QCOMPARE(screen->inputFile(), _plain);
    QCOMPARE(screen->outputFile(), _dir.filePath(name));
    QVERIFY(screen->runButton()->isEnabled());

    // The engine's refusal of an output that is the input reaches the panel in words.
    fillIn(screen.get());
    // Comes after the input is set, because choosing an input also fills in the default output.
    screen->setOutputFile(_plain);
    // The bytes are taken before the run, to show afterwards that a refused job left the input as
    // it was.
    const QByteArray before = [&] { QFile f(_plain); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const tools::ToolResult result = runToEnd(*screen);
    QCOMPARE(result.error, tools::ToolError::sameAsInput);
    QVERIFY(!result.message.isEmpty());
    QCOMPARE(screen->jobPanel()->statusText(), result.message);
    QFile after(_plain);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void TestPdfToolForms::compressShowsBothSizes() {
    PDFCompressScreen screen;
    screen.setInputFile(_bulky);
    screen.setLevel(tools::CompressLevel::light);
    const tools::ToolResult result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY2(result.bytesAfter > 0 && result.bytesAfter < result.bytesBefore, qPrintable(QStringLiteral("%1 %2 %3").arg(result.bytesBefore).arg(result.bytesAfter).arg(result.message)));
    // The size reported to the user has to be that of the file on disk and not an estimate.
    QCOMPARE(QFileInfo(screen.outputFile()).size(), result.bytesAfter);
    QVERIFY2(screen.sizeLine().contains(QStringLiteral("→")), qPrintable(screen.sizeLine()));
    QVERIFY(Opened(screen.outputFile()).readable());

    // Compressed once more, nothing smaller comes out: the engine's note instead of sizes.
    const QString again = _dir.filePath(QStringLiteral("again.pdf"));
    // The output of the first run becomes the input of the second. Setting an input suggests a new
    // output name, so the wanted name is set after it.
    screen.setInputFile(screen.outputFile());
    screen.setOutputFile(again);
    const tools::ToolResult second = runToEnd(screen);
    QVERIFY2(second.ok(), qPrintable(second.message));
    // A bytesAfter of 0 stands for "no file was written" here, although the run itself counts as a
    // success. The size line must then show the message and not a shrinking to nothing.
    QCOMPARE(second.bytesAfter, 0);
    QVERIFY(!QFile::exists(again));
    QCOMPARE(screen.sizeLine(), second.message);
    QVERIFY(!second.message.isEmpty());
}

void TestPdfToolForms::encryptRefusesEqualPasswordsBeforeRunning() {
    PDFEncryptScreen screen;
    screen.setInputFile(_plain);
    screen.openPassword()->setText(QStringLiteral("same"));
    screen.ownerPassword()->setText(QStringLiteral("same"));
    screen.runButton()->click();
    // No current job means the click was turned down by the form itself, before anything reached
    // the engine.
    QVERIFY(!screen.currentJob());
    QVERIFY(!screen.formError().isEmpty());
    QVERIFY(!QFile::exists(screen.outputFile()));
    // No opening password at all is refused too.
    screen.openPassword()->clear();
    screen.runButton()->click();
    QVERIFY(!screen.currentJob());
    QVERIFY(!screen.formError().isEmpty());

    QCheckBox* show = screen.findChild<QCheckBox*>(QStringLiteral("showPasswords"));
    QCOMPARE(screen.openPassword()->echoMode(), QLineEdit::Password);
    // One check box governs both password fields, so both are looked at after the single click.
    show->click();
    QCOMPARE(screen.openPassword()->echoMode(), QLineEdit::Normal);
    QCOMPARE(screen.ownerPassword()->echoMode(), QLineEdit::Normal);
}

void TestPdfToolForms::encryptWritesALockedFileWithItsPermissions() {
    PDFEncryptScreen screen;
    screen.setInputFile(_plain);
    screen.openPassword()->setText(QStringLiteral("开门"));  // an empty owner password: a random one is used
    screen.permission(QStringLiteral("allowPrint"))->setChecked(false);
    const tools::ToolResult result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY(screen.formError().isEmpty());
    QCOMPARE(result.written, QStringList{screen.outputFile()});
    QVERIFY(!Opened(screen.outputFile()).readable());
    // The password is passed as UTF-8 bytes, which checks that text typed in Chinese is encoded
    // that way when the file is locked.
    Opened out(screen.outputFile(), QStringLiteral("开门").toUtf8());
    QVERIFY(out.readable());
    QVERIFY(!out.mayPrint());
    QVERIFY(out.text(0).contains(QStringLiteral("Page 1")));
}

void TestPdfToolForms::decryptKeepsAWrongPasswordAndSaysSo() {
    PDFDecryptScreen screen;
    screen.setInputFile(_locked);
    screen.password()->setText(QStringLiteral("wrong"));
    tools::ToolResult result = runToEnd(screen);
    QCOMPARE(result.error, tools::ToolError::wrongPassword);
    // The message stands beside the password field as well as in the result, and the typed text is
    // kept so that it can be corrected. The second run must clear the error again.
    QCOMPARE(screen.passwordError(), result.message);
    QVERIFY(!result.message.isEmpty());
    QCOMPARE(screen.password()->text(), QStringLiteral("wrong"));
    QVERIFY(!QFile::exists(screen.outputFile()));

    screen.password()->setText(QStringLiteral("open"));
    result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY(screen.passwordError().isEmpty());
    Opened out(screen.outputFile());
    QVERIFY(!out.needsPassword);
    QVERIFY(out.readable());
    QVERIFY(out.mayPrint());
}

void TestPdfToolForms::watermarkIsTextInTheFileAndOnThePreview() {
    PDFWatermarkScreen screen;
    screen.resize(1200, 800);
    screen.show();
    screen.setInputFile(_plain);
    screen.textField()->setText(QStringLiteral("DRAFT"));
    // Pages are counted from 1 in this field but from 0 in text() below, so "2" here is the page
    // checked as out.text(1).
    screen.findChild<QLineEdit*>(QStringLiteral("markPages"))->setText(QStringLiteral("2"));
    screen.findChild<QPushButton*>(QStringLiteral("swatch"))->click();
    QTRY_VERIFY(screen.preview()->hasPage());
    // One mark in the page's middle; a grid of them when tiled.
    QCOMPARE(screen.preview()->centres(), (QList<QPointF>{QPointF(306, 396)}));
    screen.findChild<QRadioButton*>(QStringLiteral("positionTile"))->click();
    QCOMPARE(screen.mark().position, tools::Watermark::Position::tile);
    QVERIFY(screen.preview()->centres().size() > 4);
    screen.findChild<QRadioButton*>(QStringLiteral("positionTopLeft"))->click();
    const QPointF corner = screen.preview()->centres().value(0);
    // The y runs downwards in the preview, so the upper left corner means that both values are
    // smaller than the middle's.
    QVERIFY(corner.x() < 306 && corner.y() < 396);

    const tools::ToolResult result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    Opened out(screen.outputFile());
    QVERIFY(out.readable());
    // The first page has to stay without the word, which shows that the page field was obeyed and
    // the mark did not go on the whole file.
    QVERIFY(!out.text(0).contains(QStringLiteral("DRAFT")));
    QVERIFY(out.text(1).contains(QStringLiteral("DRAFT")));

    // An empty text is refused before running.
    screen.textField()->clear();
    screen.setOutputFile(_dir.filePath(QStringLiteral("empty-mark.pdf")));
    screen.runButton()->click();
    QVERIFY(!screen.currentJob());
    QVERIFY(!screen.formError().isEmpty());
}

void TestPdfToolForms::aLockedInputAsksForItsPasswordAgainUntilRight() {
    PDFCompressScreen screen;
    screen.setInputFile(_locked);
    // The dialog is answered wrongly once, then rightly.
    QStringList prompts;
    // The number counts prompts, not runs: the first prompt gets "wrong" and later ones get
    // "open".
    PasswordTyper typer(&prompts, [](int n) { return n == 1 ? QStringLiteral("wrong") : QStringLiteral("open"); });
    QSignalSpy finished(&screen, &PDFSingleToolScreen::finished);
    screen.runButton()->click();
    // One click leads to three runs: without a password, with the wrong one and with the right
    // one. They bring two prompts, since the first run is made before anything is asked.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 20000);
    QCOMPARE(finished[0].first().value<tools::ToolResult>().error, tools::ToolError::passwordRequired);
    QCOMPARE(finished[1].first().value<tools::ToolResult>().error, tools::ToolError::wrongPassword);
    QVERIFY(finished[2].first().value<tools::ToolResult>().ok());
    QCOMPARE(prompts.size(), 2);
    QVERIFY(prompts[0].contains(QStringLiteral("locked.pdf")));
    QVERIFY(prompts[1] != prompts[0]);  // says the first one was wrong
}

void TestPdfToolForms::aLockedWatermarkInputAsksOnceForThePreviewAndTheJob() {
    PDFWatermarkScreen screen;
    screen.resize(1200, 800);
    screen.show();
    QStringList prompts;
    PasswordTyper typer(&prompts, [](int) { return QStringLiteral("open"); });
    screen.setInputFile(_locked);
    screen.textField()->setText(QStringLiteral("DRAFT"));
    QTRY_VERIFY_WITH_TIMEOUT(screen.preview()->hasPage(), 10000);
    // The preview needs the password first and asks for it. The count is checked again after the
    // job, which must reuse that answer and not ask a second time.
    QCOMPARE(prompts.size(), 1);
    QVERIFY(prompts[0].contains(QStringLiteral("locked.pdf")));
    const tools::ToolResult result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(prompts.size(), 1);
    // The engine keeps the input's lock on the marked copy.
    QVERIFY(!Opened(screen.outputFile()).readable());
    QVERIFY(Opened(screen.outputFile(), "open").readable());
}

void TestPdfToolForms::convertWritesTheChosenFormat() {
    PDFConvertScreen screen;
    screen.setInputFile(_plain);
    QCOMPARE(screen.format(), tools::ConvertFormat::docx);
    QCOMPARE(screen.outputFile(), _dir.filePath(QStringLiteral("plain.docx")));
    // The output's name follows the format.
    screen.findChild<QRadioButton*>(QStringLiteral("formatMarkdown"))->click();
    QCOMPARE(screen.outputFile(), _dir.filePath(QStringLiteral("plain.md")));
    tools::ToolResult result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QFile markdown(screen.outputFile());
    QVERIFY(markdown.open(QIODevice::ReadOnly));
    QVERIFY(markdown.readAll().contains("Page 3: the quick brown fox"));

    // Pictures: one page at 36 dpi.
    screen.findChild<QRadioButton*>(QStringLiteral("formatPng"))->click();
    QVERIFY(screen.dpiField()->isEnabled());
    // The %d in the name gives way to the page number, so choosing page 2 writes plain-2.png.
    QCOMPARE(screen.outputFile(), _dir.filePath(QStringLiteral("plain-%d.png")));
    screen.dpiField()->setValue(36);
    screen.pagesField()->setText(QStringLiteral("2"));
    result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.written, QStringList{_dir.filePath(QStringLiteral("plain-2.png"))});
    // At 36 dpi a point is half a pixel, so a page of 612 by 792 points becomes a picture of 306
    // by 396.
    QCOMPARE(QImage(result.written.first()).size(), QSize(306, 396));

    // An output whose extension names another format is refused before running.
    screen.setOutputFile(_dir.filePath(QStringLiteral("plain.txt")));
    // PNG is still the chosen format while the name now ends in .txt. The form's message has to
    // name the extension it expects.
    screen.runButton()->click();
    QVERIFY(!screen.currentJob());
    QVERIFY(screen.formError().contains(QStringLiteral(".png")));
}

void TestPdfToolForms::ocrRecognisesWithTheChosenLanguages() {
    // Without the English data there is nothing to recognise with, so the test is skipped and not
    // failed. The Chinese data is optional and looked up by pointer further down.
    if (!tools::ocrLanguages().contains(QStringLiteral("eng"))) QSKIP("Tesseract's English data is not installed");
    PDFOcrScreen screen;
    screen.setInputFile(_plain);
    QCOMPARE(screen.language(QStringLiteral("eng"))->isChecked(), true);
    if (screen.language(QStringLiteral("chi_sim"))) QCOMPARE(screen.languages(), QStringLiteral("chi_sim+eng"));
    // Nothing ticked: refused before running.
    for (const QString& code : tools::ocrLanguages())
        if (QCheckBox* box = screen.language(code)) box->setChecked(false);
    screen.runButton()->click();
    QVERIFY(!screen.currentJob());
    QVERIFY(!screen.formError().isEmpty());

    // The pages hold text already: recognised only when forced, and the panel says why nothing
    // was written.
    screen.language(QStringLiteral("eng"))->setChecked(true);
    QCOMPARE(screen.languages(), QStringLiteral("eng"));
    // Counted from 1: this is the third and last page, read back below as text(2).
    screen.pagesField()->setText(QStringLiteral("3"));
    tools::ToolResult result = runToEnd(screen);
    // A success that wrote nothing: the page already had text, so there was no file to make.
    QVERIFY2(result.ok() && result.written.isEmpty(), qPrintable(result.message));
    QVERIFY(!QFile::exists(screen.outputFile()));
    QCOMPARE(screen.jobPanel()->statusText(), result.message);
    screen.forceField()->setChecked(true);
    result = runToEnd(screen);
    QVERIFY2(result.ok(), qPrintable(result.message));
    // The word stands once in the page's own text and once in the recognised layer laid over it,
    // so two finds show that forcing added a layer and kept the original.
    QCOMPARE(Opened(screen.outputFile()).text(2).count(QStringLiteral("quick")), 2);
}

void TestPdfToolForms::imagesBecomeOnePdf() {
    QStringList images;
    // One picture wider than tall and one taller than wide, so that both page directions come up.
    for (const QSize& size : {QSize(300, 200), QSize(100, 200)}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        images << _dir.filePath(QStringLiteral("picture-%1.png").arg(size.width()));
        QVERIFY(image.save(images.last()));
    }
    PDFImagesScreen screen;
    QVERIFY(!screen.runButton()->isEnabled());
    screen.addImages(images);
    QCOMPARE(screen.images(), images);
    // The output is named after the first picture added and placed beside it.
    QCOMPARE(screen.outputFile(), _dir.filePath(QStringLiteral("picture-300.pdf")));
    screen.setPageSize(tools::ImagePageSize::a4);
    QSignalSpy finished(&screen, &PDFImagesScreen::finished);
    screen.runButton()->click();
    QVERIFY(finished.wait(10000));
    const auto result = finished.first().first().value<tools::ToolResult>();
    QVERIFY2(result.ok(), qPrintable(result.message));
    Opened out(screen.outputFile());
    QVERIFY(out.readable());
    QCOMPARE(out.pageCount(), 2);
    // The wide picture lies across its page, the tall one stands.
    const fz_rect first = pdf_to_rect(out.ctx, pdf_dict_get(out.ctx, pdf_lookup_page_obj(out.ctx, out.doc, 0), PDF_NAME(MediaBox)));
    const fz_rect second = pdf_to_rect(out.ctx, pdf_dict_get(out.ctx, pdf_lookup_page_obj(out.ctx, out.doc, 1), PDF_NAME(MediaBox)));
    // Both boxes start at 0, so x1 is the width and y1 the height. The same A4 size must come out
    // lying for the first picture and standing for the second.
    QVERIFY(first.x1 > first.y1);
    QVERIFY(second.x1 < second.y1);
}

void TestPdfToolForms::cancelLeavesNoFile_data() { addForms(); }

void TestPdfToolForms::cancelLeavesNoFile() {
    QFETCH(Build, build);
    std::unique_ptr<PDFSingleToolScreen> screen(build());
    screen->setInputFile(_large);
    fillIn(screen.get());
    // Taken after the input is set and right before the run, so that files left by earlier tests
    // are in both listings and don't count as leftovers.
    const QStringList before = QDir(_dir.path()).entryList(QDir::Files | QDir::Hidden);
    QSignalSpy finished(screen.get(), &PDFSingleToolScreen::finished);
    screen->runButton()->click();
    QVERIFY(screen->currentJob());
    QVERIFY(!screen->runButton()->isEnabled());
    QPushButton* cancel = screen->jobPanel()->findChild<QPushButton*>(QStringLiteral("jobCancel"));
    QVERIFY(cancel && cancel->isEnabled());
    // Pressed before the event loop runs again, so the job can't yet have reported an end. It then
    // has 5 seconds to stop, far less than a hang would need.
    cancel->click();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().value<tools::ToolResult>().error, tools::ToolError::cancelled);
    QVERIFY(!QFile::exists(screen->outputFile()));
    QCOMPARE(QDir(_dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    // The form must be ready for another try once the cancelled job has been reported.
    QVERIFY(screen->runButton()->isEnabled());
}

void TestPdfToolForms::formsFollowLanguageAndTheme_data() { addForms(); }

void TestPdfToolForms::formsFollowLanguageAndTheme() {
    QFETCH(Build, build);
    test::RestoreLook restore;
    std::unique_ptr<PDFSingleToolScreen> screen(build());
    screen->resize(1200, 800);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    screen->setInputFile(_plain);
    // The page is drawn in the background. Waiting for it keeps a late arrival from changing the
    // picture that is measured below.
    if (auto* mark = qobject_cast<PDFWatermarkScreen*>(screen.get())) QTRY_VERIFY(mark->preview()->hasPage());
    // Dark: the form's own surfaces, little of it light.
    applyTheme(AppTheme::darkTheme());
    QCoreApplication::processEvents();
    QImage shot = screen->grab().toImage();
    // With PAGORA_SHOTS set to a folder, the picture of the form is kept there under the name of
    // its row, such as "ocr.png", for looking at by eye.
    if (!qEnvironmentVariableIsEmpty("PAGORA_SHOTS"))
        shot.save(qEnvironmentVariable("PAGORA_SHOTS") + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    if (auto* mark = qobject_cast<PDFWatermarkScreen*>(screen.get())) {
        QPainter blank(&shot);  // the page of the preview stays white
        // The preview's area is painted black in the picture, otherwise its white page would count
        // as light surface and fail a form that is properly dark.
        blank.fillRect(QRect(mark->preview()->mapTo(screen.get(), QPoint()), mark->preview()->size()), Qt::black);
    }
    // Every third pixel across and down is looked at. A grab of 1200 by 800 pixels gives 400 * 267
    // = 106800 samples, of which fewer than 5340, one in twenty, may be lighter than 215.
    qint64 bright = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3, ++all) bright += QColor(shot.pixel(x, y)).lightness() > 215;
    QVERIFY2(bright < all / 20, qPrintable(QString::number(100.0 * bright / all) + QStringLiteral("% light")));

    // Switched while the form is open and filled in, so labels already on show must be translated
    // as well as new ones.
    applyInterfaceLanguage(InterfaceLanguage::english);
    QCoreApplication::processEvents();
    const QStringList chinese = test::chineseTexts(screen.get());
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QStringLiteral(" | "))));
    // The input is set again so that the suggested output name is built anew, this time in
    // English.
    screen->setInputFile(_plain);
    // The output's name is in the interface language too.
    QVERIFY2(!test::hasChinese(screen->outputFile()), qPrintable(screen->outputFile()));
}

QTEST_MAIN(TestPdfToolForms)
#include "test_pdf_tool_forms.moc"
