#include "ui/overlay_canvas/vm/lasso_selection.h"

#include "ui/overlay_canvas/painters/stroke_painter.h"

#include <QLineF>
#include <QTransform>

#include <cmath>

namespace pagora {

namespace {

bool isTurnable(const Stroke& stroke) {
    const auto* shape = dynamic_cast<const Shape*>(stroke.tool.get());
    // Lines and arrows turn exactly by their two ends; other shapes keep their form by an angle.
    return shape && shape->shapeType != ShapeType::line && shape->shapeType != ShapeType::arrow;
}

Shape* shapeOf(Stroke& stroke) { return dynamic_cast<Shape*>(stroke.tool.get()); }

}  // namespace

QPointF LassoSelection::handlePosition(const QRectF& rect, ControlPoint handle) {
    switch (handle) {
    case ControlPoint::topLeft: return rect.topLeft();
    case ControlPoint::topRight: return rect.topRight();
    case ControlPoint::bottomLeft: return rect.bottomLeft();
    case ControlPoint::bottomRight: return rect.bottomRight();
    case ControlPoint::rotate: return QPointF(rect.center().x(), rect.top() - rotateOffset);
    }
    return {};
}

std::optional<ControlPoint> LassoSelection::getControlPoint(const QRectF& rect, QPointF point) {
    for (const ControlPoint handle : handles)
        if (QLineF(handlePosition(rect, handle), point).length() < handleRadius) return handle;
    return std::nullopt;
}

QPointF LassoSelection::handleAt(ControlPoint handle) const {
    if (!selectionRect) return {};
    QPointF at = handlePosition(*selectionRect, handle);
    if (!pageBounds) return at;
    const QRectF room = pageBounds->adjusted(6, 6, -6, -6);
    // No room above the selection: the rotate handle goes below it.
    if (handle == ControlPoint::rotate && at.y() < room.top())
        at.setY(std::min(selectionRect->bottom() + rotateOffset, room.bottom()));
    if (room.isValid()) at = QPointF(std::clamp(at.x(), room.left(), room.right()), std::clamp(at.y(), room.top(), room.bottom()));
    return at;
}

std::optional<ControlPoint> LassoSelection::controlPointAt(QPointF point) const {
    if (!selectionRect) return std::nullopt;
    for (const ControlPoint handle : handles)
        if (QLineF(handleAt(handle), point).length() < handleRadius) return handle;
    return std::nullopt;
}

bool LassoSelection::isPointOnSelectionRect(QPointF point) const {
    if (!selectionRect || controlPointAt(point)) return false;
    const QRectF& r = *selectionRect;
    return r.left() - handleRadius <= point.x() && point.x() < r.right() + handleRadius &&
           r.top() - handleRadius <= point.y() && point.y() < r.bottom() + handleRadius;
}

void LassoSelection::clearSelection() {
    selectedStrokes.clear();
    selectionRect.reset();
    lassoPath.reset();
    isDragging = false;
    _originals.clear();
}

void LassoSelection::updateLassoPath(QPointF point) {
    if (!lassoPath) lassoPath = QPainterPath(point);
    else lassoPath->lineTo(point);
}

void LassoSelection::handleLassoEnd(const QList<StrokePtr>& strokes) {
    if (!lassoPath) return;
    lassoPath->closeSubpath();
    lassoPath->setFillRule(Qt::WindingFill);
    selectedStrokes.clear();
    for (const StrokePtr& stroke : strokes)
        if (stroke && isStrokeInLassoPath(*stroke, *lassoPath)) selectedStrokes.append(stroke);
    if (!selectedStrokes.isEmpty()) calculateSelectionRect();
    lassoPath.reset();
}

bool LassoSelection::isStrokeInLassoPath(const Stroke& stroke, const QPainterPath& path) {
    QPainterPath closed = path;
    closed.setFillRule(Qt::WindingFill);
    // A stroke is caught where it is seen: a turned shape by its turned corners, a text box by its
    // frame, not only by the points that define them.
    for (const QPointF& point : strokeOutline(stroke))
        if (closed.contains(point)) return true;
    return false;
}

void LassoSelection::calculateSelectionRect() {
    std::optional<QRectF> bounds;
    for (const StrokePtr& stroke : std::as_const(selectedStrokes)) {
        if (stroke->points.isEmpty()) continue;
        // What is seen of each: a text box's frame, not its corner alone.
        const QRectF box = strokeBounds(*stroke);
        bounds = bounds ? bounds->united(box) : box;
    }
    selectionRect = bounds;
}

void LassoSelection::beginEdit(QPointF point) {
    _originals.clear();
    for (const StrokePtr& stroke : std::as_const(selectedStrokes)) _originals << StrokeState::of(*stroke);
    _grabRect = selectionRect.value_or(QRectF());
    _grabPoint = point;
    _editTransform.reset();
}

void LassoSelection::endEdit() {
    _originals.clear();
    _editTransform.reset();
    isDragging = false;
}

void LassoSelection::restoreGeometry() {
    for (qsizetype i = 0; i < selectedStrokes.size() && i < _originals.size(); ++i) {
        Stroke& stroke = *selectedStrokes[i];
        stroke.points = _originals[i].points;
        if (Shape* shape = shapeOf(stroke))
            if (const auto* was = dynamic_cast<const Shape*>(_originals[i].tool.get())) shape->rotation = was->rotation;
    }
}

void LassoSelection::moveSelectedStrokes(QPointF point) {
    if (selectedStrokes.isEmpty() || _originals.isEmpty()) return;
    const QPointF delta = point - _grabPoint;
    restoreGeometry();
    for (const StrokePtr& stroke : std::as_const(selectedStrokes))
        for (QPointF& p : stroke->points) p += delta;
    selectionRect = _grabRect.translated(delta);
    _editTransform = QTransform::fromTranslate(delta.x(), delta.y());
}

void LassoSelection::handleControlPointDrag(ControlPoint handle, QPointF point) {
    if (!selectionRect || _originals.isEmpty()) return;
    const QPointF d = point - _grabPoint;
    QRectF r = _grabRect;
    // No minimum size and no renormalising: a corner dragged past the other edge mirrors.
    switch (handle) {
    case ControlPoint::topLeft: r.setLeft(r.left() + d.x()), r.setTop(r.top() + d.y()); break;
    case ControlPoint::topRight: r.setRight(r.right() + d.x()), r.setTop(r.top() + d.y()); break;
    case ControlPoint::bottomLeft: r.setLeft(r.left() + d.x()), r.setBottom(r.bottom() + d.y()); break;
    case ControlPoint::bottomRight: r.setRight(r.right() + d.x()), r.setBottom(r.bottom() + d.y()); break;
    case ControlPoint::rotate: return;
    }
    selectionRect = r;
    const QRectF& from = _grabRect;
    // An axis along which the originals do not spread (a straight line, one point) is moved with
    // the rectangle but not scaled: there is nothing to scale.
    const qreal sx = from.width() > 0 ? r.width() / from.width() : 1;
    const qreal sy = from.height() > 0 ? r.height() / from.height() : 1;
    const auto map = [&](QPointF o) {
        return QPointF(r.left() + (o.x() - from.left()) * sx, r.top() + (o.y() - from.top()) * sy);
    };
    _editTransform = QTransform::fromTranslate(-from.left(), -from.top()) * QTransform::fromScale(sx, sy) *
                     QTransform::fromTranslate(r.left(), r.top());
    restoreGeometry();
    for (const StrokePtr& stroke : std::as_const(selectedStrokes)) {
        Shape* shape = shapeOf(*stroke);
        if (!shape || shape->rotation == 0 || stroke->points.size() < 2) {
            for (QPointF& p : stroke->points) p = map(p);
            continue;
        }
        // A turned shape: its middle goes where the rectangle takes it, and its own width and
        // height grow as much as the rectangle does along them, so that it stays the same form.
        const QPointF a = stroke->points.first(), b = stroke->points.last();
        const QPointF c = (a + b) / 2;
        const qreal angle = qDegreesToRadians(shape->rotation);
        const qreal alongX = std::hypot(sx * std::cos(angle), sy * std::sin(angle));
        const qreal alongY = std::hypot(sx * std::sin(angle), sy * std::cos(angle));
        const QPointF nc = map(c);
        const QPointF half((b.x() - a.x()) / 2 * alongX, (b.y() - a.y()) / 2 * alongY);
        stroke->points.first() = nc - half;
        stroke->points.last() = nc + half;
    }
}

void LassoSelection::handleRotation(QPointF point) {
    if (!selectionRect || _originals.isEmpty()) return;
    const QPointF c = _grabRect.center();  // the pivot: the selection's middle at the grab
    const qreal angle = std::atan2(point.y() - c.y(), point.x() - c.x()) -
                        std::atan2(_grabPoint.y() - c.y(), _grabPoint.x() - c.x());
    const qreal cos = std::cos(angle), sin = std::sin(angle);
    _editTransform = QTransform::fromTranslate(-c.x(), -c.y()) * QTransform().rotateRadians(angle) *
                     QTransform::fromTranslate(c.x(), c.y());
    const auto turn = [&](QPointF q) {
        const QPointF d = q - c;
        return c + QPointF(d.x() * cos - d.y() * sin, d.x() * sin + d.y() * cos);
    };
    restoreGeometry();
    for (const StrokePtr& stroke : std::as_const(selectedStrokes)) {
        if (isTurnable(*stroke) && stroke->points.size() >= 2) {
            // The shape as a whole: its middle goes round the pivot, and it turns by as much.
            const QPointF middle = (stroke->points.first() + stroke->points.last()) / 2;
            const QPointF shift = turn(middle) - middle;
            for (QPointF& p : stroke->points) p += shift;
            Shape* shape = shapeOf(*stroke);
            shape->rotation = std::remainder(shape->rotation + qRadiansToDegrees(angle), 360.0);
            continue;
        }
        for (QPointF& q : stroke->points) q = turn(q);
    }
    calculateSelectionRect();
}

}  // namespace pagora
