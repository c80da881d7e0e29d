// The settings screen: its defaults, the zoom slider, and the navigation following the scroll.

#include "ui/settings/settings_screen.h"

#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace pagora;

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void zoomStopsAtMultiplesOfTen();
    void controlsSetTheirValues();
    void navigationFollowsTheScroll();
    void shortcutKeyCaps();
};

void TestSettingsScreen::defaults() {
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    QCOMPARE(screen.selectedSection(), QStringLiteral("常规"));
    QVERIFY(screen.navWidget(QStringLiteral("常规"))->isSelected());
    QCOMPARE(screen._language, QStringLiteral("中文"));
    QCOMPARE(screen._theme, QStringLiteral("浅色"));
    QCOMPARE(screen._startupBehavior, QStringLiteral("打开主页"));
    QVERIFY(screen._autoCheckUpdates);
    QVERIFY(!screen._collectUsageData);
    QCOMPARE(screen._readingMode, QStringLiteral("单页"));
    QCOMPARE(screen._zoomLevel, 100.0);
    QCOMPARE(screen.zoomValue()->text(), QStringLiteral("100%"));
    QCOMPARE(screen._pageTransition, QStringLiteral("滑动"));
    QCOMPARE(screen._preloadPages, 3);
    QVERIFY(screen.findChild<QRadioButton*>(QStringLiteral("radio_3页"))->isChecked());
    QVERIFY(screen.findChild<PictureOption*>(QStringLiteral("option_0"))->isSelected());
    // Tapping another colour leaves the first one chosen.
    QTest::mouseClick(screen.findChild<PictureOption*>(QStringLiteral("option_3")), Qt::LeftButton);
    QVERIFY(screen.findChild<PictureOption*>(QStringLiteral("option_0"))->isSelected());
    QVERIFY(!screen.findChild<PictureOption*>(QStringLiteral("option_3"))->isSelected());
}

void TestSettingsScreen::zoomStopsAtMultiplesOfTen() {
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
        seen.insert(shown);
    }
    QCOMPARE(seen.size(), 16);  // 50, 60, …, 200
}

void TestSettingsScreen::controlsSetTheirValues() {
    SettingsScreen screen;
    screen.resize(1000, 700);
    screen.show();
    QTest::mouseClick(screen.findChild<QRadioButton*>(QStringLiteral("radio_English")), Qt::LeftButton);
    QCOMPARE(screen._language, QStringLiteral("English"));
    QTest::mouseClick(screen.findChild<PictureOption*>(QStringLiteral("option_深色")), Qt::LeftButton);
    QCOMPARE(screen._theme, QStringLiteral("深色"));
    QVERIFY(screen.findChild<PictureOption*>(QStringLiteral("option_深色"))->isSelected());
    QVERIFY(!screen.findChild<PictureOption*>(QStringLiteral("option_浅色"))->isSelected());
    QTest::mouseClick(screen.findChild<PictureOption*>(QStringLiteral("option_连续")), Qt::LeftButton);
    QCOMPARE(screen._readingMode, QStringLiteral("连续"));
    // Nothing is collected: the switch is off and cannot be turned on.
    SettingSwitch* usage = screen.findChild<SettingSwitch*>(QStringLiteral("collectUsageData"));
    QVERIFY(!usage->isEnabled());
    QTest::mouseClick(usage, Qt::LeftButton);
    QVERIFY(!usage->isOn());
    QVERIFY(!screen._collectUsageData);
    // "完成" says the screen is done with.
    QPushButton* done = screen.findChild<QPushButton*>(QStringLiteral("saveButton"));
    QCOMPARE(done->text(), QStringLiteral("完成"));
    QSignalSpy finished(&screen, &SettingsScreen::done);
    done->click();
    QCOMPARE(finished.count(), 1);
    QTest::mouseClick(screen.findChild<QRadioButton*>(QStringLiteral("radio_5页")), Qt::LeftButton);
    QCOMPARE(screen._preloadPages, 5);
    // A new screen starts from the defaults again.
    SettingsScreen again;
    QCOMPARE(again._language, QStringLiteral("中文"));
    QCOMPARE(again._preloadPages, 3);
}

void TestSettingsScreen::navigationFollowsTheScroll() {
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

void TestSettingsScreen::shortcutKeyCaps() {
    QWidget host;
    QWidget* keys = SettingsScreen::_buildShortcutKey(QStringLiteral("Ctrl + O"), &host);
    QStringList shown;
    for (QLabel* label : keys->findChildren<QLabel*>()) shown << label->text();
    QCOMPARE(shown, (QStringList{"Ctrl", "+", "O"}));
    QCOMPARE(keys->findChildren<QLabel*>(QStringLiteral("keyCap")).size(), 2);
    SettingsScreen screen;
    QCOMPARE(screen.findChildren<QWidget*>(QStringLiteral("shortcutItem")).size(), 4);
}

QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
