#include "app/locales.h"
#include "app/window_frame.h"
#include "app/window_placement.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QWindow>
#include <QtTest>

using namespace pagora;

Q_DECLARE_METATYPE(QList<pagora::ScreenArea>)

class TestAppFrame : public QObject {
    Q_OBJECT
private slots:
    void centresOnTheScreenUnderTheCursor_data();
    void centresOnTheScreenUnderTheCursor();
    void resizeEdges_data();
    void resizeEdges();
    void draggingAnEdgeResizesTheWindow();
    void f11TogglesFullScreen();
    void themeHasEveryRole();
    void resolvesLocales_data();
    void resolvesLocales();
    void loadsQtChineseTranslations();
};

void TestAppFrame::centresOnTheScreenUnderTheCursor_data() {
    QTest::addColumn<QList<ScreenArea>>("screens");
    QTest::addColumn<int>("primary");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QPoint>("expected");

    const ScreenArea left{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};  // task bar at the bottom
    const ScreenArea right{QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1440)};
    const QList<ScreenArea> two{left, right};
    QTest::newRow("cursor on the primary") << two << 0 << QPoint(100, 100) << QPoint(410, 170);
    QTest::newRow("cursor on a second screen") << two << 0 << QPoint(3000, 50) << QPoint(1920 + 730, 370);
    QTest::newRow("cursor outside every screen") << two << 1 << QPoint(-50, -50) << QPoint(1920 + 730, 370);
    QTest::newRow("no separate available area")
        << QList<ScreenArea>{{QRect(0, 0, 1280, 800), std::nullopt}} << 0 << QPoint(5, 5) << QPoint(90, 50);
    QTest::newRow("screen left of the primary")
        << QList<ScreenArea>{left, {QRect(-1600, 100, 1600, 900), QRect(-1600, 130, 1600, 870)}} << 0
        << QPoint(-800, 500) << QPoint(-1600 + 250, 130 + 85);
    QTest::newRow("screen smaller than the window")
        << QList<ScreenArea>{{QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 600)}} << 0 << QPoint(1, 1)
        << QPoint(-38, -50);
}

void TestAppFrame::centresOnTheScreenUnderTheCursor() {
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(int, primary);
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, expected);
    QCOMPARE(centredWindowPosition(screens, primary, cursor, QSize(1100, 700)), expected);
}

void TestAppFrame::resizeEdges_data() {
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("edges");
    QTest::newRow("inside") << QPoint(500, 300) << 0;
    QTest::newRow("left") << QPoint(2, 300) << int(Qt::LeftEdge);
    QTest::newRow("right") << QPoint(1099, 300) << int(Qt::RightEdge);
    QTest::newRow("bottom") << QPoint(500, 696) << int(Qt::BottomEdge);
    QTest::newRow("top-left corner") << QPoint(0, 0) << int(Qt::LeftEdge | Qt::TopEdge);
    QTest::newRow("bottom-right corner") << QPoint(1095, 699) << int(Qt::RightEdge | Qt::BottomEdge);
}

void TestAppFrame::resizeEdges() {
    QFETCH(QPoint, position);
    QFETCH(int, edges);
    QCOMPARE(int(WindowFrame::edgesAt(position, QSize(1100, 700))), edges);
}

void TestAppFrame::draggingAnEdgeResizesTheWindow() {
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(600, 400);
    window.move(50, 50);
    new WindowFrame(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow* native = window.windowHandle();

    // The window system offers no resize of its own here, so the frame follows the pointer.
    QTest::mousePress(native, Qt::LeftButton, {}, QPoint(598, 200));
    QTest::mouseMove(native, QPoint(648, 230));
    QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(648, 230));
    QCOMPARE(window.size(), QSize(650, 400));

    QTest::mousePress(native, Qt::LeftButton, {}, QPoint(1, 1));  // the top-left corner
    QTest::mouseMove(native, QPoint(21, 11));
    // The pointer stays where it is on the screen while the window moves under it.
    QTest::mouseRelease(native, Qt::LeftButton, {}, native->mapFromGlobal(QPoint(71, 61)));
    QCOMPARE(window.geometry(), QRect(70, 60, 630, 390));

    // Inside, a press is the widgets' own.
    QTest::mousePress(native, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(native, QPoint(350, 250));
    QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(350, 250));
    QCOMPARE(window.geometry(), QRect(70, 60, 630, 390));
}

void TestAppFrame::f11TogglesFullScreen() {
    QWidget window;
    new WindowFrame(&window);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F11);
    QTRY_VERIFY(window.isFullScreen());
    QTest::keyClick(&window, Qt::Key_F11);
    QTRY_VERIFY(!window.isFullScreen());
}

void TestAppFrame::themeHasEveryRole() {
    const AppTheme& theme = AppTheme::lightTheme();
    QCOMPARE(theme.roles().size(), 46);
    QCOMPARE(theme.color(QStringLiteral("primary")).rgba(), 0xFF6750A4u);
    QCOMPARE(theme.color(QStringLiteral("surfaceContainerLowest")).rgba(), 0xFFFFFFFFu);
    QCOMPARE(theme.color(QStringLiteral("outlineVariant")).rgba(), 0xFFD1D1D1u);
    QCOMPARE(theme.color(QStringLiteral("scrim")).rgba(), 0xFF000000u);
    QVERIFY(!theme.color(QStringLiteral("noSuchRole")).isValid());
    QCOMPARE(theme.palette().color(QPalette::Highlight).rgba(), 0xFF6750A4u);
}

void TestAppFrame::resolvesLocales_data() {
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Chinese, China") << "zh_CN" << "zh_CN";
    QTest::newRow("English, US") << "en_US" << "en_US";
    QTest::newRow("English, UK: same language") << "en_GB" << "en_US";
    QTest::newRow("German: the first") << "de_DE" << "zh_CN";
    QTest::newRow("C locale: the first") << "C" << "zh_CN";
}

void TestAppFrame::resolvesLocales() {
    QFETCH(QString, system);
    QFETCH(QString, expected);
    QCOMPARE(resolveLocale(QLocale(system), supportedLocales()).name(), expected);
}

void TestAppFrame::loadsQtChineseTranslations() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QVERIFY(installLocale(*app, QLocale(QLocale::Chinese, QLocale::China)));
    // A standard dialog button now reads Chinese.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

QTEST_MAIN(TestAppFrame)
#include "test_app_frame.moc"
