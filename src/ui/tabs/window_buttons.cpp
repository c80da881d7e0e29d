#include "ui/tabs/window_buttons.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/tint.h"

#include <QPainter>
#include <QPainterPath>

namespace pagora {

namespace {

QColor iconColour() { return themeColor("onSurfaceVariant"); }

}  // namespace

WindowButton::WindowButton(Icon icon, QWidget* parent) : QAbstractButton(parent), _icon(icon) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void WindowButton::setIcon(Icon icon) {
    if (icon == _icon) return;
    _icon = icon;
    update();
}

void WindowButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool closeHovered = _icon == Icon::close && (_hovered || isDown());
    if (closeHovered)
        painter.fillRect(rect(), QColor(232, 17, 35, isDown() ? 90 : 60));
    else if (_hovered || isDown())
        painter.fillRect(rect(), themeTint("onSurface", isDown() ? 0.16 : 0.09));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(iconColour(), 1.0));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = QRectF(rect()).center();
    const qreal s = 5.0;  // half the icon's size
    switch (_icon) {
    case Icon::minimize:
        painter.drawLine(QPointF(c.x() - s, c.y() + 0.5), QPointF(c.x() + s, c.y() + 0.5));
        break;
    case Icon::maximize:
        painter.drawRect(QRectF(c.x() - s + 0.5, c.y() - s + 0.5, 2 * s - 1, 2 * s - 1));
        break;
    case Icon::restore: {
        const QRectF front(c.x() - s + 0.5, c.y() - s + 2.5, 2 * s - 3, 2 * s - 3);
        painter.drawRect(front);
        QPainterPath back;
        back.moveTo(front.left() + 2, front.top());
        back.lineTo(front.left() + 2, front.top() - 2);
        back.lineTo(front.right() + 2, front.top() - 2);
        back.lineTo(front.right() + 2, front.bottom() - 2);
        back.lineTo(front.right(), front.bottom() - 2);
        painter.drawPath(back);
        break;
    }
    case Icon::close:
        painter.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
        painter.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
        break;
    }
}

TabCloseButton::TabCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    followLook(this, [this] { setToolTip(tr("关闭")); });
    setCursor(Qt::ArrowCursor);
    resize(sizeHint());
}

void TabCloseButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TabCloseButton::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TabCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeTint("onSurface", isDown() ? 0.18 : 0.1));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setPen(QPen(iconColour(), 1.2));
    const QPointF c = QRectF(rect()).center();
    const qreal s = 3.5;
    painter.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
    painter.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
}

OverflowButton::OverflowButton(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::NoFocus); }

void OverflowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeTint("onSurface", 0.09));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    }
    painter.setPen(QPen(iconColour(), 1.3));
    const QPointF c = QRectF(rect()).center();
    painter.drawLine(QPointF(c.x() - 4, c.y() - 2), QPointF(c.x(), c.y() + 2));
    painter.drawLine(QPointF(c.x(), c.y() + 2), QPointF(c.x() + 4, c.y() - 2));
}

}  // namespace pagora

#include "moc_window_buttons.cpp"
