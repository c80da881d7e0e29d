#include "ui/common/app_style.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace pagora {

namespace {

QColor faded(QColor colour, bool enabled) {
    if (!enabled) colour.setAlphaF(0.38f);
    return colour;
}

}  // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_FrameFocusRect: {
        // Only when the focus came by the keyboard, as Fusion does; a pointer click shows none.
        if (!(option->state & State_KeyboardFocusChange)) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(themeColor("primary"), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        painter->restore();
        return;
    }
    case PE_IndicatorRadioButton: {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool hovered = enabled && (option->state & State_MouseOver);
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const qreal side = std::min(box.width(), box.height());
        const QRectF ring(box.center() - QPointF(side, side) / 2, QSizeF(side, side));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(option->palette.base());
        const QColor edge = on ? themeColor("primary") : hovered ? themeColor("onSurfaceVariant") : themeColor("outline");
        painter->setPen(QPen(faded(edge, enabled), 1.5));
        painter->drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
        if (on) {
            const qreal dot = side * 0.25;
            painter->setPen(Qt::NoPen);
            painter->setBrush(faded(themeColor("primary"), enabled));
            painter->drawEllipse(ring.center(), dot, dot);
        }
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

}  // namespace pagora

#include "moc_app_style.cpp"
