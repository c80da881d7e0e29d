#pragma once

#include "domain/models/tool/stroke.h"

#include <QPainter>
#include <QPainterPath>

namespace pagora {

// Draws a stroke in page space (the painter is already scaled to the page), by its tool's type.
void drawStroke(QPainter& painter, const Stroke& stroke);

// A shape's outline path from A (first point) to B (last point).
QPainterPath shapePath(ShapeType type, QPointF a, QPointF b);

QPen strokePen(const StrokePaint& paint);

// The page-space extent of a text box's text, from its top-left corner, drawn in `font`'s family.
QSizeF textExtent(const TextTool& text, const QFont& font);

}  // namespace pagora
