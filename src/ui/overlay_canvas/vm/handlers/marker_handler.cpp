#include "ui/overlay_canvas/vm/handlers/marker_handler.h"

#include "ui/overlay_canvas/vm/drawing_vm.h"

namespace pagora {

void MarkerHandler::onPanStart(const DragDetails& details, int page, qreal s) {
    ToolHandler::onPanStart(details, page, s);
    const DrawingViewModel* drawing = _context.drawingViewModel;
    if (!drawing) return;
    StrokePaint paint;
    paint.color = withOpacity(drawing->markerColor(), drawing->markerOpacity());
    paint.style = PaintingStyle::stroke;
    paint.strokeWidth = drawing->markerWidth() / s;
    paint.cap = StrokeCap::round;
    paint.join = StrokeJoin::round;
    _stroke = std::make_shared<Stroke>(QList<QPointF>{toPageCoordinate(details.localPosition, s)}, page, paint,
                                       std::make_shared<MTool>());
}

void MarkerHandler::onPanUpdate(const DragDetails& details) {
    if (_stroke) _stroke->points.append(toPageCoordinate(details.localPosition, scale));
}

}  // namespace pagora
