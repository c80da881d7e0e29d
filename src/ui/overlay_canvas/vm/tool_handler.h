#pragma once

#include "domain/models/tool/stroke.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>

class QPainter;

namespace pagora {

class DrawingViewModel;
class MarkerViewModel;

// What every handler works with: the open book's annotations and the current tool settings.
struct ToolContext {
    QPointer<MarkerViewModel> markerViewModel;
    QPointer<DrawingViewModel> drawingViewModel;
};

// A pointer event on a page overlay; the position is in overlay pixels (from the page's top-left).
struct PointerEvent {
    QPointF localPosition;
};
using DragDetails = PointerEvent;

// Overlay pixels to page space.
inline QPointF toPageCoordinate(QPointF position, qreal scale) { return position / scale; }

// One tool's behaviour on the pages: what it does with presses, moves and drags. Handlers are made
// by the ToolFactory; every operation does nothing unless a handler says otherwise.
class ToolHandler {
public:
    explicit ToolHandler(ToolContext context) : _context(std::move(context)) {}
    virtual ~ToolHandler() = default;
    ToolHandler(const ToolHandler&) = delete;
    ToolHandler& operator=(const ToolHandler&) = delete;

    // For log lines: "PenHandler".
    virtual QString className() const = 0;
    virtual ToolType toolType() const = 0;

    virtual void onActivate() {}
    virtual void onDeactivate() { dispose(); }
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerMove(const PointerEvent&) {}
    virtual void onPointerHover(const PointerEvent&) {}
    virtual void onPanStart(const DragDetails&, int pageNumber, qreal scale) {
        this->pageNumber = pageNumber;
        this->scale = scale;
    }
    virtual void onPanUpdate(const DragDetails&) {}
    virtual void onPanEnd() {}
    // Live feedback over a page, in page space (asked of the eraser and the lasso only).
    virtual void draw(QPainter&, QSizeF) const {}
    virtual void dispose() {}
    // The stroke being made, if any; the page's painter draws it.
    virtual StrokePtr currentStroke() const { return nullptr; }
    // The page whose overlay shows this handler's feedback (the eraser's cursor, the lasso's
    // selection); 0 when it has none.
    virtual int feedbackPage() const { return 0; }
    // Committed strokes of the feedback page that the handler draws itself while it works on
    // them (the lasso's selection); the page's layer leaves them out meanwhile.
    virtual QList<StrokePtr> liveStrokes() const { return {}; }

    // Unset (0) until the overlay's build or a drag start assigns them.
    int pageNumber = 0;
    qreal scale = 1;
    // The page's size in page space, when the overlay has said it.
    QSizeF pageSize;

protected:
    ToolContext _context;
};

using ToolHandlerPtr = std::shared_ptr<ToolHandler>;

}  // namespace pagora
