#include "ui/overlay_canvas/vm/handlers/stroke_handler.h"

#include "ui/overlay_marker/marker_vm.h"

#include <QtMath>

namespace pagora {

quint32 withOpacity(quint32 color, double opacity) {
    const quint32 alpha = static_cast<quint32>(qBound(0, qRound(opacity * 255), 255));
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

bool StrokeHandler::commit() {
    const StrokePtr stroke = std::exchange(_stroke, nullptr);
    if (!stroke) return false;
    if (_context.markerViewModel) _context.markerViewModel->addStroke(stroke, stroke->pageNumber);
    return true;
}

void StrokeHandler::onPanEnd() { commit(); }

}  // namespace pagora
