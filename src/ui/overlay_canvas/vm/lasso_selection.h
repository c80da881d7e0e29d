#pragma once

#include "domain/models/tool/stroke.h"

#include <QPainterPath>
#include <QRectF>

#include <optional>

namespace pagora {

// What the lasso caught on a page and how it is being moved, resized or turned. Page space.
class LassoSelection {
public:
    static constexpr qreal handleRadius = 20;  // a press this close to a handle grabs it
    static constexpr qreal rotateOffset = 30;  // the rotate handle above the top edge

    QList<StrokePtr> selectedStrokes;
    std::optional<QRectF> selectionRect;
    std::optional<QPainterPath> lassoPath;
    bool isDragging = false;
    std::optional<QPointF> lastPoint;
    QList<QPointF> originalPoints;
    std::optional<QPointF> rotationCenter;

    static QPointF handlePosition(const QRectF& rect, ControlPoint handle);
    // The first handle (corners, then rotate) within the radius of the point.
    static std::optional<ControlPoint> getControlPoint(const QRectF& rect, QPointF point);
    // Inside the selection grown by the radius, and on no handle.
    bool isPointOnSelectionRect(QPointF point) const;
    void clearSelection();
    void updateLassoPath(QPointF point);
    // Closes the lasso and catches the strokes with a point inside it.
    void handleLassoEnd(const QList<StrokePtr>& strokes);
    static bool isStrokeInLassoPath(const Stroke& stroke, const QPainterPath& path);
    void calculateSelectionRect();
    void moveSelectedStrokes(QPointF delta);
    void handleControlPointDrag(ControlPoint handle, QPointF point);
    void resizeStrokes();
    void handleRotation(QPointF point);
    // Every point of every selected stroke, in order, as the grab starts.
    void takeOriginalPoints();

private:
    void _rotateStrokes(qreal angle);
};

}  // namespace pagora
