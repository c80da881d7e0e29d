#include "app/window_manager.h"

#include "app/window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pagora::WindowManager {

void prepare(QWidget* window) {
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window | Qt::FramelessWindowHint);
    window->setWindowState(window->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window->resize(initialSize);

    QList<ScreenArea> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) areas.append({screen->geometry(), screen->availableGeometry()});
    const int primary = static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen()));
    window->move(centredWindowPosition(areas, primary, QCursor::pos(), initialSize));

    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    // A plain Qt::Window without Qt::Tool is listed in the task bar.
}

}  // namespace pagora::WindowManager
