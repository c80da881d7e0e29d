// The split reading area: the header and the second area by file type, the second PDF view, and
// the Markdown viewer's rendering, images and links.

#include "interface_texts.h"
#include "domain/models/book/book.h"
#include "support/fake_service.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "ui/viewer/widgets/split/markdown_render.h"
#include "ui/viewer/widgets/split/markdown_viewer.h"
#include "ui/viewer/widgets/split/split_viewer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

using namespace pagora;

// The cases share one temporary folder, filled once by initTestCase; a few add files of their own
// to it. The file picker and the opener of web links are static members of the viewers, so they
// outlast a case: a case that replaces one puts an empty function back at its end, because its
// lambda refers to the case's own locals.
class TestSplitView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theSecondAreaFollowsTheChosenFile_data();
    void theSecondAreaFollowsTheChosenFile();
    void closingAndReopeningKeepsTheSecondDocument();
    void pagesThatFitTheWidthKeepFittingIt();
    void theSecondPdfIsOnlyLookedAt();
    void renderingStylesAndSafety();
    void imagesFromFiles();
    void webImages();
    void links();
    void webLinksAskFirst();
    void anUnreadableFileShowsTheError();
    void aLargeFileOpens();
    void inEnglishAndInTheDark();

private:
    // Makes the folders on the way, so a nested path can be written straight off. The file is
    // closed as it leaves scope, so a viewer made on the caller's next line finds all the bytes.
    // QVERIFY returns from this helper alone: after a failed open the calling case goes on,
    // already marked as failed.
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The height is fixed at 10, and the cases tell one image from another by its width: 8 for the
    // local ones, 12 for the one from the web, 2000 for the one that is too wide.
    static QByteArray png(int width) {
        QImage image(width, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Searches the whole window, since the notice need not be a child of the widget passed in.
    // With no notice there the result is an empty string, so a comparison fails instead of
    // crashing.
    static QString noticeText(QWidget* anywhere) {
        auto* notice = anywhere->window()->findChild<QLabel*>(QStringLiteral("notice"));
        return notice ? notice->text() : QString();
    }
    // A new object at each call, always with the same id and the same file: a lastReadPage set in
    // one case is not carried over in the object another case gets.
    BookPtr book() {
        return std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"),
                                      QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf"), QString());
    }

    QTemporaryDir dir;
};

void TestSplitView::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);  // the reader tab saves the shelf when it closes
    // guide.md and docs/sub/child.md link to each other and show the same pic.png, one as
    // img/pic.png and the other as ../img/pic.png. That lets links() tell which folder a path was
    // resolved from.
    write(QStringLiteral("docs/guide.md"), "# Guide\n\n[a](./img/a.png) [o](../other.md) [m](./missing.md) "
                                           "[w](https://example.org/x) [bare](other.md)\n\n![p](img/pic.png)\n");
    write(QStringLiteral("docs/img/a.png"), png(8));
    write(QStringLiteral("docs/img/pic.png"), png(8));
    write(QStringLiteral("other.md"), "# Other\n");
    write(QStringLiteral("docs/sub/child.md"), "# Child\n\n[up](../guide.md)\n\n![pic](../img/pic.png)\n");
    write(QStringLiteral("notes.MD"), "# Notes\n");
    write(QStringLiteral("data.txt"), "text");
}

// "shown" is either the object name of the second area, when a viewer fills it, or the text of a
// label inside it, when it only carries a message. The case accepts either, so the rows need no
// extra column to say which is meant.
void TestSplitView::theSecondAreaFollowsTheChosenFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("header");
    QTest::newRow("nothing chosen") << QString() << QStringLiteral("请选择要在此区域显示的文档") << QStringLiteral("选择第二个文档");
    // The upper-case ending is the point of this row: notes.MD must reach the Markdown viewer just
    // as .md does.
    QTest::newRow("Markdown, whatever the case") << QStringLiteral("notes.MD") << QStringLiteral("markdownViewer") << QStringLiteral("更换文档");
    // The leading "../" is only a mark: the case replaces the whole value with the sample in the
    // PDF folder, and does not look beside the temporary one.
    QTest::newRow("PDF") << QStringLiteral("../sample.pdf") << QStringLiteral("secondaryPdfViewer") << QStringLiteral("更换文档");
    QTest::newRow("another type") << QStringLiteral("data.txt") << QStringLiteral("不支持的文件类型: .txt") << QStringLiteral("更换文档");
}

void TestSplitView::theSecondAreaFollowsTheChosenFile() {
    QFETCH(QString, file);
    QFETCH(QString, shown);
    QFETCH(QString, header);
    // Declared before the split, so it is destroyed after it: the views hold pointers to the
    // reader and to its controllers until they are gone.
    ReaderViewModel reader(book());
    PageViewOptions options;
    options.path = reader.currentBook->path;
    auto* main = new CustomPdfViewer(options, &reader.viewerController);
    SplitPdfViewer split(&reader, main);
    split.resize(800, 500);
    split.show();
    const QString path = file.startsWith(QLatin1String("../")) ? QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf")
                                                               : dir.filePath(file);
    SplitPdfViewer::chooseFile = [&](QWidget*) { return path; };
    if (!file.isEmpty()) {
        // Cancelling the dialog changes nothing.
        SplitPdfViewer::chooseFile = [](QWidget*) { return QString(); };
        // Called directly with a picker that returns an empty path, the value that stands for a
        // cancelled dialog. The same choice is then made through the real button, with the picker
        // giving the file.
        split._selectSecondDocument();
        QVERIFY(!reader.secondDocumentPath());
        SplitPdfViewer::chooseFile = [&](QWidget*) { return path; };
        QTest::mouseClick(split.findChild<QToolButton*>(QStringLiteral("chooseSecondDocument")), Qt::LeftButton);
        QCOMPARE(reader.secondDocumentPath(), path);
        QCOMPARE(split.findChild<QLabel*>(QStringLiteral("secondDocumentName"))->toolTip(), path);
    }
    QCOMPARE(split.findChild<QToolButton*>(QStringLiteral("chooseSecondDocument"))->text(), header);
    QWidget* area = split.secondArea();
    // For data.txt no viewer name matches, so the label "不支持的文件类型: .txt" has to be found; for
    // notes.MD the object name is enough. The name of the area is printed when both fail.
    const bool named = area->objectName() == shown;
    bool said = false;
    for (const QLabel* label : area->findChildren<QLabel*>()) said = said || label->text() == shown;
    QVERIFY2(named || said, qPrintable(area->objectName()));
    // Both halves at the start.
    const QList<int> sizes = split.splitter()->sizes();
    // One pixel of difference is allowed because an odd width cannot be halved: 795 pixels become
    // 397 and 398.
    QVERIFY(qAbs(sizes[0] - sizes[1]) <= 1);
    // The lambda refers to path, which ends with this row, so it must not stay behind in the
    // static member.
    SplitPdfViewer::chooseFile = {};
}

// Fitting the width has to be a state that lasts through later changes of size, not a zoom worked
// out once. The case narrows the view twice and expects a new fit each time, then sets a zoom by
// hand and expects the next change of size to leave it alone.
void TestSplitView::pagesThatFitTheWidthKeepFittingIt() {
    ReaderScreen screen(book());
    screen.resize(1000, 700);
    screen.show();
    CustomPdfViewer* viewer = screen.inner()->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    viewer->goToPage(2, false);
    viewer->fitWidth();
    // The zoom times the document's width must equal the width of the viewport, to within a pixel
    // of rounding: a document 600 wide in a viewport of 900 needs a zoom of 1.5.
    const auto fits = [&] { return std::abs(viewer->zoom() * viewer->documentWidth() - viewer->viewport()->width()) <= 1.0; };
    QVERIFY(fits());
    // The split opens, then its divider moves: the pages still fill their narrower width.
    screen.reader().toggleSplitViewMode();
    // The narrower width is awaited first. Without this, fits() could still be true of the old
    // width, before the split has been laid out, and would prove nothing.
    QTRY_VERIFY(viewer->viewport()->width() < 700);
    QTRY_VERIFY(fits());
    QCOMPARE(viewer->currentPageNumber(), 2);
    QSplitter* splitter = screen.inner()->split()->splitter();
    // QSplitter takes these numbers as proportions when they do not add up to its width. One third
    // of at most 1000 is about 333, under the 400 awaited next; the equal halves further down
    // bring it back above 400.
    splitter->setSizes({300, 600});
    QTRY_VERIFY(viewer->viewport()->width() < 400);
    QTRY_VERIFY(fits());
    // Any other zoom stays as it was.
    viewer->setZoomKeepingTop(1.5);
    splitter->setSizes({450, 450});
    QTRY_VERIFY(viewer->viewport()->width() > 400);
    QCOMPARE(viewer->zoom(), 1.5);
}

// The path of the second document is kept by the reader's view model, not by the split, which is
// gone once closed. Reopening therefore gives a Markdown viewer for the same file. The main view
// is moved in and out of the splitter and never made anew, which is how it keeps its page.
void TestSplitView::closingAndReopeningKeepsTheSecondDocument() {
    ReaderScreen screen(book());
    screen.resize(1000, 700);
    screen.show();
    ReaderScreeninner* inner = screen.inner();
    CustomPdfViewer* viewer = inner->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    viewer->goToPage(2, false);
    QTRY_COMPARE(viewer->currentPageNumber(), 2);

    screen.reader().toggleSplitViewMode();
    // A plain check, not a waiting one: the split must exist by the time the toggle returns. The
    // same holds below for its removal, when split() has to be null as soon as the click has been
    // handled.
    QVERIFY(inner->split());
    QCOMPARE(inner->split()->splitter()->widget(0), viewer);  // the same view, overlays and all
    screen.reader().setSecondDocument(dir.filePath(QStringLiteral("notes.MD")));
    QVERIFY(qobject_cast<MarkdownViewer*>(inner->split()->secondArea()));

    QTest::mouseClick(inner->split()->findChild<QToolButton*>(QStringLiteral("closeSplit")), Qt::LeftButton);
    QVERIFY(!screen.reader().isSplitViewMode());
    QVERIFY(!inner->split());
    // Out of the splitter, the view must be back in its former place, one container below the
    // inner screen.
    QCOMPARE(viewer->parentWidget()->parentWidget(), inner);
    QVERIFY(viewer->isVisible());
    QTRY_COMPARE(viewer->currentPageNumber(), 2);

    screen.reader().toggleSplitViewMode();
    // Asked for again, since the area seen before belonged to the split that was closed.
    auto* markdown = qobject_cast<MarkdownViewer*>(inner->split()->secondArea());
    QVERIFY(markdown);
    QCOMPARE(markdown->path(), dir.filePath(QStringLiteral("notes.MD")));
}

void TestSplitView::theSecondPdfIsOnlyLookedAt() {
    ReaderViewModel reader(book());
    // Set to something other than 1, so that a second view opening at the book's page would show 3
    // and be caught, and so that any page it reported would overwrite a value that can be checked.
    reader.currentBook->lastReadPage = 3;
    CustomPdfViewer second(SplitPdfViewer::besideOptions(QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf")),
                           &reader.secondViewerController);
    second.resize(600, 500);
    second.show();
    second.openDocument();
    QTRY_VERIFY_WITH_TIMEOUT(reader.secondViewerController.isReady(), 20000);
    QCOMPARE(second.currentPageNumber(), 1);  // page 1, not the book's page
    QVERIFY(!second.layout().pages.isEmpty());
    // A drag over the text pans: nothing is selected, nothing reported to the book.
    const QPoint from = (second.pageRectInView(1).topLeft() + QPointF(80, 100) * second.zoom()).toPoint();
    QTest::mousePress(second.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(second.viewport(), from + QPoint(120, 0));
    QTest::mouseRelease(second.viewport(), Qt::LeftButton, {}, from + QPoint(120, 0));
    QVERIFY(second.selection().isEmpty());
    QCOMPARE(reader.currentBook->lastReadPage, 3);
    // The second view works through a controller of its own; the main one has loaded nothing and
    // must still say so.
    QVERIFY(!reader.viewerController.isReady());
}

void TestSplitView::renderingStylesAndSafety() {
    const QString html = renderMarkdown("# One\n## Two\n### Three\n\n`code` <b>raw</b> <script>x()</script>\n\n"
                                        "> quoted\n\n| h |\n|---|\n| c |\n\n---\n",
                                        dir.path());
    // The pattern takes in the heading's text, which ties 24px to the first level; the two checks
    // after it only look for their sizes.
    QVERIFY(html.contains(QStringLiteral("font-size:24px; font-weight:bold\">One")));
    QVERIFY(html.contains(QStringLiteral("font-size:20px")));
    QVERIFY(html.contains(QStringLiteral("font-size:18px")));
    // This is the fill of the light look, so the case needs the light theme to be in force when it
    // runs.
    QVERIFY(html.contains(QStringLiteral("background-color:#F0F0F0\">code")));
    // Raw HTML is text, never markup.
    QVERIFY(html.contains(QStringLiteral("&lt;script&gt;x()&lt;/script&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<script")));
    QVERIFY(!html.contains(QStringLiteral("<b>raw")));
    QVERIFY(html.contains(QStringLiteral("<th")));
    // Loading the HTML into a document turns the escapes back into characters, which shows that
    // the reader sees the tag itself, spelled out on the page.
    QTextDocument document;
    document.setHtml(html);
    QVERIFY(document.toPlainText().contains(QStringLiteral("<b>raw</b>")));
    QVERIFY(document.toPlainText().contains(QStringLiteral("quoted")));
}

// One text with five images, each ending differently: found from the folder, missing, present but
// not an image, given by an absolute path, and wider than the page allows.
void TestSplitView::imagesFromFiles() {
    // The file exists, so it gets past the check for a missing image and fails only when it is
    // decoded; that is why its message differs from the one for none.png.
    write(QStringLiteral("docs/img/broken.png"), "not an image");
    write(QStringLiteral("docs/img/wide.png"), png(2000));
    const QString folder = dir.filePath(QStringLiteral("docs"));
    const QString absolute = dir.filePath(QStringLiteral("docs/img/a.png"));
    const QString html = renderMarkdown(("![a](img/pic.png) ![b](img/none.png) ![c](img/broken.png) ![d](" + absolute +
                                         ") ![e](img/wide.png)")
                                            .toUtf8(),
                                        folder);
    QVERIFY(html.contains(QUrl::fromLocalFile(dir.filePath(QStringLiteral("docs/img/pic.png"))).toString()));
    QVERIFY(html.contains(QStringLiteral("图片不存在: img/none.png")));
    QVERIFY(html.contains(QStringLiteral("图片加载失败")));
    QVERIFY(html.contains(QUrl::fromLocalFile(absolute).toString()));
    // Only the image of 2000 pixels is meant here: it is narrowed by a width attribute equal to
    // maxImageWidth, while its file stays as it is.
    QVERIFY(html.contains(QStringLiteral("width=\"%1\"").arg(maxImageWidth)));
}

void TestSplitView::webImages() {
    // Declared before the viewer, so it is still there to answer for as long as the viewer can
    // ask. Its address is known only at run time, which is why web.md is put together here and not
    // in initTestCase.
    test::FakeService web;
    web.answer(QStringLiteral("/ok.png"), "image/png", png(12));
    web.answer(QStringLiteral("/gone.png"), "text/plain", "no", 404);
    write(QStringLiteral("web.md"), ("![ok](" + web.base() + "/ok.png)\n\n![gone](" + web.base() + "/gone.png)\n").toUtf8());
    MarkdownViewer viewer(dir.filePath(QStringLiteral("web.md")));
    viewer.resize(500, 400);
    viewer.show();
    // The page shows at once; the failed image becomes its text, the other arrives.
    const QString gone = QStringLiteral("无法加载图片: %1/gone.png").arg(web.base());
    const auto shown = [&] {
        const QImage image = qvariant_cast<QImage>(
            viewer.browser()->document()->resource(QTextDocument::ImageResource, QUrl(web.base() + "/ok.png")));
        return image.width() == 12;  // the image itself, not the empty stand-in of one pixel
    };
    QTRY_VERIFY(viewer.browser()->toPlainText().contains(gone));
    QTRY_VERIFY(shown());
    // Laid out again, the page keeps both: the image that came and the mark of the one that did not.
    const qsizetype asked = web.requests.size();
    // Set up before the click, and later only checked for being non-empty. QSignalSpy::wait()
    // would miss a signal sent during the click and wait for another that never comes.
    QSignalSpy rendered(&viewer, &MarkdownViewer::rendered);
    QTest::mouseClick(viewer.findChild<QToolButton*>(QStringLiteral("refreshButton")), Qt::LeftButton);
    QTRY_VERIFY(!rendered.isEmpty());  // a small page may be rendered while the click is still being handled
    QVERIFY(shown());
    QVERIFY(viewer.browser()->toPlainText().contains(gone));
    QCOMPARE(web.requests.size(), asked);  // nothing asked of the web again
}

// Walks through the answers a link can get: refused for its type, missing, ignored, followed.
// After that it checks the trail the back button goes along. path() is the file the viewer was
// made for, and shownPath() the one now on the page.
void TestSplitView::links() {
    MarkdownViewer viewer(dir.filePath(QStringLiteral("docs/guide.md")));
    viewer.resize(500, 400);
    viewer.show();
    QTRY_VERIFY(!viewer.isLoading());
    QVERIFY(viewer.content().startsWith(QStringLiteral("# Guide")));

    viewer._handleLinkTap(QStringLiteral("./img/a.png"));
    QCOMPARE(noticeText(&viewer), QStringLiteral("不支持的文件类型: .png"));
    viewer._handleLinkTap(QStringLiteral("./missing.md"));
    // The notice names the resolved path, with "./" gone and the folder of guide.md in front.
    QCOMPARE(noticeText(&viewer), QStringLiteral("文件不存在: %1").arg(dir.filePath(QStringLiteral("docs/missing.md"))));
    viewer._handleLinkTap(QStringLiteral("other.md"));  // a bare name: nothing
    // docs/other.md does not exist, so following the bare name would have changed the notice to
    // name that file. The old text still standing is the proof that the link was ignored.
    QCOMPARE(noticeText(&viewer), QStringLiteral("文件不存在: %1").arg(dir.filePath(QStringLiteral("docs/missing.md"))));

    viewer._handleLinkTap(QStringLiteral("../other.md"));
    QTRY_COMPARE(viewer.content(), QStringLiteral("# Other\n"));
    QTRY_VERIFY(viewer.browser()->toPlainText().startsWith(QStringLiteral("Other")));
    QCOMPARE(viewer.path(), dir.filePath(QStringLiteral("docs/guide.md")));  // the viewer's own file stays

    // Refresh reads the viewer's own file again.
    QTest::mouseClick(viewer.findChild<QToolButton*>(QStringLiteral("refreshButton")), Qt::LeftButton);
    QTRY_VERIFY(viewer.content().startsWith(QStringLiteral("# Guide")));

    // A link clicked in the page takes the same way.
    QTRY_VERIFY(!viewer.isLoading());
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("./img/a.png")));
    QCOMPARE(noticeText(&viewer), QStringLiteral("不支持的文件类型: .png"));

    // In a file reached by a link, links and images are found from that file's folder; back
    // returns to the file before.
    QToolButton* back = viewer.findChild<QToolButton*>(QStringLiteral("backButton"));
    // other.md was reached by a link earlier, but refreshing went back to the viewer's own file
    // and left nothing to go back to.
    QVERIFY(!back->isEnabled());
    viewer._handleLinkTap(QStringLiteral("./sub/child.md"));
    QTRY_COMPARE(viewer.shownPath(), dir.filePath(QStringLiteral("docs/sub/child.md")));
    QTRY_VERIFY(!viewer.isLoading());
    QVERIFY(back->isEnabled());
    const QImage pic = qvariant_cast<QImage>(viewer.browser()->document()->resource(
        QTextDocument::ImageResource, QUrl::fromLocalFile(dir.filePath(QStringLiteral("docs/img/pic.png")))));
    QCOMPARE(pic.width(), 8);  // "../img/pic.png" from docs/sub
    // Coming to guide.md by a link adds a step although it is the viewer's own file: the trail is
    // guide, child, guide. The first click on back gives child, the second guide, and then the
    // button is off.
    viewer._handleLinkTap(QStringLiteral("../guide.md"));
    QTRY_VERIFY(viewer.content().startsWith(QStringLiteral("# Guide")));
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(viewer.shownPath(), dir.filePath(QStringLiteral("docs/sub/child.md")));
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(viewer.shownPath(), dir.filePath(QStringLiteral("docs/guide.md")));
    QVERIFY(!back->isEnabled());
}

void TestSplitView::webLinksAskFirst() {
    MarkdownViewer viewer(dir.filePath(QStringLiteral("docs/guide.md")));
    viewer.show();
    QTRY_VERIFY(!viewer.isLoading());
    QList<QUrl> opened;
    // Takes the place of the browser: it records each address and reports success, except for one
    // host, where it returns false to bring up the failure notice.
    MarkdownViewer::openExternal = [&](const QUrl& url) {
        opened << url;
        return url.host() != QLatin1String("unopenable.example");
    };
    // Clicks the button with the given text and waits until the prompt is gone; otherwise the next
    // link's search could find the old prompt. The checks in here return from the lambda only, not
    // from the case.
    const auto answer = [&](const QString& button) {
        QMessageBox* ask = nullptr;
        QTRY_VERIFY((ask = viewer.findChild<QMessageBox*>(QStringLiteral("externalLinkPrompt"))));
        QCOMPARE(ask->windowTitle(), QStringLiteral("打开外部链接"));
        for (QAbstractButton* choice : ask->buttons())
            if (choice->text() == button) choice->click();
        QTRY_VERIFY(!viewer.findChild<QMessageBox*>(QStringLiteral("externalLinkPrompt")));
    };
    viewer._handleLinkTap(QStringLiteral("https://example.org/x"));
    // The prompt can be looked up right after the call, so opening it must not block until the
    // user answers.
    QCOMPARE(viewer.findChild<QMessageBox*>(QStringLiteral("externalLinkPrompt"))->text(),
             QStringLiteral("是否在浏览器中打开链接?\nhttps://example.org/x"));
    answer(QStringLiteral("取消"));
    QVERIFY(opened.isEmpty());
    // The first seven characters are exactly "# Guide": refusing the link leaves the page as it
    // was.
    QCOMPARE(viewer.content().left(7), QStringLiteral("# Guide"));

    viewer._handleLinkTap(QStringLiteral("https://example.org/x"));
    answer(QStringLiteral("打开"));
    QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))}));

    viewer._handleLinkTap(QStringLiteral("https://unopenable.example/"));
    answer(QStringLiteral("打开"));
    QCOMPARE(noticeText(&viewer), QStringLiteral("无法打开URL: https://unopenable.example/"));
    MarkdownViewer::openExternal = {};
}

// absent.md is never written. The failure must end the loading, set the error and put the same
// text in the visible label.
void TestSplitView::anUnreadableFileShowsTheError() {
    MarkdownViewer viewer(dir.filePath(QStringLiteral("absent.md")));
    viewer.show();
    QTRY_VERIFY(viewer.hasError());
    QVERIFY(!viewer.isLoading());
    QVERIFY(viewer.errorMessage().has_value());
    auto* shown = viewer.findChild<QLabel*>(QStringLiteral("markdownError"));
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), *viewer.errorMessage());
}

void TestSplitView::aLargeFileOpens() {
    QByteArray big;
    // Each turn adds some 65 bytes, so reaching 1 MiB (1048576 bytes) takes about 16000 sections
    // of a heading and a paragraph, far more than the 1000 blocks asked for below.
    for (int i = 0; big.size() < (1 << 20); ++i)
        big += "## Section " + QByteArray::number(i) + "\n\nSome *text* with `code` and a [link](./x.md).\n\n";
    write(QStringLiteral("big.md"), big);
    MarkdownViewer viewer(dir.filePath(QStringLiteral("big.md")));
    viewer.resize(500, 400);
    viewer.show();
    QSignalSpy rendered(&viewer, &MarkdownViewer::rendered);
    // wait() counts only a signal that comes while it runs, so rendering a page of this size must
    // not be finished within show().
    QVERIFY(rendered.wait(30000));
    QVERIFY(viewer.browser()->document()->blockCount() > 1000);
    QTest::mouseClick(viewer.findChild<QToolButton*>(QStringLiteral("bottomButton")), Qt::LeftButton);
    QTRY_VERIFY(viewer.browser()->verticalScrollBar()->value() > 0);
}

// Both widgets are built and shown in Chinese and in the light look before anything changes, so
// the checks cover widgets that must update themselves, not ones created afterwards.
void TestSplitView::inEnglishAndInTheDark() {
    ReaderViewModel reader(book());
    PageViewOptions options;
    options.path = reader.currentBook->path;
    SplitPdfViewer split(&reader, new CustomPdfViewer(options, &reader.viewerController));
    split.resize(800, 500);
    split.show();
    write(QStringLiteral("look.md"), "`code` ![gone](img/none.png)\n");
    MarkdownViewer viewer(dir.filePath(QStringLiteral("look.md")));
    viewer.show();
    QTRY_VERIFY(!viewer.isLoading());
    QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("图片不存在")));

    // A local object, so its destructor runs even when a failed check returns from the case early.
    test::RestoreLook restore;
    applyInterfaceLanguage(InterfaceLanguage::english);
    applyTheme(AppTheme::darkTheme());
    QCOMPARE(split.findChild<QToolButton*>(QStringLiteral("chooseSecondDocument"))->text(), QStringLiteral("Choose a second document"));
    QStringList said;
    for (const QLabel* label : split.secondArea()->findChildren<QLabel*>()) said << label->text();
    QVERIFY2(said.contains(QStringLiteral("Choose a document to show here")), qPrintable(said.join(QLatin1Char('|'))));
    const QImage area = split.secondArea()->grab().toImage();
    // A point near the corner, away from the message, shows the background alone. qGray runs from
    // 0 for black to 255 for white.
    QVERIFY(qGray(area.pixel(4, 4)) < 60);
    // The page is rendered again, its code on a dark fill and its notes in English.
    QVERIFY(MarkdownColours::current().codeFill.lightness() < 60);
    // Awaited, because the change of theme makes the page render anew. The fill is taken from the
    // current colours, so the check holds if the dark shade is altered.
    QTRY_VERIFY(viewer.browser()->toHtml().contains(QStringLiteral("background-color:%1").arg(MarkdownColours::current().codeFill.name())));
    QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Image not found: img/none.png")));
}

// The class is declared in this source file and not in a header, so the code moc generates for it
// has to be included here; without it the class would not link.
QTEST_MAIN(TestSplitView)
#include "test_split_view.moc"
