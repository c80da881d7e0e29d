#include "app/window_manager.h"

#include "app/window_placement.h"
#include "platform/preferences/app_settings.h"
#include "platform/preferences/preferences.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace pagora::WindowManager {

namespace {

const QString xKey = QStringLiteral("windowX");
const QString yKey = QStringLiteral("windowY");
const QString widthKey = QStringLiteral("windowWidth");
const QString heightKey = QStringLiteral("windowHeight");
const QString maximizedKey = QStringLiteral("windowMaximized");

QList<ScreenArea> screenAreas() {
    QList<ScreenArea> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

std::optional<QRect> savedGeometry(const Preferences& store) {
    const auto x = store.getInt(xKey), y = store.getInt(yKey), width = store.getInt(widthKey), height = store.getInt(heightKey);
    if (!x || !y || !width || !height) return std::nullopt;
    return QRect(int(*x), int(*y), int(*width), int(*height));
}

// Writes the window's place (its size out of maximised and full screen) when it closes and when
// the program quits, whichever comes first.
class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QWidget* window, Preferences* store) : QObject(window), _window(window), _store(store) {
        window->installEventFilter(this);
        connect(qApp, &QCoreApplication::aboutToQuit, this, &PlacementKeeper::keep);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            keep();
        } else if (event->type() == QEvent::WindowStateChange && _window->isFullScreen()) {
            // Full screen is not kept; what the window was before it is.
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if (!(change->oldState() & Qt::WindowFullScreen)) _maximizedBeforeFullScreen = change->oldState() & Qt::WindowMaximized;
        }
        return false;
    }

private:
    void keep() {
        if (!_store || !_window) return;
        const bool full = _window->isFullScreen();
        const bool maximized = full ? _maximizedBeforeFullScreen : _window->isMaximized();
        const QRect geometry = full || _window->isMaximized() ? _window->normalGeometry() : _window->geometry();
        if (!geometry.isValid() || geometry.isEmpty()) return;
        // Writes in flight are waited for at exit.
        _store->setInt(xKey, geometry.x());
        _store->setInt(yKey, geometry.y());
        _store->setInt(widthKey, geometry.width());
        _store->setInt(heightKey, geometry.height());
        _store->setBool(maximizedKey, maximized);
    }

    QPointer<QWidget> _window;
    QPointer<Preferences> _store;
    bool _maximizedBeforeFullScreen = false;
};

}  // namespace

void prepare(QWidget* window, Preferences* store) {
    // Before anything creates the native window, which takes the background it is made with.
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window | Qt::FramelessWindowHint);
    window->setWindowState(window->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));

    const QList<ScreenArea> areas = screenAreas();
    const std::optional<QRect> saved = store ? savedGeometry(*store) : std::nullopt;
    if (const std::optional<QRect> restored = saved ? restoredWindowGeometry(areas, *saved) : std::nullopt) {
        window->setGeometry(*restored);
        // Maximised from the place it had: restoring it later brings the window back there.
        if (store->getBool(maximizedKey).value_or(false)) window->setWindowState(Qt::WindowMaximized);
    } else {
        window->resize(initialSize);
        const int primary = static_cast<int>(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
        window->move(centredWindowPosition(areas, primary, QCursor::pos(), initialSize));
    }
    if (store) new PlacementKeeper(window, store);
    // A plain Qt::Window without Qt::Tool is listed in the task bar.
}

void prepare(QWidget* window) { prepare(window, AppSettings::instance().store()); }

}  // namespace pagora::WindowManager
