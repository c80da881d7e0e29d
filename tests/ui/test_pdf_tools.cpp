// The PDF tools catalog and its two forms.

#include "app/my_app.h"
#include "interface_texts.h"
#include "platform/pdf/pdf_document.h"
#include "support/pdf_builder.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/pdftools/page_editor_screen.h"
#include "ui/pdftools/pdf_extract_screen.h"
#include "ui/pdftools/pdf_single_tool_screen.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "ui/pdftools/pdf_merge_screen.h"
#include "ui/pdftools/pdf_tools_screen.h"
#include "ui/pdftools/tool_job.h"

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace pagora;
namespace tools = pagora::pdf::tools;

namespace {

// A PDF of `pages` pages ("Page N: ...") in `dir`.
QString makePdf(const QTemporaryDir& dir, const QString& name, int pages) {
    // The file lives inside `dir`, so it is gone once that QTemporaryDir is destroyed. A caller
    // must keep `dir` alive for as long as a form still reads the path.
    const QString path = dir.filePath(name);
    test::writeFile(path, test::manyPages(pages));
    return path;
}

// The first words of each page of the PDF at `path` ("Page 2"), as the reader reads them.
QStringList pageHeads(const QString& path) {
    // A failed open yields the single entry "unreadable", so a comparison with the expected heads
    // fails with a telling value instead of dereferencing a null document.
    pdf::PdfDocument::OpenResult opened = pdf::PdfDocument::openBlocking(path);
    if (!opened.document) return {QStringLiteral("unreadable")};
    QStringList heads;
    // Page numbers start at 1, so the loop runs up to and including pageCount().
    for (int page = 1; page <= opened.document->pageCount(); ++page) {
        QFuture<std::shared_ptr<const pdf::PageText>> text = opened.document->pageText(page);
        text.waitForFinished();
        // Keeps what stands before the first colon: "Page 2: text" becomes "Page 2". A page
        // without text adds an empty string, which keeps entry i matched to page i + 1.
        heads << (text.result() ? text.result()->text().section(QLatin1Char(':'), 0, 0).trimmed() : QString());
    }
    return heads;
}

// `pages` pages whose outline has a top-level entry for each of `chapters` (title, first page).
QString makeBook(const QTemporaryDir& dir, const QString& name, int pages, const QList<std::pair<QByteArray, int>>& chapters) {
    using test::PdfBuilder;
    // The PDF objects refer to one another in both directions (a page names its tree, the tree
    // names its pages), so numbers are reserved first and the bodies filled in afterwards.
    // `chapters` must not be empty, because the outline's /First and /Last come from first() and
    // last(), and each first page must lie in 1..pages.
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = test::helveticaResources(pdf);
    const int tree = pdf.reserve();
    QList<int> leaves;
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        leaves << pdf.reserve();
        kids += PdfBuilder::ref(leaves.last()) + " ";
    }
    // The text follows the "Page N:" pattern that pageHeads cuts at the colon, so both helpers
    // have to change together.
    for (int i = 0; i < pages; ++i)
        pdf.set(leaves[i], test::textPage(pdf, tree, resources, "Page " + QByteArray::number(i + 1) + ": text"));
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    const int outlines = pdf.reserve();
    QList<int> items;
    for (qsizetype i = 0; i < chapters.size(); ++i) items << pdf.reserve();
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        // Chapter pages count from 1 and `leaves` from 0: {"Two", 5} points at leaves[4], the
        // fifth page. The title goes between the parentheses unescaped, so it must hold no
        // unbalanced parenthesis and no backslash.
        QByteArray body = "<< /Title (" + chapters[i].first + ") /Parent " + PdfBuilder::ref(outlines) + " /Dest [" +
                          PdfBuilder::ref(leaves[chapters[i].second - 1]) + " /Fit]";
        // Outline entries form a doubly linked list. The first gets no /Prev and the last no
        // /Next; with two chapters, item 0 has only /Next and item 1 only /Prev.
        if (i > 0) body += " /Prev " + PdfBuilder::ref(items[i - 1]);
        if (i + 1 < items.size()) body += " /Next " + PdfBuilder::ref(items[i + 1]);
        pdf.set(items[i], body + " >>");
    }
    pdf.set(outlines, "<< /Type /Outlines /First " + PdfBuilder::ref(items.first()) + " /Last " + PdfBuilder::ref(items.last()) +
                          " /Count " + QByteArray::number(items.size()) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " /Outlines " + PdfBuilder::ref(outlines) + " >>");
    const QString path = dir.filePath(name);
    test::writeFile(path, pdf.build(catalog));
    return path;
}

// The found panel is used unchecked, so `form` must contain a ToolJobPanel.
QString statusOf(QWidget* form) { return form->findChild<ToolJobPanel*>()->statusText(); }

}  // namespace

// Drives the PDF tool screens as a user would, with clicks, typed ranges and dropped files, then
// checks what they show and which files they write. The forms are mostly built on the stack and
// given PDFs generated in a temporary folder. Jobs run asynchronously, so results are awaited
// through jobFinished. Tests that open tabs share the one NewTabbedViewController instance: QtTest
// runs the slots in declaration order, and tabs opened by one test stay for later ones until
// something closes them.
class TestPdfTools : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all other slots. The home tab it installs is the one
    // cancelClosesTheFormsTab expects to find first, and the one that remains after
    // theReaderSendsItsBookToATool closes the rest.
    void initTestCase() { MyApp::installHomeTab(); }
    void catalog();
    void cardsOpenTheirFormsOnce();
    void extractionForm();
    void splitPagesPickedByClickAndShiftClick();
    void splitRuns_data();
    void splitRuns();
    void mergeTotalsFollowTheList();
    void mergeRowsAreDraggedByTheirHandles();
    void mergeRunsWithEachFilesPages();
    void mergeCancelledLeavesNothing();
    void mergeOntoAnInputIsRefused();
    void rangeErrorsShowUnderTheirFields();
    void lockedFilesAskForTheirPassword();
    void cancelClosesTheFormsTab();
    void theReaderSendsItsBookToATool();
    void screensSpeakEnglish_data();
    void screensSpeakEnglish();
    void screensFollowTheTheme_data();
    void screensFollowTheTheme();

private:
    // Searches by the text on display, so the argument has to be in the current interface
    // language: "安全工具" in Chinese, "Security" in English. Returns null when no tab matches.
    static QLabel* tab(PDFToolsScreen& screen, const QString& text) {
        for (QLabel* label : screen.findChildren<QLabel*>(QStringLiteral("categoryTab")))
            if (label->text() == text) return label;
        return nullptr;
    }
    // Searches by the item's title, which stays Chinese when the interface is English. That is why
    // the English test still asks for "PDF 合并".
    static ToolCard* card(PDFToolsScreen& screen, const QString& title) {
        for (ToolCard* shown : screen.cards())
            if (shown->item().title == title) return shown;
        return nullptr;
    }
    // Counts entries by `title`, the stable name, not by the translated shownTitle(). Each
    // comparison adds 0 or 1.
    static int tabsTitled(const QString& title) {
        int count = 0;
        for (const TabEntry& entry : NewTabbedViewController::_instance().controller().tabs()) count += entry.title == title;
        return count;
    }
};

void TestPdfTools::catalog() {
    PDFToolsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    // Categories are identified by their Chinese names, here the one selected at the start.
    QCOMPARE(screen.selectedCategory(), QStringLiteral("所有工具"));
    QVERIFY(tab(screen, QStringLiteral("所有工具"))->property("selected").toBool());
    QCOMPARE(screen.cards().size(), 12);
    // A set drops duplicates, so two tools sharing an icon would bring the size below 12.
    QSet<QString> icons;
    for (ToolCard* shown : screen.cards()) icons.insert(shown->item().icon);
    QCOMPARE(icons.size(), 12);  // an icon of its own for every tool

    // A category tab shows that category's cards only; sections left empty go.
    const auto shownCards = [&screen] {
        // cards() keeps listing filtered-out cards, so visibility is what tells them apart.
        // isVisible() is true only inside a shown window, hence the show() above.
        QStringList titles;
        for (ToolCard* shown : screen.cards())
            if (shown->isVisible()) titles << shown->item().title;
        return titles;
    };
    const auto shownSections = [&screen] {
        int count = 0;
        for (QLabel* title : screen.findChildren<QLabel*>(QStringLiteral("sectionTitle"))) count += title->isVisible();
        return count;
    };
    QTest::mouseClick(tab(screen, QStringLiteral("安全工具")), Qt::LeftButton);
    QCOMPARE(screen.selectedCategory(), QStringLiteral("安全工具"));
    QVERIFY(tab(screen, QStringLiteral("安全工具"))->property("selected").toBool());
    QVERIFY(!tab(screen, QStringLiteral("所有工具"))->property("selected").toBool());
    // The comparison covers order as well as membership: the cards have to appear in this
    // sequence.
    QCOMPARE(shownCards(), (QStringList{"PDF 加密", "PDF 解密", "PDF 水印"}));
    QCOMPARE(shownSections(), 1);
    QTest::mouseClick(tab(screen, QStringLiteral("转换工具")), Qt::LeftButton);
    QCOMPARE(shownCards(), (QStringList{"PDF 转换", "PDF 转 Word", "PDF 转 Excel", "PDF 转 PPT"}));
    // These four cards are spread over two sections, so two titles stay visible where the security
    // category had one.
    QCOMPARE(shownSections(), 2);
    QTest::mouseClick(tab(screen, QStringLiteral("编辑工具")), Qt::LeftButton);
    QCOMPARE(shownCards(), (QStringList{"PDF 合并", "PDF 分割", "PDF 压缩", "页面编辑", "PDF OCR"}));
    // The cards of a section close up from its first column.
    QCOMPARE(card(screen, QStringLiteral("PDF 合并"))->x(), card(screen, QStringLiteral("PDF 压缩"))->x());
    QTest::mouseClick(tab(screen, QStringLiteral("所有工具")), Qt::LeftButton);
    QCOMPARE(shownCards().size(), 12);
    QCOMPARE(shownSections(), 4);

    // The card lights up under the pointer.
    ToolCard* merge = card(screen, QStringLiteral("PDF 合并"));
    // The events are sent straight to the card, so the result does not depend on where the real
    // pointer is. hover() is awaited because it reaches 1.0 and 0.0 gradually, while isHovered()
    // has to be true at once.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(merge, &enter);
    QVERIFY(merge->isHovered());
    QTRY_COMPARE(merge->hover(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(merge, &leave);
    QTRY_COMPARE(merge->hover(), 0.0);
    // Cards keep their proportions.
    QVERIFY(qAbs(merge->width() / static_cast<double>(merge->height()) - 1.5) < 0.05);
}

void TestPdfTools::cardsOpenTheirFormsOnce() {
    PDFToolsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    // Looks the current tab up afresh on every call, since each click below may add a tab or
    // change the index.
    const auto current = [&tabs] { return tabs.controller().tabs()[tabs.controller().index()]; };
    // Every card opens its form in a tab named after it, once however often it is clicked.
    QCOMPARE(screen.cards().size(), 12);
    // The catalog here is a window of its own and not a tab, so it stays clickable while its forms
    // open elsewhere. The second click has to lead back to the tab the first one made, leaving a
    // count of 1.
    for (ToolCard* each : screen.cards()) {
        const QString title = each->item().title;
        QTest::mouseClick(each, Qt::LeftButton);
        QTest::mouseClick(each, Qt::LeftButton);
        QCOMPARE(tabsTitled(title), 1);
        QCOMPARE(current().title, title);
        QVERIFY2(current().screen, qPrintable(title));
    }
    // Both returns must have the same type for the lambda's return type to be deduced, hence the
    // cast on the null pointer. A missing tab gives null, which makes the qobject_cast checks
    // below fail cleanly.
    const auto screenOf = [&tabs](const QString& title) {
        for (const auto& tab : tabs.controller().tabs())
            if (tab.title == title) return tab.screen.data();
        return static_cast<QWidget*>(nullptr);
    };
    QVERIFY(qobject_cast<PDFExtractScreen*>(screenOf(QStringLiteral("PDF 分割"))));
    QVERIFY(qobject_cast<PDFOcrScreen*>(screenOf(QStringLiteral("PDF OCR"))));
    // The conversion cards open the conversion form on their format.
    const std::pair<const char*, pdf::tools::ConvertFormat> conversions[] = {
        {"PDF 转 Word", pdf::tools::ConvertFormat::docx},
        {"PDF 转 Excel", pdf::tools::ConvertFormat::xlsx},
        {"PDF 转 PPT", pdf::tools::ConvertFormat::pptx}};
    // Three cards lead to one screen class, so the class alone cannot tell them apart; the format
    // has to be checked too.
    for (const auto& [title, format] : conversions) {
        auto* form = qobject_cast<PDFConvertScreen*>(screenOf(QString::fromUtf8(title)));
        QVERIFY2(form, title);
        QCOMPARE(form->format(), format);
    }
}

void TestPdfTools::extractionForm() {
    PDFExtractScreen form;
    form.resize(1000, 700);
    form.show();
    // With no file chosen the boxes show their prompts, the fields are empty and the start button
    // is disabled.
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("fileBox"))->text(), QStringLiteral("请选择 PDF 文件"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("locationBox"))->text(), QStringLiteral("选择保存位置"));
    QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("pageRange"))->text().isEmpty());
    QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("outputName"))->text().isEmpty());
    QVERIFY(form.cards().isEmpty());
    QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("startButton"))->isEnabled());

    // A file: its pages, its place and a name beside it; drawn thumbnails.
    QTemporaryDir dir;
    const QString input = makePdf(dir, QStringLiteral("书.pdf"), 8);
    form.setInputFile(input);
    // The cards may appear after setInputFile has returned, so the test waits for them before it
    // indexes the list.
    QTRY_COMPARE(form.cards().size(), 8);
    for (int i = 0; i < 8; ++i) QCOMPARE(form.cards()[i]->pageNumber(), i + 1);
    QCOMPARE(form.selectedFile(), input);
    QCOMPARE(form.saveLocation(), dir.path());
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("outputName"))->text(), QStringLiteral("书-提取.pdf"));
    // In the mode the form starts in, the target is one file: the save location joined with the
    // output name.
    QCOMPARE(form.outputTarget(), dir.filePath(QStringLiteral("书-提取.pdf")));
    // Folder modes have no file name.
    form.setMode(tools::SplitMode::every);
    // Splitting every few pages can produce several files, so the target shrinks to the folder
    // itself and the name field gives way to the page-count box.
    QCOMPARE(form.outputTarget(), dir.path());
    QVERIFY(!form.findChild<QLineEdit*>(QStringLiteral("outputName"))->isVisible());
    QVERIFY(form.findChild<QSpinBox*>(QStringLiteral("everyPages"))->isVisible());
}

void TestPdfTools::splitPagesPickedByClickAndShiftClick() {
    QTemporaryDir dir;
    PDFExtractScreen form;
    form.resize(1000, 700);
    form.show();
    form.setInputFile(makePdf(dir, QStringLiteral("a.pdf"), 10));
    QTRY_COMPARE(form.cards().size(), 10);
    auto* range = form.findChild<QLineEdit*>(QStringLiteral("pageRange"));
    // Takes page numbers as a user sees them and subtracts 1 for the card's index.
    const auto click = [&](int page, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseClick(form.cards()[page - 1], Qt::LeftButton, keys);
    };
    // Click 2 picks page 2, Shift+click 5 extends from there to 2, 3, 4, 5, and the plain click on
    // 8 adds to the choice without replacing it. The field joins neighbours into a run: "2-5,8".
    click(2);
    click(5, Qt::ShiftModifier);
    click(8);
    QCOMPARE(range->text(), QStringLiteral("2-5,8"));
    click(3);  // a chosen page, clicked again, leaves the choice
    // Taking 3 out of the run 2-5 breaks it in two: a lone 2 and 4-5.
    QCOMPARE(range->text(), QStringLiteral("2,4-5,8"));
    QCOMPARE(form.selectedPages(), (QList<int>{2, 4, 5, 8}));
    // Index 3 is page 4, still chosen; index 2 is page 3, just dropped.
    QVERIFY(form.cards()[3]->isSelected() && !form.cards()[2]->isSelected());

    // Typed the other way.
    range->clear();
    // A leading minus counts from the end and a trailing one leaves the range open. With 10 pages,
    // "-2-" means page 9 to the end, so the choice is 9, 10 and 1. selectedPages() gives them in
    // ascending order although 1 was typed last.
    QTest::keyClicks(range, QStringLiteral("-2-,1"));
    QCOMPARE(form.selectedPages(), (QList<int>{1, 9, 10}));
    for (PagePreviewCard* card : form.cards()) QCOMPARE(card->isSelected(), QList<int>({1, 9, 10}).contains(card->pageNumber()));
    // The input is unsorted and holds 3 twice. Sorted without the repeat it is 1, 2, 3, 7, 9, and
    // only neighbours are joined.
    QCOMPARE(rangeText({7, 1, 2, 3, 9, 3}), QStringLiteral("1-3,7,9"));
}

void TestPdfTools::splitRuns_data() {
    // The mode travels as an int and is cast back to SplitMode in splitRuns. The column names must
    // match the QFETCH names there. `files` holds one list of page heads per expected output file.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<int>("every");
    QTest::addColumn<QList<QStringList>>("files");
    // The book's chapters start on pages 2 and 5. Page 1 comes before any chapter and goes into
    // the first file, which gives pages 1-4 and 5-10.
    QTest::newRow("by chapters") << int(tools::SplitMode::outline) << QString() << 1
                                 << QList<QStringList>{{"Page 1", "Page 2", "Page 3", "Page 4"},
                                                       {"Page 5", "Page 6", "Page 7", "Page 8", "Page 9", "Page 10"}};
    // A single file that keeps the order typed: page 5 comes before 1 and 2.
    QTest::newRow("chosen pages") << int(tools::SplitMode::extract) << QStringLiteral("5,1-2") << 1
                                  << QList<QStringList>{{"Page 5", "Page 1", "Page 2"}};
    // Each part between commas becomes a file of its own, so "1-2,6" gives two.
    QTest::newRow("a file per range") << int(tools::SplitMode::ranges) << QStringLiteral("1-2,6") << 1
                                      << QList<QStringList>{{"Page 1", "Page 2"}, {"Page 6"}};
    // Ten pages in steps of 4 make files of 4, 4 and 2 pages; the last takes what is left.
    QTest::newRow("every 4 pages") << int(tools::SplitMode::every) << QString() << 4
                                   << QList<QStringList>{{"Page 1", "Page 2", "Page 3", "Page 4"},
                                                         {"Page 5", "Page 6", "Page 7", "Page 8"},
                                                         {"Page 9", "Page 10"}};
}

void TestPdfTools::splitRuns() {
    QFETCH(int, mode);
    QFETCH(QString, ranges);
    QFETCH(int, every);
    QFETCH(QList<QStringList>, files);
    QTemporaryDir dir;
    const QString input = makeBook(dir, QStringLiteral("in.pdf"), 10, {{"One", 2}, {"Two", 5}});
    // The input's bytes are kept for the comparison at the end, which shows that splitting left
    // the source unchanged. The lambda's QFile closes on return, before the form opens the same
    // path.
    const QByteArray before = [&] { QFile f(input); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    PDFExtractScreen form;
    form.resize(1000, 700);
    form.show();
    form.setInputFile(input);
    QTRY_COMPARE(form.cards().size(), 10);
    form.setMode(static_cast<tools::SplitMode>(mode));
    // Both controls are filled for every row, whatever the mode. An empty string types nothing,
    // and rows that do not split by count pass 1.
    QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("pageRange")), ranges);
    form.findChild<QSpinBox*>(QStringLiteral("everyPages"))->setValue(every);
    // The spy has to exist before the click, or a job that finishes quickly could signal
    // unnoticed.
    QSignalSpy done(form.jobPanel(), &ToolJobPanel::jobFinished);
    auto* start = form.findChild<QPushButton*>(QStringLiteral("startButton"));
    QVERIFY(start->isEnabled());
    start->click();
    QVERIFY(done.wait(10000));
    // The outer first() is the first emission, the inner one its first argument.
    const auto result = done.first().first().value<tools::ToolResult>();
    QVERIFY2(result.ok(), qPrintable(result.message));
    // The sizes are compared first, because the loop below indexes result.written by the position
    // in `files`.
    QCOMPARE(result.written.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) QCOMPARE(pageHeads(result.written[i]), files[i]);
    // The status shows paths with the platform's separators, so the expected path is converted
    // before the search.
    QVERIFY(statusOf(&form).contains(QDir::toNativeSeparators(result.written.first())));
    QVERIFY(form.jobPanel()->findChild<QPushButton*>(QStringLiteral("jobReveal"))->isVisible());
    QFile unchanged(input);
    QVERIFY(unchanged.open(QIODevice::ReadOnly));
    QCOMPARE(unchanged.readAll(), before);
}

void TestPdfTools::mergeTotalsFollowTheList() {
    QTemporaryDir dir;
    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    // The values come in a fixed order: files, pages, then two sizes.
    QCOMPARE(form.infoValues(), (QStringList{"0 个文件", "0 页", "0.0 MB", "0.0 MB"}));
    QVERIFY(!form.mergeButton()->isEnabled());
    const QString first = makePdf(dir, QStringLiteral("one.pdf"), 10);
    const QString second = makePdf(dir, QStringLiteral("two.pdf"), 8);
    // Four paths go in and two rows come out: the text file is not a PDF and the second `first` is
    // a repeat.
    form.setInputFiles({first, second, dir.filePath(QStringLiteral("notes.txt")), first});  // PDFs only, once each
    QCOMPARE(form.rows().size(), 2);
    // Page counts may arrive later than the rows, hence the wait for 10 + 8 = 18. Only the first
    // two values are compared, as the sizes depend on the bytes of the generated files.
    QTRY_COMPARE(form.infoValues().mid(0, 2), (QStringList{"2 个文件", "18 页"}));
    QCOMPARE(form.rows()[0]->findChild<QLabel*>(QStringLiteral("fileDetail"))->text(), FileItem::detailLine(form.files()[0]));
    QVERIFY(form.rows()[0]->findChild<QLabel*>(QStringLiteral("fileDetail"))->text().endsWith(QStringLiteral("10 页")));
    // Sizes are held in megabytes and shown in KB below 1 MB: 0.5 × 1024 = 512.0 KB, while 3.0
    // stays in MB.
    QCOMPARE(FileItem::detailLine({QStringLiteral("x.pdf"), 3.0, 1, {}, {}, {}}), QStringLiteral("3.0 MB • 1 页"));
    QCOMPARE(FileItem::detailLine({QStringLiteral("x.pdf"), 0.5, 2, {}, {}, {}}), QStringLiteral("512.0 KB • 2 页"));
    // The output beside the first file, named after it.
    QCOMPARE(form.saveLocation(), dir.path());
    QCOMPARE(form.outputFile(), dir.filePath(QStringLiteral("one-合并.pdf")));
    QVERIFY(form.mergeButton()->isEnabled());

    // A range counts only its pages.
    QTest::keyClicks(form.rows()[1]->rangeField(), QStringLiteral("1-3"));
    // All 10 pages of the first file plus 3 of the second make 13.
    QCOMPARE(form.infoValues()[1], QStringLiteral("13 页"));

    // Deleting row 0 moves the second file up. Its range has to move with it, so the total is 3
    // pages and not the file's full 8.
    QTest::mouseClick(form.rows()[0]->findChild<QToolButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
    QTRY_COMPARE(form.rows().size(), 1);
    QCOMPARE(form.rows()[0]->file().name, QStringLiteral("two.pdf"));
    QCOMPARE(form.rows()[0]->rangeField()->text(), QStringLiteral("1-3"));
    QCOMPARE(form.infoValues().mid(0, 2), (QStringList{"1 个文件", "3 页"}));
    // Removes by path. With the list empty, the totals return to their starting values and the
    // merge button is disabled again.
    form.removeFile(second);
    QCOMPARE(form.infoValues(), (QStringList{"0 个文件", "0 页", "0.0 MB", "0.0 MB"}));
    QVERIFY(!form.mergeButton()->isEnabled());

    // Files dropped on the form: PDFs only.
    auto* mime = new QMimeData;
    // One PDF and one text file: the drag is accepted for the sake of the PDF, and the drop then
    // adds only that. `second` was removed above, so it is not turned away as a repeat. The events
    // do not own the mime data, so the test deletes it at the end.
    mime->setUrls({QUrl::fromLocalFile(second), QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCOMPARE(form.files().size(), 1);
    QCOMPARE(form.files().first().path, second);
    delete mime;
}

void TestPdfTools::mergeRowsAreDraggedByTheirHandles() {
    QTemporaryDir dir;
    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    form.setInputFiles({makePdf(dir, QStringLiteral("document1.pdf"), 3), makePdf(dir, QStringLiteral("document2.pdf"), 2)});
    QTRY_COMPARE(form.infoValues()[1], QStringLiteral("5 页"));
    // The drag below is computed from real positions, so the rows have to be laid out and visible
    // first.
    QTRY_VERIFY(form.rows()[1]->isVisible());
    QWidget* handle = form.rows()[0]->handle();
    const QWidget* second = form.rows()[1];
    // Start and end are taken in global coordinates because they belong to different widgets. Each
    // event then converts them to the handle's own coordinates.
    const QPoint start = handle->mapToGlobal(handle->rect().center());
    // Two pixels above the lower edge of the second row, so the dragged row lands after it.
    const QPoint end = second->mapToGlobal(QPoint(20, second->height() - 2));
    QMouseEvent press(QEvent::MouseButtonPress, handle->mapFromGlobal(start), start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // A release goes to the handle that took the press, even though the pointer is now over
    // another row. The fifth argument is the button that changed, the sixth the buttons still
    // held, which is none. No move event is needed in between.
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    QTRY_COMPARE(form.files().first().name, QStringLiteral("document2.pdf"));
    QCOMPARE(form.files().last().name, QStringLiteral("document1.pdf"));
    QCOMPARE(form.infoValues()[1], QStringLiteral("5 页"));
    // The index rule the other way.
    form.reorder(1, 0);
    // reorder(from, to): moving index 1 to 0 turns document2, document1 back into document1,
    // document2.
    QCOMPARE(form.files().first().name, QStringLiteral("document1.pdf"));
}

void TestPdfTools::mergeRunsWithEachFilesPages() {
    QTemporaryDir dir;
    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    form.setInputFiles({makePdf(dir, QStringLiteral("a.pdf"), 3), makePdf(dir, QStringLiteral("b.pdf"), 4)});
    QTRY_VERIFY(form.mergeButton()->isEnabled());
    // Putting b.pdf first changes the output name too, which follows the first file: "b-合并.pdf".
    form.reorder(1, 0);
    // Row 0 is b.pdf after the reorder. Its pages keep the typed order, so the result is b's 4 and
    // 1, then all of a's 1 to 3.
    QTest::keyClicks(form.rows()[0]->rangeField(), QStringLiteral("4,1"));
    QSignalSpy done(form.jobPanel(), &ToolJobPanel::jobFinished);
    form.mergeButton()->click();
    QVERIFY(!form.mergeButton()->isEnabled());  // one run at a time
    QVERIFY(done.wait(10000));
    QVERIFY2(done.first().first().value<tools::ToolResult>().ok(), qPrintable(statusOf(&form)));
    QCOMPARE(pageHeads(dir.filePath(QStringLiteral("b-合并.pdf"))),
             (QStringList{"Page 4", "Page 1", "Page 1", "Page 2", "Page 3"}));
    QVERIFY(statusOf(&form).contains(QStringLiteral("b-合并.pdf")));
    // "打开" hands the file to the reader.
    QString opened;
    // The hook is static, shared by all panels, and this lambda refers to the local `opened`. It
    // is reset once the click has been checked, so that no later call reaches a variable that no
    // longer exists.
    ToolJobPanel::openInReader = [&](const QString& path) { opened = path; };
    auto* open = form.jobPanel()->findChild<QPushButton*>(QStringLiteral("jobOpen"));
    open->click();
    QCOMPARE(opened, dir.filePath(QStringLiteral("b-合并.pdf")));
    ToolJobPanel::openInReader = nullptr;
    QVERIFY(form.mergeButton()->isEnabled());
}

void TestPdfTools::mergeCancelledLeavesNothing() {
    QTemporaryDir dir;
    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    // The inputs are this large so that the merge is still running when the cancel button is
    // clicked right after the start. Reading them takes longer too, hence the wait of up to 20
    // seconds.
    form.setInputFiles({makePdf(dir, QStringLiteral("big1.pdf"), 3000), makePdf(dir, QStringLiteral("big2.pdf"), 3000)});
    QTRY_VERIFY_WITH_TIMEOUT(form.mergeButton()->isEnabled(), 20000);
    // Listed after the inputs exist and before the job starts. Hidden files are included so that a
    // leftover temporary file would show up as well.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QSignalSpy done(form.jobPanel(), &ToolJobPanel::jobFinished);
    form.mergeButton()->click();
    auto* cancel = form.jobPanel()->findChild<QPushButton*>(QStringLiteral("jobCancel"));
    // The button shows only while a job runs: it is visible here and hidden again once the job has
    // ended.
    QVERIFY(cancel->isVisible());
    cancel->click();
    QVERIFY(done.wait(5000));
    // A cancelled job also ends with jobFinished, carrying `cancelled` as its error, so the same
    // spy serves for success, failure and cancelling.
    QCOMPARE(done.first().first().value<tools::ToolResult>().error, tools::ToolError::cancelled);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(statusOf(&form), QStringLiteral("已取消"));
    QVERIFY(!cancel->isVisible());
}

void TestPdfTools::mergeOntoAnInputIsRefused() {
    QTemporaryDir dir;
    const QString input = makePdf(dir, QStringLiteral("same.pdf"), 2);
    const QByteArray before = [&] { QFile f(input); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    form.setInputFiles({input, makePdf(dir, QStringLiteral("other.pdf"), 1)});
    QTRY_VERIFY(form.mergeButton()->isEnabled());
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("outputName"));
    // The missing ".pdf" is added by the form, and the folder is that of the first file. Together
    // they give exactly the input's path.
    name->setText(QStringLiteral("same"));
    QCOMPARE(form.outputFile(), input);
    QSignalSpy done(form.jobPanel(), &ToolJobPanel::jobFinished);
    form.mergeButton()->click();
    // The refusal arrives as a finished job: the button can be clicked, and the result carries the
    // error.
    QVERIFY(done.wait(10000));
    const auto result = done.first().first().value<tools::ToolResult>();
    QCOMPARE(result.error, tools::ToolError::sameAsInput);
    QVERIFY(!result.message.isEmpty());
    QCOMPARE(statusOf(&form), result.message);  // the engine's words, nothing more
    // Nothing was written, so there is no file to reveal.
    QVERIFY(!form.jobPanel()->findChild<QPushButton*>(QStringLiteral("jobReveal"))->isVisible());
    QFile unchanged(input);
    QVERIFY(unchanged.open(QIODevice::ReadOnly));
    QCOMPARE(unchanged.readAll(), before);
}

void TestPdfTools::rangeErrorsShowUnderTheirFields() {
    QTemporaryDir dir;
    const QString input = makePdf(dir, QStringLiteral("r.pdf"), 3);
    // The expected words come from the parser itself, so the test does not depend on their
    // wording. Page 7 is out of range in a file of 3 pages.
    const QString expected = tools::parseRanges(QStringLiteral("2,7"), 3).message;
    QVERIFY(!expected.isEmpty());

    PDFMergeScreen merge;
    merge.resize(1000, 700);
    merge.show();
    merge.setInputFiles({input});
    QTRY_VERIFY(merge.mergeButton()->isEnabled());
    QTest::keyClicks(merge.rows()[0]->rangeField(), QStringLiteral("2,7"));
    auto* mergeError = merge.rows()[0]->findChild<QLabel*>(QStringLiteral("rangeError"));
    QCOMPARE(mergeError->text(), expected);
    // The message sits inside a row that may not be on screen yet, hence the wait for visibility.
    // A range that cannot be read also disables the merge.
    QTRY_VERIFY(mergeError->isVisible());
    QVERIFY(!merge.mergeButton()->isEnabled());
    // Removes the 7 and leaves "2,". The trailing comma is tolerated, so the error disappears and
    // merging is possible again.
    QTest::keyClick(merge.rows()[0]->rangeField(), Qt::Key_Backspace);
    QVERIFY(!mergeError->isVisible());
    QVERIFY(merge.mergeButton()->isEnabled());

    PDFExtractScreen split;
    split.resize(1000, 700);
    split.show();
    split.setInputFile(input);
    QTRY_COMPARE(split.cards().size(), 3);
    // The same text in the split form has to give the same message and disable its start button.
    QTest::keyClicks(split.findChild<QLineEdit*>(QStringLiteral("pageRange")), QStringLiteral("2,7"));
    auto* splitError = split.findChild<QLabel*>(QStringLiteral("rangeError"));
    QCOMPARE(splitError->text(), expected);
    QVERIFY(splitError->isVisible());
    QVERIFY(!split.findChild<QPushButton*>(QStringLiteral("startButton"))->isEnabled());
}

void TestPdfTools::lockedFilesAskForTheirPassword() {
    QTemporaryDir dir;
    const QString plain = makePdf(dir, QStringLiteral("plain.pdf"), 3);
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    // The same three pages as plain.pdf, but encrypted; "secret" is the password the prompt
    // accepts further down.
    QVERIFY(tools::encrypt({plain, {}, {}}, locked, "secret", "owner", {}).ok());
    // Answers each password prompt in turn, as a user would type them.
    QStringList answers{QStringLiteral("wrong"), QStringLiteral("secret")};
    QStringList prompts;
    // A modal dialog holds up the code that opened it until it is answered. The timer still fires
    // in the dialog's own event loop, which lets the test answer from there.
    QTimer responder;
    responder.setInterval(20);
    connect(&responder, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // Most ticks find no dialog and do nothing. Once the answers are used up, a further prompt
        // would stay open.
        if (!dialog || answers.isEmpty()) return;
        // The label is recorded before accept() closes the dialog; takeFirst() gives each prompt
        // the next answer.
        prompts << dialog->labelText();
        dialog->setTextValue(answers.takeFirst());
        dialog->accept();
    });
    // Started before the files are handed over, since prompts may follow from that point on.
    responder.start();

    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    form.setInputFiles({locked, plain});
    QTRY_VERIFY_WITH_TIMEOUT(form.mergeButton()->isEnabled(), 10000);
    // Two prompts, both for locked.pdf: "wrong" is refused and "secret" accepted. Only the second
    // mentions a wrong password, and plain.pdf asks for none.
    QCOMPARE(prompts.size(), 2);
    QVERIFY(!prompts[0].contains(QStringLiteral("错误")));
    QVERIFY(prompts[1].contains(QStringLiteral("密码错误")));
    // Three pages from each file. The locked file's pages count once it has been opened.
    QCOMPARE(form.infoValues()[1], QStringLiteral("6 页"));
    QSignalSpy done(form.jobPanel(), &ToolJobPanel::jobFinished);
    form.mergeButton()->click();
    QVERIFY(done.wait(10000));
    QVERIFY2(done.first().first().value<tools::ToolResult>().ok(), qPrintable(statusOf(&form)));
    // The output opens without a password; otherwise pageHeads would return the single entry
    // "unreadable" instead of six.
    QCOMPARE(pageHeads(form.outputFile()).size(), 6);
}

void TestPdfTools::cancelClosesTheFormsTab() {
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    auto* form = new PDFMergeScreen();
    // The title differs from the card's "PDF 合并", so a merge tab left open by
    // cardsOpenTheirFormsOnce does not affect the count.
    tabs.addTab(form, QStringLiteral("合并 (test)"));
    QCOMPARE(tabsTitled(QStringLiteral("合并 (test)")), 1);
    // The form is not used after this click, because its tab is closed by it.
    form->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QCOMPARE(tabsTitled(QStringLiteral("合并 (test)")), 0);
    QCOMPARE(tabs.controller().tabs().first().title, QStringLiteral("主页"));  // the dashboard stays
}

namespace {

// Builds the screen under whatever language and theme apply at that moment. A kind other than
// "catalog" or "merge" gives the extraction form, which the last branch of screensSpeakEnglish
// relies on.
std::unique_ptr<QWidget> makeScreen(const QString& kind) {
    if (kind == QLatin1String("catalog")) return std::make_unique<PDFToolsScreen>();
    if (kind == QLatin1String("merge")) return std::make_unique<PDFMergeScreen>();
    return std::make_unique<PDFExtractScreen>();
}

}  // namespace

// The reader's 工具 menu: the tool's tab opens with the book, or the open one takes it.
void TestPdfTools::theReaderSendsItsBookToATool() {
    QTemporaryDir dir;
    const QString first = makePdf(dir, QStringLiteral("first.pdf"), 2);
    const QString second = makePdf(dir, QStringLiteral("second.pdf"), 3);
    // The hook can be empty, so it is checked before the first call.
    QVERIFY(ReaderScreeninner::openTool);
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    ReaderScreeninner::openTool(QStringLiteral("compress"), first);
    QCOMPARE(tabsTitled(QStringLiteral("PDF 压缩")), 1);
    // The tool's tab has to be the current one after the call, whether it was just opened or was
    // already there.
    auto* form = qobject_cast<PDFCompressScreen*>(tabs.controller().tabs()[tabs.controller().index()].screen);
    QVERIFY(form);
    QCOMPARE(form->inputFile(), first);
    ReaderScreeninner::openTool(QStringLiteral("compress"), second);
    QCOMPARE(tabsTitled(QStringLiteral("PDF 压缩")), 1);
    // The same widget as before: the open form took the second book and was not replaced by a new
    // one.
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].screen.data(), form);
    QCOMPARE(form->inputFile(), second);
    ReaderScreeninner::openTool(QStringLiteral("pages"), first);
    QVERIFY(qobject_cast<PageEditorScreen*>(tabs.controller().tabs()[tabs.controller().index()].screen));
    while (tabs.controller().length() > 1) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
}

void TestPdfTools::screensSpeakEnglish_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("builtInEnglish");
    // Three screens in two ways make six rows. A screen can pass one way and fail the other, as
    // texts may be set when it is built or when the language changes.
    for (const char* kind : {"catalog", "merge", "extract"}) {
        QTest::addRow("%s, switched while open", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s, opened in English", kind) << QString::fromLatin1(kind) << true;
    }
}

void TestPdfTools::screensSpeakEnglish() {
    QFETCH(QString, kind);
    QFETCH(bool, builtInEnglish);
    // Declared before the screen, so it is destroyed after it, also when a failed check leaves the
    // function early.
    test::RestoreLook restore;
    if (builtInEnglish) applyInterfaceLanguage(InterfaceLanguage::english);
    std::unique_ptr<QWidget> screen = makeScreen(kind);
    screen->resize(1000, 700);
    screen->show();
    // For a screen built in Chinese this is the switch under test; for one already built in
    // English it repeats the current language and must change nothing.
    applyInterfaceLanguage(InterfaceLanguage::english);
    // Compared with an empty list instead of asking isEmpty(), so a failure reports on the texts
    // left in Chinese.
    QCOMPARE(test::chineseTexts(screen.get()), QStringList());

    if (auto* catalog = qobject_cast<PDFToolsScreen*>(screen.get())) {
        QVERIFY(test::shownTexts(catalog).contains(QStringLiteral("Merge PDF")));
        // The categories and tools keep their identities under their English names.
        QTest::mouseClick(tab(*catalog, QStringLiteral("Security")), Qt::LeftButton);
        // Only the label is translated. The selected category keeps its Chinese name, which is
        // what the code compares.
        QCOMPARE(catalog->selectedCategory(), QStringLiteral("安全工具"));
        QVERIFY(tab(*catalog, QStringLiteral("Security"))->property("selected").toBool());
        QTest::mouseClick(card(*catalog, QStringLiteral("PDF 合并")), Qt::LeftButton);
        // A reference to the live controller, so it already includes the tab opened by the click
        // above.
        const TabController& tabs = NewTabbedViewController::_instance().controller();
        QCOMPARE(tabs.tabs()[tabs.index()].title, QStringLiteral("PDF 合并"));
        QCOMPARE(tabs.tabs()[tabs.index()].shownTitle(), QStringLiteral("Merge PDF"));
        // The tab belongs to the shared controller and would otherwise stay open for the tests
        // that follow.
        NewTabbedViewController::_instance().closeTab(tabs.index());
    } else if (auto* merge = qobject_cast<PDFMergeScreen*>(screen.get())) {
        QCOMPARE(merge->infoValues(), (QStringList{"0 files", "0 pages", "0.0 MB", "0.0 MB"}));
        QTemporaryDir dir;
        merge->setInputFiles({makePdf(dir, QStringLiteral("a.pdf"), 8)});
        // One file takes the singular and eight pages the plural, unlike the "0 files" above.
        QTRY_COMPARE(merge->infoValues().mid(0, 2), (QStringList{"1 file", "8 pages"}));
        QVERIFY(merge->rows()[0]->findChild<QLabel*>(QStringLiteral("fileDetail"))->text().endsWith(QStringLiteral(" KB • 8 pages")));
        QCOMPARE(merge->findChild<QLineEdit*>(QStringLiteral("outputName"))->text(), QStringLiteral("a-merged.pdf"));
        // Checked again because the row, its details and the output name only exist since a file
        // was added.
        QCOMPARE(test::chineseTexts(screen.get()), QStringList());
    } else {
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("fileBox"))->text(), QStringLiteral("Choose a PDF file"));
        // The two other kinds are handled above, so what is left can only be the extraction form.
        auto* split = static_cast<PDFExtractScreen*>(screen.get());
        QTemporaryDir dir;
        split->setInputFile(makePdf(dir, QStringLiteral("a.pdf"), 2));
        QTRY_COMPARE(split->cards().size(), 2);
        // The page card's accessible name is translated too, though it is not necessarily text on
        // the screen.
        QCOMPARE(split->cards().first()->accessibleName(), QStringLiteral("Page 1"));
        QCOMPARE(split->findChild<QLineEdit*>(QStringLiteral("outputName"))->text(), QStringLiteral("a-extract.pdf"));
        QCOMPARE(test::chineseTexts(screen.get()), QStringList());
    }

    // And back, at once.
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    QVERIFY(!test::chineseTexts(screen.get()).isEmpty());
    // A few samples of English wording, none of which may remain on display after the switch back.
    // The check above only shows that some Chinese is present.
    const QStringList english = {QStringLiteral("Cancel"), QStringLiteral("All tools"), QStringLiteral("Browse")};
    for (const QString& text : test::shownTexts(screen.get())) QVERIFY2(!english.contains(text), qPrintable(text));
}

void TestPdfTools::screensFollowTheTheme_data() {
    // The second column names a colour role of the theme, not a colour, so the rows stay valid if
    // the palette changes. The catalog sits on another role than the two forms.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("background");
    QTest::newRow("catalog") << QStringLiteral("catalog") << QStringLiteral("surface");
    QTest::newRow("merge") << QStringLiteral("merge") << QStringLiteral("surfaceContainerLow");
    QTest::newRow("extract") << QStringLiteral("extract") << QStringLiteral("surfaceContainerLow");
}

void TestPdfTools::screensFollowTheTheme() {
    QFETCH(QString, kind);
    QFETCH(QString, background);
    test::RestoreLook restore;
    std::unique_ptr<QWidget> screen = makeScreen(kind);
    screen->resize(1000, 700);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    // The corner, clear of cards and panels; then the darkest and lightest of the whole screen.
    const auto corner = [&] { return screen->grab().toImage().pixelColor(4, screen->height() - 4); };
    // grab() renders the screen anew on every call, so the same lambda serves before and after
    // each theme change.
    QCOMPARE(corner(), AppTheme::lightTheme().color(background));

    applyTheme(AppTheme::darkTheme());
    QCOMPARE(corner(), AppTheme::darkTheme().color(background));
    // Nothing is left light: no panel, card or box keeps a white ground.
    const QImage shot = screen->grab().toImage();
    // Every fourth pixel in both directions is one in 16, so light * 16 estimates the number of
    // light pixels, those with a lightness above 200 out of 255. The limit is 2% of the area: for
    // 1000 × 700 that is 14000, so 874 light samples (13984) pass and 875 do not. This leaves room
    // for light text and icons but not for a white panel.
    qsizetype light = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) light += shot.pixelColor(x, y).lightness() > 200;
    QVERIFY2(light * 16 < shot.width() * shot.height() / 50, qPrintable(QString::number(light)));

    // Switching back must also reach the open screen, so that no dark colour set in between is
    // kept.
    applyTheme(AppTheme::lightTheme());
    QCOMPARE(corner(), AppTheme::lightTheme().color(background));
}

// Supplies main() with the QApplication that widgets need. The .moc include below it is required
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestPdfTools)
#include "test_pdf_tools.moc"
