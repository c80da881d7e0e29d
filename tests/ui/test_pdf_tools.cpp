// The PDF tools catalog and its two forms.

#include "app/my_app.h"
#include "interface_texts.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/pdftools/pdf_extract_screen.h"
#include "ui/pdftools/pdf_merge_screen.h"
#include "ui/pdftools/pdf_tools_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QtTest>

using namespace pagora;

class TestPdfTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MyApp::installHomeTab(); }
    void catalog();
    void cardsOpenTheirFormsOnce();
    void extractionForm();
    void mergeTotalsFollowTheList();
    void mergeRowsAreDraggedByTheirHandles();
    void cancelClosesTheFormsTab();
    void screensSpeakEnglish_data();
    void screensSpeakEnglish();
    void screensFollowTheTheme_data();
    void screensFollowTheTheme();

private:
    static QLabel* tab(PDFToolsScreen& screen, const QString& text) {
        for (QLabel* label : screen.findChildren<QLabel*>(QStringLiteral("categoryTab")))
            if (label->text() == text) return label;
        return nullptr;
    }
    static ToolCard* card(PDFToolsScreen& screen, const QString& title) {
        for (ToolCard* shown : screen.cards())
            if (shown->item().title == title) return shown;
        return nullptr;
    }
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
    QCOMPARE(screen.selectedCategory(), QStringLiteral("所有工具"));
    QVERIFY(tab(screen, QStringLiteral("所有工具"))->property("selected").toBool());
    QCOMPARE(screen.cards().size(), 12);
    QSet<QString> icons;
    for (ToolCard* shown : screen.cards()) icons.insert(shown->item().icon);
    QCOMPARE(icons.size(), 12);  // an icon of its own for every tool

    QTest::mouseClick(tab(screen, QStringLiteral("安全工具")), Qt::LeftButton);
    QCOMPARE(screen.selectedCategory(), QStringLiteral("安全工具"));
    QVERIFY(tab(screen, QStringLiteral("安全工具"))->property("selected").toBool());
    QVERIFY(!tab(screen, QStringLiteral("所有工具"))->property("selected").toBool());
    int visible = 0;
    for (ToolCard* shown : screen.cards()) visible += shown->isVisible();
    QCOMPARE(visible, 12);
    QCOMPARE(screen.findChildren<QLabel*>(QStringLiteral("sectionTitle")).size(), 4);

    // The card lights up under the pointer.
    ToolCard* merge = card(screen, QStringLiteral("PDF 合并"));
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
    const qsizetype before = tabs.controller().length();
    QTest::mouseClick(card(screen, QStringLiteral("PDF OCR")), Qt::LeftButton);
    QCOMPARE(tabs.controller().length(), before);
    QTest::mouseClick(card(screen, QStringLiteral("PDF 合并")), Qt::LeftButton);
    QTest::mouseClick(card(screen, QStringLiteral("PDF 合并")), Qt::LeftButton);
    QCOMPARE(tabsTitled(QStringLiteral("PDF 合并")), 1);
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("PDF 合并"));
    QTest::mouseClick(card(screen, QStringLiteral("PDF 分割")), Qt::LeftButton);
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("PDF 分割"));
    QVERIFY(qobject_cast<PDFExtractScreen*>(tabs.controller().tabs()[tabs.controller().index()].screen));
}

void TestPdfTools::extractionForm() {
    PDFExtractScreen form;
    form.resize(1000, 700);
    form.show();
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("fileBox"))->text(), QStringLiteral("请选择 PDF 文件"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("locationBox"))->text(), QStringLiteral("选择保存位置"));
    QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("pageRange"))->text().isEmpty());
    QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("outputName"))->text().isEmpty());
    QVERIFY(!form.selectedPageIndex());
    QCOMPARE(form.cards().size(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(form.cards()[i]->pageNumber(), i + 1);
        QVERIFY(!form.cards()[i]->isSelected());
    }

    QTest::mouseClick(form.cards()[2], Qt::LeftButton);
    QTest::mouseClick(form.cards()[4], Qt::LeftButton);
    QCOMPARE(form.selectedPageIndex(), 4);
    for (int i = 0; i < 8; ++i) QCOMPARE(form.cards()[i]->isSelected(), i == 4);

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("browseFile")), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("browseLocation")), Qt::LeftButton);
    QCOMPARE(form.selectedFile(), QStringLiteral("example.pdf"));
    QCOMPARE(form.saveLocation(), QStringLiteral("/Documents/PDFs"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("fileBox"))->text(), QStringLiteral("example.pdf"));
    // "开始提取" is there and changes nothing.
    QPushButton* start = form.findChild<QPushButton*>(QStringLiteral("startButton"));
    QVERIFY(start->isEnabled());
    start->click();
    QCOMPARE(form.selectedPageIndex(), 4);
}

void TestPdfTools::mergeTotalsFollowTheList() {
    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    QCOMPARE(form.infoValues(), (QStringList{"2 个文件", "18 页", "4.3 MB", "4.1 MB"}));
    QCOMPARE(form.rows().size(), 2);
    QCOMPARE(form.rows()[0]->findChild<QLabel*>(QStringLiteral("fileDetail"))->text(), QStringLiteral("2.5 MB • 10 页"));
    QCOMPARE(FileItem::detailLine({QStringLiteral("x.pdf"), 3.0, 1}), QStringLiteral("3.0 MB • 1 页"));
    QVERIFY(form.mergeButton()->isEnabled());

    QTest::mouseClick(form.rows()[0]->findChild<QToolButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
    QTRY_COMPARE(form.rows().size(), 1);
    QCOMPARE(form.rows()[0]->file().name, QStringLiteral("document2.pdf"));
    QCOMPARE(form.infoValues(), (QStringList{"1 个文件", "8 页", "1.8 MB", "1.7 MB"}));
    form.removeFile(QStringLiteral("document2.pdf"));
    QCOMPARE(form.infoValues(), (QStringList{"0 个文件", "0 页", "0.0 MB", "0.0 MB"}));
    QVERIFY(!form.mergeButton()->isEnabled());
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("browseLocation")), Qt::LeftButton);
    QCOMPARE(form.saveLocation(), QStringLiteral("/Documents/PDFs"));
}

void TestPdfTools::mergeRowsAreDraggedByTheirHandles() {
    PDFMergeScreen form;
    form.resize(1000, 700);
    form.show();
    QTRY_VERIFY(form.rows()[1]->isVisible());
    QWidget* handle = form.rows()[0]->handle();
    const QWidget* second = form.rows()[1];
    const QPoint start = handle->mapToGlobal(handle->rect().center());
    const QPoint end = second->mapToGlobal(QPoint(20, second->height() - 2));
    QMouseEvent press(QEvent::MouseButtonPress, handle->mapFromGlobal(start), start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    QTRY_COMPARE(form.files().first().name, QStringLiteral("document2.pdf"));
    QCOMPARE(form.files().last().name, QStringLiteral("document1.pdf"));
    QCOMPARE(form.infoValues(), (QStringList{"2 个文件", "18 页", "4.3 MB", "4.1 MB"}));
    // The index rule the other way.
    form.reorder(1, 0);
    QCOMPARE(form.files().first().name, QStringLiteral("document1.pdf"));
}

void TestPdfTools::cancelClosesTheFormsTab() {
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    auto* form = new PDFMergeScreen();
    tabs.addTab(form, QStringLiteral("合并 (test)"));
    QCOMPARE(tabsTitled(QStringLiteral("合并 (test)")), 1);
    form->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QCOMPARE(tabsTitled(QStringLiteral("合并 (test)")), 0);
    QCOMPARE(tabs.controller().tabs().first().title, QStringLiteral("主页"));  // the dashboard stays
}

namespace {

std::unique_ptr<QWidget> makeScreen(const QString& kind) {
    if (kind == QLatin1String("catalog")) return std::make_unique<PDFToolsScreen>();
    if (kind == QLatin1String("merge")) return std::make_unique<PDFMergeScreen>();
    return std::make_unique<PDFExtractScreen>();
}

}  // namespace

void TestPdfTools::screensSpeakEnglish_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("builtInEnglish");
    for (const char* kind : {"catalog", "merge", "extract"}) {
        QTest::addRow("%s, switched while open", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s, opened in English", kind) << QString::fromLatin1(kind) << true;
    }
}

void TestPdfTools::screensSpeakEnglish() {
    QFETCH(QString, kind);
    QFETCH(bool, builtInEnglish);
    test::RestoreLook restore;
    if (builtInEnglish) applyInterfaceLanguage(InterfaceLanguage::english);
    std::unique_ptr<QWidget> screen = makeScreen(kind);
    screen->resize(1000, 700);
    screen->show();
    applyInterfaceLanguage(InterfaceLanguage::english);
    QCOMPARE(test::chineseTexts(screen.get()), QStringList());

    if (auto* catalog = qobject_cast<PDFToolsScreen*>(screen.get())) {
        QVERIFY(test::shownTexts(catalog).contains(QStringLiteral("Merge PDF")));
        // The categories and tools keep their identities under their English names.
        QTest::mouseClick(tab(*catalog, QStringLiteral("Security")), Qt::LeftButton);
        QCOMPARE(catalog->selectedCategory(), QStringLiteral("安全工具"));
        QVERIFY(tab(*catalog, QStringLiteral("Security"))->property("selected").toBool());
        QTest::mouseClick(card(*catalog, QStringLiteral("PDF 合并")), Qt::LeftButton);
        const TabController& tabs = NewTabbedViewController::_instance().controller();
        QCOMPARE(tabs.tabs()[tabs.index()].title, QStringLiteral("PDF 合并"));
        QCOMPARE(tabs.tabs()[tabs.index()].shownTitle(), QStringLiteral("Merge PDF"));
        NewTabbedViewController::_instance().closeTab(tabs.index());
    } else if (auto* merge = qobject_cast<PDFMergeScreen*>(screen.get())) {
        QCOMPARE(merge->infoValues(), (QStringList{"2 files", "18 pages", "4.3 MB", "4.1 MB"}));
        QCOMPARE(merge->rows()[1]->findChild<QLabel*>(QStringLiteral("fileDetail"))->text(), QStringLiteral("1.8 MB • 8 pages"));
        merge->removeFile(QStringLiteral("document1.pdf"));
        QCOMPARE(merge->infoValues(), (QStringList{"1 file", "8 pages", "1.8 MB", "1.7 MB"}));
    } else {
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("fileBox"))->text(), QStringLiteral("Choose a PDF file"));
        QCOMPARE(static_cast<PDFExtractScreen*>(screen.get())->cards().first()->accessibleName(), QStringLiteral("Page 1"));
    }

    // And back, at once.
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    QVERIFY(!test::chineseTexts(screen.get()).isEmpty());
    const QStringList english = {QStringLiteral("Cancel"), QStringLiteral("All tools"), QStringLiteral("Browse")};
    for (const QString& text : test::shownTexts(screen.get())) QVERIFY2(!english.contains(text), qPrintable(text));
}

void TestPdfTools::screensFollowTheTheme_data() {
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
    QCOMPARE(corner(), AppTheme::lightTheme().color(background));

    applyTheme(AppTheme::darkTheme());
    QCOMPARE(corner(), AppTheme::darkTheme().color(background));
    // Nothing is left light: no panel, card or box keeps a white ground.
    const QImage shot = screen->grab().toImage();
    qsizetype light = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) light += shot.pixelColor(x, y).lightness() > 200;
    QVERIFY2(light * 16 < shot.width() * shot.height() / 50, qPrintable(QString::number(light)));

    applyTheme(AppTheme::lightTheme());
    QCOMPARE(corner(), AppTheme::lightTheme().color(background));
}

QTEST_MAIN(TestPdfTools)
#include "test_pdf_tools.moc"
