#include "app/locales.h"
#include "app/my_app.h"
#include "app/window_frame.h"
#include "app/window_manager.h"
#include "app/window_placement.h"
#include "platform/preferences/preferences.h"
#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/pageview/page_prompts.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace pagora;

Q_DECLARE_METATYPE(QList<pagora::ScreenArea>)

namespace {

// Takes Escape itself, as an editor does to drop what is typed.
class EscapeTaker : public QLineEdit {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Escape) return QLineEdit::keyPressEvent(event);
        ++escapes;
        event->accept();
    }
};

// The store of one run of the program, read as the program reads it at start.
std::unique_ptr<Preferences> storeOf(const QString& path) {
    auto store = std::make_unique<Preferences>(path);
    QCoro::waitFor(store->ready());
    return store;
}

// How far apart two colours are in lightness (0-255).
int contrast(QColor a, QColor b) { return std::abs(a.lightness() - b.lightness()); }

}  // namespace

class TestAppFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void centresOnTheScreenUnderTheCursor_data();
    void centresOnTheScreenUnderTheCursor();
    void restoredPlaceStaysOnAScreen_data();
    void restoredPlaceStaysOnAScreen();
    void windowPlaceComesBackAtTheNextStarts();
    void resizeEdges_data();
    void resizeEdges();
    void draggingAnEdgeResizesTheWindow();
    void f11TogglesFullScreen();
    void escapeLeavesFullScreenWhenNothingElseTakesIt();
    void themeHasEveryRole();
    void keyboardFocusIsARingNotAFill();
    void radioButtonsReadOnBothThemes_data();
    void radioButtonsReadOnBothThemes();
    void tooltipsFollowTheTheme_data();
    void tooltipsFollowTheTheme();
    void passwordPromptNamesTheFile();
    void resolvesLocales_data();
    void resolvesLocales();
    void loadsQtChineseTranslations();
};

void TestAppFrame::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // The program's style and colours, as at start.
    MyApp::installFrame(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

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

void TestAppFrame::restoredPlaceStaysOnAScreen_data() {
    QTest::addColumn<QList<ScreenArea>>("screens");
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("expected");  // null: centred as at a first start

    const ScreenArea left{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
    const ScreenArea right{QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1440)};
    QTest::newRow("where it was") << QList<ScreenArea>{left} << QRect(200, 100, 900, 600) << QRect(200, 100, 900, 600);
    QTest::newRow("on the second screen") << QList<ScreenArea>{left, right} << QRect(2500, 300, 1000, 800)
                                          << QRect(2500, 300, 1000, 800);
    QTest::newRow("second screen unplugged") << QList<ScreenArea>{left} << QRect(2500, 300, 1000, 800) << QRect();
    QTest::newRow("far off every screen") << QList<ScreenArea>{left} << QRect(-5000, -5000, 800, 600) << QRect();
    QTest::newRow("partly under the task bar") << QList<ScreenArea>{left} << QRect(100, 700, 800, 600)
                                               << QRect(100, 440, 800, 600);
    QTest::newRow("hanging off the left edge") << QList<ScreenArea>{left} << QRect(-300, 50, 800, 600) << QRect(0, 50, 800, 600);
    QTest::newRow("larger than the screen now") << QList<ScreenArea>{{QRect(0, 0, 1280, 800), std::nullopt}}
                                                << QRect(100, 100, 1900, 1000) << QRect(0, 0, 1280, 800);
    QTest::newRow("mostly on the right screen") << QList<ScreenArea>{left, right} << QRect(1800, 200, 1000, 700)
                                                << QRect(1920, 200, 1000, 700);
    QTest::newRow("never saved") << QList<ScreenArea>{left} << QRect() << QRect();
}

void TestAppFrame::restoredPlaceStaysOnAScreen() {
    QFETCH(QList<ScreenArea>, screens);
    QFETCH(QRect, saved);
    QFETCH(QRect, expected);
    QCOMPARE(restoredWindowGeometry(screens, saved).value_or(QRect()), expected);
}

void TestAppFrame::windowPlaceComesBackAtTheNextStarts() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    const QRect place(40, 30, 520, 380);  // within the test screen
    {
        // First start: nothing kept, so centred at its first size; moved and resized, then closed.
        auto store = storeOf(path);
        QWidget window;
        WindowManager::prepare(&window, store.get());
        QCOMPARE(window.size(), WindowManager::initialSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(place);
        QTRY_COMPARE(window.geometry(), place);
        window.close();
        store->flush();
    }
    {
        // Second start: there again; maximised, then closed.
        auto store = storeOf(path);
        QWidget window;
        WindowManager::prepare(&window, store.get());
        QCOMPARE(window.geometry(), place);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.isMaximized());
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        window.close();
        store->flush();
    }
    {
        // Third start: maximised, and un-maximising brings back the place it had.
        auto store = storeOf(path);
        QWidget window;
        WindowManager::prepare(&window, store.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.isMaximized());
        window.showNormal();
        QTRY_COMPARE(window.geometry(), place);
        // Left in full screen from the place it had: it comes back there, not full screen.
        window.showFullScreen();
        QTRY_VERIFY(window.isFullScreen());
        window.close();
        store->flush();
    }
    {
        auto store = storeOf(path);
        QWidget window;
        WindowManager::prepare(&window, store.get());
        QCOMPARE(window.geometry(), place);
        QVERIFY(!(window.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)));
        // A place on a screen that is gone: centred instead.
        store->setInt(QStringLiteral("windowX"), 9000);
        QWidget next;
        WindowManager::prepare(&next, store.get());
        QCOMPARE(next.size(), WindowManager::initialSize);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(screen.intersects(next.geometry()));
    }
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

void TestAppFrame::escapeLeavesFullScreenWhenNothingElseTakesIt() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit(&window);  // leaves Escape to the window
    auto* editor = new EscapeTaker;
    layout->addWidget(plain);
    layout->addWidget(editor);
    new WindowFrame(&window);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Out of full screen, Escape changes nothing of the window.
    QTest::keyClick(plain, Qt::Key_Escape);
    QVERIFY(!window.isFullScreen());

    // Maximised, then full screen: Escape in an editor that takes it stays full screen.
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    QTest::keyClick(&window, Qt::Key_F11);
    QTRY_VERIFY(window.isFullScreen());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(editor->escapes, 1);
    QVERIFY(window.isFullScreen());
    // Where nothing takes it, Escape leaves full screen, back to maximised.
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Escape);
    QTRY_VERIFY(!window.isFullScreen());
    QVERIFY(window.isMaximized());
    // F11 again and back: still maximised.
    QTest::keyClick(plain, Qt::Key_F11);
    QTRY_VERIFY(window.isFullScreen());
    QTest::keyClick(plain, Qt::Key_F11);
    QTRY_VERIFY(!window.isFullScreen());
    QVERIFY(window.isMaximized());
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

void TestAppFrame::keyboardFocusIsARingNotAFill() {
    for (const AppTheme* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
        applyTheme(*theme);
        const QColor ground = theme->color(QStringLiteral("surface"));
        QImage image(120, 60, QImage::Format_ARGB32);
        image.fill(ground);
        QStyleOptionFocusRect option;
        option.rect = QRect(10, 10, 100, 40);
        option.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange | QStyle::State_Enabled;
        option.palette = QApplication::palette();
        QPainter painter(&image);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
        painter.end();
        // Inside, the control shows as it is, not tinted like selected text; its edge is ringed.
        for (const QPoint inside : {QPoint(60, 30), QPoint(20, 20), QPoint(100, 40)})
            QCOMPARE(image.pixelColor(inside), ground);
        QVERIFY(contrast(image.pixelColor(60, 10), ground) > 60);
        QVERIFY(contrast(image.pixelColor(10, 30), ground) > 60);
    }
    applyTheme(AppTheme::lightTheme());
}

void TestAppFrame::radioButtonsReadOnBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("light") << false << false;
    QTest::newRow("light, chosen") << false << true;
    QTest::newRow("dark") << true << false;
    QTest::newRow("dark, chosen") << true << true;
}

void TestAppFrame::radioButtonsReadOnBothThemes() {
    QFETCH(bool, dark);
    QFETCH(bool, chosen);
    const AppTheme& theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    applyTheme(theme);
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette fill = panel.palette();
    fill.setColor(QPalette::Window, theme.color(QStringLiteral("surfaceContainerHigh")));
    panel.setPalette(fill);
    auto* button = new QRadioButton(&panel);
    button->setChecked(chosen);
    button->move(4, 4);
    panel.resize(button->sizeHint() + QSize(8, 8));
    const QImage shot = panel.grab().toImage();
    // The round button stands out from the panel under it, chosen or not.
    int most = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) most = std::max(most, contrast(shot.pixelColor(x, y), fill.color(QPalette::Window)));
    QVERIFY2(most > 80, qPrintable(QString::number(most)));
    applyTheme(AppTheme::lightTheme());
}

void TestAppFrame::tooltipsFollowTheTheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestAppFrame::tooltipsFollowTheTheme() {
    QFETCH(bool, dark);
    const auto tip = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
        return static_cast<QWidget*>(nullptr);
    };
    QTRY_VERIFY(!tip());  // the last one gone
    applyTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolTip::showText(window.mapToGlobal(QPoint(10, 10)), QStringLiteral("适合宽度"), &window);
    QTRY_VERIFY(tip());
    const QPalette palette = tip()->palette();
    const QColor ground = palette.color(QPalette::ToolTipBase), ink = palette.color(QPalette::ToolTipText);
    QVERIFY(contrast(ground, ink) > 120);
    // Never a white patch on the dark theme's screens.
    if (dark) QVERIFY2(ground.lightness() < 100, qPrintable(ground.name()));
    QToolTip::hideText();
    QTRY_VERIFY(!tip());
    applyTheme(AppTheme::lightTheme());
}

void TestAppFrame::passwordPromptNamesTheFile() {
    QWidget view;
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString path = QStringLiteral("/books/报告 2024.pdf");
    QByteArray given;
    int refused = 0;
    const auto ask = [&](bool wrong) {
        askDocumentPassword(&view, path, wrong, [&](const QByteArray& password) { given = password; }, [&] { ++refused; });
        return view.findChild<QInputDialog*>(QStringLiteral("passwordPrompt"));
    };

    QPointer<QInputDialog> prompt = ask(false);
    QVERIFY(prompt);
    QVERIFY(prompt->labelText().contains(QStringLiteral("“报告 2024.pdf”")));
    QVERIFY(prompt->labelText().contains(QStringLiteral("请输入密码")));
    QTRY_VERIFY(prompt->isVisible());
    // Room for the name and the password, not a strip of a box.
    QVERIFY2(prompt->width() >= 400, qPrintable(QString::number(prompt->width())));
    prompt->setTextValue(QStringLiteral("guess"));
    prompt->accept();
    QCOMPARE(given, QByteArray("guess"));
    QTRY_VERIFY(!prompt);

    // Asked again after a wrong one, still naming the file; cancelled.
    prompt = ask(true);
    QVERIFY(prompt);
    QVERIFY(prompt->labelText().contains(QStringLiteral("密码错误")));
    QVERIFY(prompt->labelText().contains(QStringLiteral("报告 2024.pdf")));
    prompt->reject();
    QCOMPARE(refused, 1);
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
