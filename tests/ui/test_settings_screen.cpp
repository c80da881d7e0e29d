// The settings screen: its defaults, the zoom slider, and the navigation following the scroll.

#include "platform/preferences/app_settings.h"
#include "platform/preferences/preferences.h"
#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/settings/settings_screen.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/viewer/widgets/reader_screen.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTemporaryDir>

#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace pagora;

namespace {

// A store in a temporary folder behind the run's settings, and the settings back to their defaults.
struct SettingsStore {
    QTemporaryDir folder;
    std::unique_ptr<Preferences> store;
    SettingsStore() { reopen(); }
    ~SettingsStore() {
        AppSettings::instance().restoreDefaults();
        store->flush();
        AppSettings::instance().attach(nullptr);
    }
    // As at the next start: the file read again.
    void reopen() {
        if (store) store->flush();
        auto next = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.json")));
        QCoro::waitFor(next->ready());
        AppSettings::instance().attach(next.get());
        store = std::move(next);
    }
};

}  // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void zoomStopsAtMultiplesOfTen();
    void controlsChangeTheSettingsAndAreKept_data();
    void controlsChangeTheSettingsAndAreKept();
    void restoringDefaultsAsksFirst();
    void usageDataIsNeverCollected();
    void navigationFollowsTheScroll();
    void chosenTileStandsApartOnBothThemes_data();
    void chosenTileStandsApartOnBothThemes();
    void shortcutKeyCaps();
    void shortcutsAreRecordedAndConflictsRefused();
    void shortcutsApplyAtOnceButNotInTextFields();
    void readerKeysFollowTheSettings();
};

void TestSettingsScreen::defaults() {
    SettingsStore store;
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    QCOMPARE(screen.selectedSection(), QStringLiteral("常规"));
    QVERIFY(screen.navWidget(QStringLiteral("常规"))->isSelected());
    for (const char* name : {"radio_中文", "radio_打开最后阅读的文档", "fitWidthChoice", "radio_滑动", "radio_3页"})
        QVERIFY2(screen.findChild<QRadioButton*>(QString::fromUtf8(name))->isChecked(), name);
    for (const char* name : {"option_浅色", "option_连续", "option_正常"})
        QVERIFY2(screen.findChild<PictureOption*>(QString::fromUtf8(name))->isSelected(), name);
    QVERIFY(screen.findChild<SettingSwitch*>(QStringLiteral("autoCheckUpdates"))->isOn());
    // No feed address is built in, and the screen says so.
    QVERIFY(screen.findChild<QLineEdit*>(QStringLiteral("updateFeedUrl"))->text().isEmpty());
    QVERIFY(screen.findChild<QLabel*>(QStringLiteral("feedState"))->isVisibleTo(&screen));
    // No colour chosen: each tool starts with its own.
    for (PictureOption* swatch : screen.findChild<QWidget*>(QStringLiteral("colourSwatches"))->findChildren<PictureOption*>())
        QVERIFY(!swatch->isSelected());
}

void TestSettingsScreen::zoomStopsAtMultiplesOfTen() {
    SettingsStore store;
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    QSlider* slider = screen.zoomSlider();
    QSet<int> seen;
    for (int step = 0; step < 40; ++step) {
        slider->triggerAction(step < 20 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        const int shown = screen.zoomValue()->text().chopped(1).toInt();
        QCOMPARE(shown % 10, 0);
        QVERIFY(shown >= 50 && shown <= 200);
        QCOMPARE(AppSettings::instance().defaultZoomPercent(), std::optional<int>(shown));
        seen.insert(shown);
    }
    QCOMPARE(seen.size(), 16);  // 50, 60, …, 200
    QVERIFY(screen.findChild<QRadioButton*>(QStringLiteral("zoomPercentChoice"))->isChecked());
    // Fitting the width is a choice of its own, beside the slider.
    QTest::mouseClick(screen.findChild<QRadioButton*>(QStringLiteral("fitWidthChoice")), Qt::LeftButton);
    QCOMPARE(AppSettings::instance().defaultZoomPercent(), std::nullopt);
}

using Check = std::function<bool(const AppSettings&)>;
Q_DECLARE_METATYPE(Check)

void TestSettingsScreen::controlsChangeTheSettingsAndAreKept_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("stored");  // the key and value in the preferences file
    const auto row = [](const char* name, const QString& control, Check check, const char* stored) {
        QTest::newRow(name) << control << check << QString::fromUtf8(stored);
    };
    row("english", "radio_English", [](const AppSettings& s) { return s.language() == InterfaceLanguage::english; }, R"("language":"en")");
    row("dark", "option_深色", [](const AppSettings& s) { return s.theme() == ThemeChoice::dark; }, R"("theme":"dark")");
    row("follow system", "option_跟随系统", [](const AppSettings& s) { return s.theme() == ThemeChoice::followSystem; }, R"("theme":"system")");
    row("home at start", "radio_打开主页", [](const AppSettings& s) { return s.startupBehavior() == StartupBehavior::openHome; },
        R"("restoreOpenTabs":false)");
    row("open dialog at start", "radio_显示打开文件对话框",
        [](const AppSettings& s) { return s.startupBehavior() == StartupBehavior::showOpenDialog; }, R"("startupBehavior":"openDialog")");
    row("no update check", "autoCheckUpdates", [](const AppSettings& s) { return !s.autoCheckUpdates(); }, R"("autoCheckUpdates":false)");
    row("single page", "option_单页", [](const AppSettings& s) { return s.readingMode() == ReadingMode::singlePage; }, R"("readingMode":"single")");
    row("double page", "option_双页", [](const AppSettings& s) { return s.readingMode() == ReadingMode::doublePage; }, R"("readingMode":"double")");
    row("night pages", "option_夜间", [](const AppSettings& s) { return s.pageColor() == PageColor::night; }, R"("pageColor":"night")");
    row("sepia pages", "option_护眼", [](const AppSettings& s) { return s.pageColor() == PageColor::sepia; }, R"("pageColor":"sepia")");
    row("percent zoom", "zoomPercentChoice", [](const AppSettings& s) { return s.defaultZoomPercent() == 100; }, R"("defaultZoom":100)");
    row("fade", "radio_淡入淡出", [](const AppSettings& s) { return s.pageTransition() == PageTransition::fade; }, R"("pageTransition":"fade")");
    row("no animation", "radio_无动画", [](const AppSettings& s) { return s.pageTransition() == PageTransition::none; }, R"("pageTransition":"none")");
    row("red annotations", "option_2", [](const AppSettings& s) { return s.annotationColor() == QStringLiteral("#EF5350"); },
        R"("annotationColor":"#EF5350")");
    row("five pages ahead", "radio_5页", [](const AppSettings& s) { return s.preloadPages() == 5; }, R"("preloadPages":5)");
}

void TestSettingsScreen::controlsChangeTheSettingsAndAreKept() {
    QFETCH(QString, control);
    QFETCH(Check, check);
    QFETCH(QString, stored);
    SettingsStore store;
    // The language and the theme are applied by the frame; here only the choice is looked at.
    {
        SettingsScreen screen;
        screen.resize(1000, 700);
        screen.show();
        QWidget* widget = screen.findChild<QWidget*>(control);
        QVERIFY(widget);
        QSignalSpy changed(&AppSettings::instance(), &AppSettings::changed);
        // A round button reacts on its circle and its text, which start at its left.
        const QPoint at = qobject_cast<QRadioButton*>(widget) ? QPoint(8, widget->height() / 2) : widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QVERIFY(check(AppSettings::instance()));
        QCOMPARE(changed.count(), 1);
        // A screen built now shows the same choice.
        SettingsScreen again;
        QWidget* shown = again.findChild<QWidget*>(control);
        if (auto* button = qobject_cast<QRadioButton*>(shown)) QVERIFY(button->isChecked());
        else if (auto* tile = qobject_cast<PictureOption*>(shown)) QVERIFY(tile->isSelected());
        else QVERIFY(!qobject_cast<SettingSwitch*>(shown)->isOn());
    }
    // Kept under a readable key, and read again at the next start.
    store.store->flush();
    QFile file(store.store->filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(file.readAll()).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).contains(stored), qPrintable(stored));
    AppSettings::instance().restoreDefaults();
    QVERIFY(!check(AppSettings::instance()));
    store.store->flush();
    QFile again(store.store->filePath());
    QVERIFY(again.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(again.readAll()).remove(QLatin1Char(' ')).contains(stored));
}

void TestSettingsScreen::restoringDefaultsAsksFirst() {
    SettingsStore store;
    AppSettings& settings = AppSettings::instance();
    settings.setReadingMode(ReadingMode::singlePage);
    settings.setPageColor(PageColor::night);
    settings.setShortcuts({{QStringLiteral("openFile"), QStringLiteral("Ctrl+Shift+O")}});
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    QVERIFY(screen.findChild<PictureOption*>(QStringLiteral("option_单页"))->isSelected());
    int asked = 0;
    bool answer = false;
    screen.confirmReset = [&](QWidget*) {
        ++asked;
        return answer;
    };
    auto* reset = screen.findChild<QPushButton*>(QStringLiteral("resetButton"));
    reset->click();  // declined
    QCOMPARE(asked, 1);
    QCOMPARE(settings.readingMode(), ReadingMode::singlePage);
    answer = true;
    reset->click();
    QCOMPARE(asked, 2);
    QCOMPARE(settings.readingMode(), ReadingMode::continuous);
    QCOMPARE(settings.pageColor(), PageColor::normal);
    QVERIFY(settings.shortcuts().isEmpty());
    // The screen shows the defaults at once.
    QVERIFY(screen.findChild<PictureOption*>(QStringLiteral("option_连续"))->isSelected());
    QVERIFY(!screen.findChild<PictureOption*>(QStringLiteral("option_单页"))->isSelected());
    QVERIFY(screen.findChild<PictureOption*>(QStringLiteral("option_正常"))->isSelected());
    // And they stay after a restart.
    store.reopen();
    QCOMPARE(settings.readingMode(), ReadingMode::continuous);
    QVERIFY(settings.shortcuts().isEmpty());
}

void TestSettingsScreen::usageDataIsNeverCollected() {
    SettingsStore store;
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    // Nothing is collected: the switch is off and cannot be turned on.
    SettingSwitch* usage = screen.findChild<SettingSwitch*>(QStringLiteral("collectUsageData"));
    QVERIFY(!usage->isEnabled());
    QTest::mouseClick(usage, Qt::LeftButton);
    QVERIFY(!usage->isOn());
    // "完成" says the screen is done with.
    QPushButton* done = screen.findChild<QPushButton*>(QStringLiteral("saveButton"));
    QCOMPARE(done->text(), QStringLiteral("完成"));
    QSignalSpy finished(&screen, &SettingsScreen::done);
    done->click();
    QCOMPARE(finished.count(), 1);
}

void TestSettingsScreen::navigationFollowsTheScroll() {
    SettingsStore store;
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QScrollBar* bar = screen.scrollArea()->verticalScrollBar();
    const auto headingAt = [&](const QString& label) {
        return screen.sectionHeading(label)->mapTo(screen.scrollArea()->widget(), QPoint()).y();
    };

    // A little scroll: no other heading has reached the top.
    bar->setValue(5);
    QCOMPARE(screen.selectedSection(), QStringLiteral("常规"));

    // Scrolled by hand until the next heading is past the middle of the column: that section fills
    // most of what is shown and is the one selected; a little less, and the first one still is.
    const QList<settings::NavItem> sections = screen.navItems();
    const int middle = screen.scrollArea()->viewport()->height() / 2;
    bar->setValue(headingAt(sections[1].label) - middle + 10);
    QCOMPARE(screen.selectedSection(), sections[1].label);
    QVERIFY(screen.navWidget(sections[1].label)->isSelected());
    QVERIFY(!screen.navWidget(sections[0].label)->isSelected());
    bar->setValue(headingAt(sections[1].label) - middle - 60);
    QCOMPARE(screen.selectedSection(), sections[0].label);
    // Back at the top: the first.
    bar->setValue(headingAt(sections[1].label) - middle + 10);
    bar->setValue(0);
    QCOMPARE(screen.selectedSection(), sections[0].label);

    // Each tapped section stays highlighted once its scroll has settled.
    const QList<settings::NavItem> items = screen.navItems();
    for (const auto& item : items) {
        screen.selectNav(item.label);
        QCOMPARE(screen.selectedSection(), item.label);
        QTRY_COMPARE(bar->value(), std::min(bar->maximum(), headingAt(item.label)));
        QCOMPARE(screen.selectedSection(), item.label);
        QVERIFY(screen.navWidget(item.label)->isSelected());
    }

    // Scrolled by hand: the section whose heading is at the top of the column.
    bar->setValue(headingAt(items[1].label) + 5);
    QCOMPARE(screen.selectedSection(), items[1].label);
    bar->setValue(headingAt(items[2].label));
    QCOMPARE(screen.selectedSection(), items[2].label);
    // At the end of the column, the last section, whose heading cannot reach the top.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    QCOMPARE(screen.selectedSection(), items.last().label);
    QVERIFY(screen.navWidget(items.last().label)->isSelected());
}

void TestSettingsScreen::chosenTileStandsApartOnBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestSettingsScreen::chosenTileStandsApartOnBothThemes() {
    QFETCH(bool, dark);
    applyTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    // A reading-mode tile: a white page, chosen.
    PictureOption tile(PictureOption::readingMode, QStringLiteral("连续"), {}, [](QPainter&, const QRectF&) {});
    tile.setSelected(true);
    const QImage shot = tile.grab().toImage();
    const QColor primary = themeColor("primary");
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    // Leftwards from the page's edge, half-way down: the page, then a gap of the panel, then the
    // ring in the accent colour; a light ring straight against the white page hardly shows.
    const int y = shot.height() / 3;
    int x = shot.width() / 2;
    while (x > 0 && shot.pixelColor(x, y) == QColor(Qt::white)) --x;
    bool gap = false;
    while (x > 0 && !near(shot.pixelColor(x, y), primary)) {
        gap = gap || near(shot.pixelColor(x, y), tile.palette().color(QPalette::Window));
        --x;
    }
    QVERIFY2(x > 0, "no ring");
    QVERIFY(gap);
    applyTheme(AppTheme::lightTheme());
}

void TestSettingsScreen::shortcutKeyCaps() {
    QWidget host;
    QWidget* keys = SettingsScreen::_buildShortcutKey(QStringLiteral("Ctrl + O"), &host);
    QStringList shown;
    for (QLabel* label : keys->findChildren<QLabel*>()) shown << label->text();
    QCOMPARE(shown, (QStringList{"Ctrl", "+", "O"}));
    QCOMPARE(keys->findChildren<QLabel*>(QStringLiteral("keyCap")).size(), 2);
    QCOMPARE(SettingsScreen::keysText({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}),
             QStringLiteral("Ctrl + Y / Ctrl + Shift + Z"));
    SettingsStore store;
    SettingsScreen screen;
    // A row for each action that has keys; the others wait in the list of "添加自定义快捷键".
    qsizetype withKeys = 0;
    for (const ShortcutInfo& info : Shortcuts::all()) withKeys += info.defaults.isEmpty() ? 0 : 1;
    QCOMPARE(screen.findChildren<ShortcutRow*>().size(), withKeys);
}

namespace {

ShortcutRow* rowOf(QWidget& screen, Shortcut action) {
    for (ShortcutRow* row : screen.findChildren<ShortcutRow*>())
        if (row->action() == action) return row;
    return nullptr;
}

QStringList capsOf(ShortcutRow* row) {
    QStringList caps;
    for (QLabel* cap : row->findChildren<QLabel*>(QStringLiteral("keyCap")))
        if (cap->isVisibleTo(row)) caps << cap->text();
    return caps;
}

}  // namespace

void TestSettingsScreen::shortcutsAreRecordedAndConflictsRefused() {
    SettingsStore store;
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    ShortcutRow* open = rowOf(screen, Shortcut::openFile);
    QCOMPARE(capsOf(open), (QStringList{"Ctrl", "O"}));

    // The pencil listens; keys another action has are refused, naming it.
    QTest::mouseClick(open->findChild<QToolButton*>(QStringLiteral("editShortcut")), Qt::LeftButton);
    QVERIFY(open->isRecording());
    QTRY_VERIFY(open->recorder()->hasFocus());
    QTest::keyClick(open->recorder(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(open->isRecording());
    QVERIFY2(open->problem().contains(QStringLiteral("关闭标签页")), qPrintable(open->problem()));
    QCOMPARE(Shortcuts::instance().keysOf(Shortcut::openFile), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_O)});
    // A modifier alone is not a combination yet; free keys are taken.
    QTest::keyClick(open->recorder(), Qt::Key_Shift, Qt::ShiftModifier);
    QVERIFY(open->isRecording());
    QTest::keyClick(open->recorder(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!open->isRecording());
    QCOMPARE(capsOf(open), (QStringList{"Ctrl", "Shift", "O"}));
    QCOMPARE(AppSettings::instance().shortcut(QStringLiteral("openFile")), QStringLiteral("Ctrl+Shift+O"));

    // Escape gives up, leaving the keys; Backspace leaves none.
    open->record();
    QTest::keyClick(open->recorder(), Qt::Key_Escape);
    QVERIFY(!open->isRecording());
    QCOMPARE(capsOf(open), (QStringList{"Ctrl", "Shift", "O"}));
    open->record();
    QTest::keyClick(open->recorder(), Qt::Key_Backspace);
    QVERIFY(Shortcuts::instance().keysOf(Shortcut::openFile).isEmpty());
    QVERIFY(capsOf(open).isEmpty());
    // Freed keys can go to another action.
    QCOMPARE(Shortcuts::instance().assign(Shortcut::pen, QKeySequence(Qt::CTRL | Qt::Key_O)), std::nullopt);

    // An action without keys gets a row from the list, listening at once.
    auto* menu = screen.findChild<QMenu*>(QStringLiteral("addShortcutMenu"));
    screen.findChild<QPushButton*>(QStringLiteral("addShortcut"))->click();
    QTRY_VERIFY(menu->isVisible());
    QAction* lasso = menu->findChild<QAction*>(QStringLiteral("lasso"));
    QVERIFY(lasso);
    lasso->trigger();
    ShortcutRow* row = rowOf(screen, Shortcut::lasso);
    QVERIFY(row && row->isRecording());
    QTRY_VERIFY(row->recorder()->hasFocus());
    QTest::keyClick(row->recorder(), Qt::Key_L, Qt::AltModifier);
    QCOMPARE(Shortcuts::instance().keysOf(Shortcut::lasso), QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_L)});

    // Kept, and gone with the defaults.
    store.reopen();
    QCOMPARE(Shortcuts::instance().keysOf(Shortcut::lasso), QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_L)});
    AppSettings::instance().restoreDefaults();
    QCOMPARE(Shortcuts::instance().keysOf(Shortcut::openFile), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_O)});
    QCOMPARE(capsOf(open), (QStringList{"Ctrl", "O"}));
}

void TestSettingsScreen::shortcutsApplyAtOnceButNotInTextFields() {
    SettingsStore store;
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* elsewhere = new QPushButton(QStringLiteral("x"), &window);
    elsewhere->move(0, 40);
    int opened = 0;
    Shortcuts::bind(Shortcut::openFile, &window, [&opened] { ++opened; });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(opened, 1);
    // A new choice acts at once, and the old keys no more.
    QCOMPARE(Shortcuts::instance().assign(Shortcut::openFile, QKeySequence(Qt::Key_K)), std::nullopt);
    QTest::keyClick(elsewhere, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(opened, 1);
    QTest::keyClick(elsewhere, Qt::Key_K);
    QCOMPARE(opened, 2);
    // A text field with the focus keeps the keys it types.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_K);
    QCOMPARE(field->text(), QStringLiteral("k"));
    QCOMPARE(opened, 2);
}

void TestSettingsScreen::readerKeysFollowTheSettings() {
    SettingsStore store;
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"),
                                       QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf"), QString());
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QTRY_VERIFY_WITH_TIMEOUT(screen.inner() && screen.inner()->viewer()->isReady(), 20000);
    CustomPdfViewer* viewer = screen.inner()->viewer();
    viewer->setFocus();
    // A tool without keys gets some, and they act at once in the open tab.
    QCOMPARE(Shortcuts::instance().assign(Shortcut::lasso, QKeySequence(Qt::Key_L)), std::nullopt);
    QTest::keyClick(viewer, Qt::Key_L);
    QCOMPARE(screen.drawing().currentTool(), ToolType::lasso);
    QVERIFY(screen.drawing().isDrawingMode());
    // Zooming in moves to other keys; the old ones do nothing more.
    QCOMPARE(Shortcuts::instance().assign(Shortcut::zoomIn, QKeySequence(Qt::CTRL | Qt::Key_K)), std::nullopt);
    const double zoom = viewer->zoom();
    QTest::keyClick(viewer, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(viewer->zoom(), zoom);
    QTest::keyClick(viewer, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(viewer->zoom() > zoom);
    // The next page has no keys until given some.
    QCOMPARE(Shortcuts::instance().assign(Shortcut::nextPage, QKeySequence(Qt::Key_J)), std::nullopt);
    const int page = viewer->currentPageNumber().value_or(0);
    QTest::keyClick(viewer, Qt::Key_J);
    QTRY_COMPARE(viewer->currentPageNumber().value_or(0), page + 1);
}

QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
