#include "ui/tabs/window_mover.h"

#include <QMouseEvent>
#include <QWindow>

namespace pagora {

WindowMover::WindowMover(QObject* parent) : QObject(parent) {}

void WindowMover::attach(QWidget* widget, EmptyTest isEmpty) {
    _targets.append({widget, std::move(isEmpty)});
    widget->installEventFilter(this);
}

bool WindowMover::isEmptyAt(QWidget* widget, QPoint position) const {
    for (const auto& [target, test] : _targets)
        if (target == widget) return !test || test(widget, position);
    return false;
}

bool WindowMover::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !isEmptyAt(widget, mouse->position().toPoint())) return false;
        QWidget* window = widget->window();
        if (window->windowHandle() && window->windowHandle()->startSystemMove()) return true;
        if (window->isMaximized() || window->isFullScreen()) return true;
        _movingWindow = window;
        _pressGlobal = mouse->globalPosition().toPoint();
        _windowStart = window->pos();
        return true;
    }
    case QEvent::MouseMove: {
        if (!_movingWindow) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        _movingWindow->move(_windowStart + mouse->globalPosition().toPoint() - _pressGlobal);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!_movingWindow) return false;
        _movingWindow.clear();
        return true;
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !isEmptyAt(widget, mouse->position().toPoint())) return false;
        emit toggleMaximizeRequested();
        return true;
    }
    default:
        return false;
    }
}

}  // namespace pagora

#include "moc_window_mover.cpp"
