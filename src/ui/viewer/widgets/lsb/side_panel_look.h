#pragma once

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace pagora {

// A side's background: surfaceContainerLow with a thin grey line along the edge facing the page
// (the right edge on the left side, the left edge on the right side).
inline void paintSidePanel(QWidget* widget, Qt::Edge edge = Qt::RightEdge) {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), themeColor("surfaceContainerLow"));
    QColor line(128, 128, 128);
    line.setAlphaF(0.5);
    painter.setPen(QPen(line, 0.5));
    const qreal x = edge == Qt::RightEdge ? widget->width() - 0.25 : 0.25;
    painter.drawLine(QPointF(x, 0), QPointF(x, widget->height()));
}

// A theme colour for a style sheet, its alpha kept ("rgba(230, 230, 230, 18)").
inline QString cssColor(QColor colour, int alpha = -1) {
    if (alpha >= 0) colour.setAlpha(alpha);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

// Keeps a glyph button's icon drawn in a role of the current theme ("onSurfaceVariant"), whatever
// theme comes next.
inline void followGlyph(QAbstractButton* button, const QString& glyph, const char* role, int size = 18) {
    followLook(button, [button, glyph, role, size] {
        button->setIcon(glyphIcon(glyph, themeColor(role), size, button->devicePixelRatioF()));
    });
}

}  // namespace pagora
