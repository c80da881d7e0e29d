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

// A shape's turn about the middle of its two points; the identity for anything else.
QTransform strokeTurn(const Stroke& stroke);
// What a stroke covers, page space, line width left out: the points of a line drawn by hand, the
// corners of a shape as it is turned, the frame of a text box's text.
QPolygonF strokeOutline(const Stroke& stroke);
QRectF strokeBounds(const Stroke& stroke);
// Whether a point lies within `radius` of what the stroke covers: of a line anywhere along it,
// anywhere inside a shape's or a text box's frame.
bool strokeHit(const Stroke& stroke, QPointF point, qreal radius);

// The page-space extent of a text box's text, from its top-left corner, drawn in `font`'s family.
QSizeF textExtent(const TextTool& text, const QFont& font);

}  // namespace pagora
