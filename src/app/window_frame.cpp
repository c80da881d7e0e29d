/*
 * Gives a frameless window its resize borders and full screen switching through one event filter
 * installed on two objects. The native window delivers pointer events, which set the cursor and
 * start or follow a resize; the widget delivers the Escape key. A press first offers the resize to
 * the window system, and only if that declines do _dragEdges, _pressGlobal and _startGeometry
 * carry the drag from press to release.
 */
#include "app/window_frame.h"

#include "ui/common/shortcuts.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace pagora {

WindowFrame::WindowFrame(QWidget* window) : QObject(window), _window(window) {
    // The native window sees every pointer move, whichever child widget is under the pointer.
    window->winId();
    // windowHandle() is null until the winId() call above has created the native window.
    // WindowManager::prepare therefore has to run before this constructor.
    window->windowHandle()->installEventFilter(this);
    // Keys no widget took come up to the window itself.
    window->installEventFilter(this);
    // F11 (unless changed): the whole screen for the window, and back.
    Shortcuts::bind(Shortcut::fullScreen, window, [this] { setFullScreen(!_window->isFullScreen()); });
}

void WindowFrame::setFullScreen(bool on) {
    // Without this return, a second call with `on` would overwrite _maximizedBefore with false.
    if (on == _window->isFullScreen()) return;
    if (on) {
        // Read before showFullScreen(), which clears the maximised state.
        _maximizedBefore = _window->isMaximized();
        _window->showFullScreen();
    } else if (_maximizedBefore) {
        _window->showMaximized();
    } else {
        _window->showNormal();
    }
}

// With a size of 800 x 600 and a border of 6, x from 0 to 5 is left and from 794 is right, so (3,
// 598) gives left and bottom.
Qt::Edges WindowFrame::edgesAt(QPoint position, QSize windowSize, int border) {
    Qt::Edges edges;
    if (position.x() < border) edges |= Qt::LeftEdge;
    if (position.x() >= windowSize.width() - border) edges |= Qt::RightEdge;
    if (position.y() < border) edges |= Qt::TopEdge;
    if (position.y() >= windowSize.height() - border) edges |= Qt::BottomEdge;
    return edges;
}

void WindowFrame::setResizeCursor(Qt::Edges edges) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Corners are tested first, since they would also match the single-edge tests below.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;

    // Override cursors form a stack shared by the whole application. One entry is pushed, later
    // shapes replace it, and one restore removes it; pushing for each move would leave the resize
    // cursor stuck.
    if (edges && !_cursorOverridden) {
        QGuiApplication::setOverrideCursor(shape);
        _cursorOverridden = true;
    } else if (edges) {
        QGuiApplication::changeOverrideCursor(shape);
    } else if (_cursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        _cursorOverridden = false;
    }
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window) {
        // Escape leaves full screen when nothing inside (an editor, a selection) wanted it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && _window->isFullScreen()) {
            setFullScreen(false);
            return true;
        }
        return false;
    }
    // edgesAt knows only sizes, so the window's state is checked here.
    const bool resizable = !_window->isMaximized() && !_window->isFullScreen();
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (_dragEdges) {
            // The window system offered no resize of its own: follow the pointer.
            const QPoint delta = mouse->globalPosition().toPoint() - _pressGlobal;
            // Counted from the geometry at the press, not the current one, so that steps refused
            // below do not add up to an offset.
            QRect geometry = _startGeometry;
            if (_dragEdges & Qt::LeftEdge) geometry.setLeft(geometry.left() + delta.x());
            if (_dragEdges & Qt::RightEdge) geometry.setRight(geometry.right() + delta.x());
            if (_dragEdges & Qt::TopEdge) geometry.setTop(geometry.top() + delta.y());
            if (_dragEdges & Qt::BottomEdge) geometry.setBottom(geometry.bottom() + delta.y());
            // A step that makes either side too small is dropped whole: from a width of 300 with a
            // minimum of 200, moving the right edge by -100 is applied and by -101 is not.
            const QSize minimum = _window->minimumSizeHint().expandedTo(QSize(200, 120));
            if (geometry.width() >= minimum.width() && geometry.height() >= minimum.height())
                _window->setGeometry(geometry);
            return true;
        }
        // While a button is held the cursor stays as it is, so a drag begun inside can cross the
        // border.
        if (mouse->buttons() == Qt::NoButton)
            setResizeCursor(resizable ? edgesAt(mouse->position().toPoint(), _window->size()) : Qt::Edges());
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!resizable || mouse->button() != Qt::LeftButton) return false;
        const Qt::Edges edges = edgesAt(mouse->position().toPoint(), _window->size());
        if (!edges) return false;
        if (_window->windowHandle()->startSystemResize(edges)) return true;
        // Edges set here mark a drag in progress until the release.
        _dragEdges = edges;
        _pressGlobal = mouse->globalPosition().toPoint();
        _startGeometry = _window->geometry();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!_dragEdges) return false;
        _dragEdges = {};
        // The press was kept from the widgets, so its release is too.
        return true;
    case QEvent::Leave:
        // During a drag the pointer may run ahead of the window; the cursor is kept then.
        if (!_dragEdges) setResizeCursor({});
        return false;
    default:
        return false;
    }
}

}  // namespace pagora

#include "moc_window_frame.cpp"
