#include "ui/overlay_canvas/vm/lasso_selection.h"

#include <QLineF>

#include <cmath>
#include <limits>

namespace pagora {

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
    for (const ControlPoint handle : {ControlPoint::topLeft, ControlPoint::topRight, ControlPoint::bottomLeft,
                                      ControlPoint::bottomRight, ControlPoint::rotate})
        if (QLineF(handlePosition(rect, handle), point).length() < handleRadius) return handle;
    return std::nullopt;
}

bool LassoSelection::isPointOnSelectionRect(QPointF point) const {
    if (!selectionRect || getControlPoint(*selectionRect, point)) return false;
    const QRectF& r = *selectionRect;
    return r.left() - handleRadius <= point.x() && point.x() < r.right() + handleRadius &&
           r.top() - handleRadius <= point.y() && point.y() < r.bottom() + handleRadius;
}

void LassoSelection::clearSelection() {
    selectedStrokes.clear();
    selectionRect.reset();
    lassoPath.reset();
    isDragging = false;
    lastPoint.reset();
    originalPoints.clear();
    rotationCenter.reset();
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
    for (const QPointF& point : stroke.points)
        if (closed.contains(point)) return true;
    return false;
}

void LassoSelection::calculateSelectionRect() {
    qreal left = std::numeric_limits<qreal>::max(), top = left;
    qreal right = std::numeric_limits<qreal>::lowest(), bottom = right;
    bool any = false;
    for (const StrokePtr& stroke : std::as_const(selectedStrokes))
        for (const QPointF& p : stroke->points) {
            any = true;
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    if (any) selectionRect = QRectF(QPointF(left, top), QPointF(right, bottom));
    else selectionRect.reset();
}

void LassoSelection::takeOriginalPoints() {
    originalPoints.clear();
    for (const StrokePtr& stroke : std::as_const(selectedStrokes)) originalPoints << stroke->points;
}

void LassoSelection::moveSelectedStrokes(QPointF delta) {
    if (selectedStrokes.isEmpty()) return;
    for (const StrokePtr& stroke : std::as_const(selectedStrokes))
        for (QPointF& p : stroke->points) p += delta;
    if (selectionRect) selectionRect->translate(delta);
}

void LassoSelection::handleControlPointDrag(ControlPoint handle, QPointF point) {
    if (!selectionRect) return;
    const QPointF d = point - lastPoint.value_or(point);
    lastPoint = point;
    QRectF& r = *selectionRect;
    // No minimum size and no renormalising: a corner dragged past the other edge mirrors.
    switch (handle) {
    case ControlPoint::topLeft: r.setLeft(r.left() + d.x()), r.setTop(r.top() + d.y()); break;
    case ControlPoint::topRight: r.setRight(r.right() + d.x()), r.setTop(r.top() + d.y()); break;
    case ControlPoint::bottomLeft: r.setLeft(r.left() + d.x()), r.setBottom(r.bottom() + d.y()); break;
    case ControlPoint::bottomRight: r.setRight(r.right() + d.x()), r.setBottom(r.bottom() + d.y()); break;
    case ControlPoint::rotate: break;
    }
}

void LassoSelection::resizeStrokes() {
    if (!selectionRect || selectedStrokes.isEmpty() || originalPoints.isEmpty()) return;
    qreal left = std::numeric_limits<qreal>::max(), top = left;
    qreal right = std::numeric_limits<qreal>::lowest(), bottom = right;
    for (const QPointF& o : std::as_const(originalPoints)) {
        left = std::min(left, o.x());
        right = std::max(right, o.x());
        top = std::min(top, o.y());
        bottom = std::max(bottom, o.y());
    }
    const QRectF& rect = *selectionRect;
    const qreal width = right - left;
    const qreal height = bottom - top;
    qsizetype i = 0;
    for (const StrokePtr& stroke : std::as_const(selectedStrokes))
        for (QPointF& p : stroke->points) {
            if (i >= originalPoints.size()) return;
            const QPointF o = originalPoints[i++];
            // An axis along which the originals do not spread (a straight line, one point) is
            // moved with the rectangle but not scaled: there is nothing to scale.
            p.setX(width > 0 ? rect.left() + (o.x() - left) * rect.width() / width : rect.left() + (o.x() - left));
            p.setY(height > 0 ? rect.top() + (o.y() - top) * rect.height() / height : rect.top() + (o.y() - top));
        }
}

void LassoSelection::handleRotation(QPointF point) {
    if (!selectionRect) return;
    if (!rotationCenter) {
        rotationCenter = selectionRect->center();  // the first movement only fixes the pivot
        return;
    }
    const QPointF c = *rotationCenter;
    const QPointF last = lastPoint.value_or(point);
    const qreal a1 = std::atan2(last.y() - c.y(), last.x() - c.x());
    const qreal a2 = std::atan2(point.y() - c.y(), point.x() - c.x());
    _rotateStrokes(a2 - a1);
    lastPoint = point;
}

void LassoSelection::_rotateStrokes(qreal angle) {
    if (!selectionRect || selectedStrokes.isEmpty() || !rotationCenter) return;
    const QPointF c = *rotationCenter;
    const qreal cos = std::cos(angle), sin = std::sin(angle);
    for (const StrokePtr& stroke : std::as_const(selectedStrokes))
        for (QPointF& q : stroke->points) {
            const QPointF d = q - c;
            q = c + QPointF(d.x() * cos - d.y() * sin, d.x() * sin + d.y() * cos);
        }
    calculateSelectionRect();
}

}  // namespace pagora
