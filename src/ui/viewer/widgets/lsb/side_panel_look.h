#pragma once

#include "theme/app_theme.h"

#include <QPainter>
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

}  // namespace pagora
