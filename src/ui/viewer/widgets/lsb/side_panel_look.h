#pragma once

#include "theme/app_theme.h"

#include <QPainter>
#include <QWidget>

namespace pagora {

// The left side's background: surfaceContainerLow with a thin grey line along the right edge.
inline void paintSidePanel(QWidget* widget) {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), themeColor("surfaceContainerLow"));
    QColor line(128, 128, 128);
    line.setAlphaF(0.5);
    painter.setPen(QPen(line, 0.5));
    painter.drawLine(QPointF(widget->width() - 0.25, 0), QPointF(widget->width() - 0.25, widget->height()));
}

}  // namespace pagora
