/*
 * Turns a drag into a translucent freehand line: the marker's opacity goes into the colour's alpha
 * when the stroke starts, and each move adds one point.
 */
#include "ui/overlay_canvas/vm/handlers/marker_handler.h"

#include "ui/overlay_canvas/vm/drawing_vm.h"

namespace pagora {

void MarkerHandler::onPanStart(const DragDetails& details, int page, qreal s) {
    const DrawingViewModel* drawing = _context.drawingViewModel;
    if (!drawing) return;
    begin(details, page, s, linePaint(withOpacity(drawing->markerColor(), drawing->markerOpacity()), drawing->markerWidth()),
          std::make_shared<MTool>());
}

void MarkerHandler::onPanUpdate(const DragDetails& details) { append(details); }

}  // namespace pagora
