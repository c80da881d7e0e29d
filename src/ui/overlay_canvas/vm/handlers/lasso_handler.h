#pragma once

#include "ui/overlay_canvas/vm/lasso_selection.h"
#include "ui/overlay_canvas/vm/tool_handler.h"

#include <QImage>
#include <QTransform>

namespace pagora {

// The lasso: encircle strokes to select them, then move the selection by dragging inside it,
// resize it by a corner, or turn it by the handle above it. Each move, resize or turn is one undo
// step; the selection can also be deleted, copied and pasted.
class LassoHandler : public ToolHandler {
public:
    using ToolHandler::ToolHandler;

    QString className() const override { return QStringLiteral("LassoHandler"); }
    ToolType toolType() const override { return ToolType::lasso; }
    void onDeactivate() override { dispose(); }
    void onPanStart(const DragDetails& details, int pageNumber, qreal scale) override;
    void onPanUpdate(const DragDetails& details) override;
    void onPanEnd() override;
    void draw(QPainter& painter, QSizeF size) const override;
    void dispose() override;
    StrokePtr currentStroke() const override { return _outline; }
    int feedbackPage() const override;
    QList<StrokePtr> liveStrokes() const override { return _selection.selectedStrokes; }

    const LassoSelection& selection() const { return _selection; }
    std::optional<ControlPoint> activeControlPoint() const { return _activeControlPoint; }
    int selectionPage() const { return _selectionPage; }
    bool hasSelection() const { return !_selection.selectedStrokes.isEmpty(); }
    // Removes the selected strokes from their page, as one undo step. False with nothing selected.
    bool deleteSelection();
    // Selects these strokes of a page (pasted ones, say).
    void select(int pageNumber, const QList<StrokePtr>& strokes);
    // The page's strokes changed (an undo, say): the selection keeps those still there, and its
    // box goes round them where they now are.
    void followPage(const QList<StrokePtr>& pageStrokes);

private:
    // While a grab goes on, the selection is shown as a picture taken at its start, moved, turned
    // or stretched with the edit: drawing hundreds of strokes anew in every frame would not keep up.
    void drawLifted(QPainter& painter) const;

    LassoSelection _selection;
    mutable QImage _lifted;
    mutable QRectF _liftedRect;       // page space
    mutable QTransform _liftedDevice;  // the painter's page-to-device mapping it was taken for
    StrokePtr _outline;
    std::optional<ControlPoint> _activeControlPoint;
    int _selectionPage = 0;  // the page whose strokes the selection holds
    bool _edited = false;    // strokes moved, resized or turned during this drag
};

}  // namespace pagora
