#pragma once

#include "domain/models/action/draw_action.h"
#include "domain/models/tool/stroke.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <optional>

namespace pagora {

// What the lasso caught on a page and how it is being moved, resized or turned. Page space.
// Every edit is worked out from the strokes as they were when the grab began, so that a long
// drag gathers no error, and a turned shape keeps its form: it turns as a whole.
class LassoSelection {
public:
    static constexpr qreal handleRadius = 20;  // a press this close to a handle grabs it
    static constexpr qreal rotateOffset = 30;  // the rotate handle above the top edge
    // Every handle, in the order a press looks for them.
    static constexpr ControlPoint handles[] = {ControlPoint::topLeft, ControlPoint::topRight, ControlPoint::bottomLeft,
                                               ControlPoint::bottomRight, ControlPoint::rotate};

    QList<StrokePtr> selectedStrokes;
    std::optional<QRectF> selectionRect;
    std::optional<QPainterPath> lassoPath;
    bool isDragging = false;
    // The page's own rectangle: handles stay inside it, within reach, wherever the strokes are.
    std::optional<QRectF> pageBounds;

    static QPointF handlePosition(const QRectF& rect, ControlPoint handle);
    // The first handle (corners, then rotate) within the radius of the point.
    static std::optional<ControlPoint> getControlPoint(const QRectF& rect, QPointF point);
    // Where a handle of the current selection is shown and grabbed: on the page.
    QPointF handleAt(ControlPoint handle) const;
    std::optional<ControlPoint> controlPointAt(QPointF point) const;
    // Inside the selection grown by the radius, and on no handle.
    bool isPointOnSelectionRect(QPointF point) const;
    void clearSelection();
    void updateLassoPath(QPointF point);
    // Closes the lasso and catches the strokes with a point inside it.
    void handleLassoEnd(const QList<StrokePtr>& strokes);
    static bool isStrokeInLassoPath(const Stroke& stroke, const QPainterPath& path);
    void calculateSelectionRect();

    // A grab at `point`: the strokes as they are now are what the edit starts from.
    void beginEdit(QPointF point);
    // Each of these places the strokes for the pointer at `point`, from where the grab began.
    void moveSelectedStrokes(QPointF point);
    void handleControlPointDrag(ControlPoint handle, QPointF point);
    void handleRotation(QPointF point);
    // The state of each selected stroke when the grab began, in order.
    const QList<StrokeState>& originalStates() const { return _originals; }
    bool hasEdit() const { return !_originals.isEmpty(); }
    // How the edit so far moves, resizes or turns the strokes as they were at the grab, in page
    // space: what a picture of them taken then needs to show them now.
    const QTransform& editTransform() const { return _editTransform; }
    void endEdit();

private:
    // The selected strokes' points (and shapes' turns) as they were at the grab.
    void restoreGeometry();

    QList<StrokeState> _originals;
    QRectF _grabRect;
    QPointF _grabPoint;
    QTransform _editTransform;
};

}  // namespace pagora
