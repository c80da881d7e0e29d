/*
 * Keeps the one stroke in progress that the drawing tools share: begin() creates it, append()
 * extends it, and commit() hands it to the marker view model.
 */
#include "ui/overlay_canvas/vm/handlers/stroke_handler.h"

#include "ui/overlay_marker/vm/marker_vm.h"

#include <QtMath>

namespace pagora {

quint32 withOpacity(quint32 color, double opacity) {
    // Clamped so that it fits the top byte: an opacity of 1.2 gives 306, held to 255.
    const quint32 alpha = static_cast<quint32>(qBound(0, qRound(opacity * 255), 255));
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

StrokePaint linePaint(quint32 color, double width) {
    StrokePaint paint;
    paint.color = color;
    paint.style = PaintingStyle::stroke;
    paint.strokeWidth = width;
    paint.cap = StrokeCap::round;
    paint.join = StrokeJoin::round;
    return paint;
}

void StrokeHandler::begin(const DragDetails& details, int page, qreal s, StrokePaint paint, std::shared_ptr<Tool> tool) {
    ToolHandler::onPanStart(details, page, s);
    _stroke = std::make_shared<Stroke>(QList<QPointF>{toPageCoordinate(details.localPosition, s)}, page, paint,
                                       std::move(tool));
}

void StrokeHandler::append(const DragDetails& details) {
    if (_stroke) _stroke->points.append(toPageCoordinate(details.localPosition, scale));
}

bool StrokeHandler::commit() {
    // Emptied before the stroke is handed over, so it cannot be committed twice, even if adding it
    // throws.
    const StrokePtr stroke = std::exchange(_stroke, nullptr);
    if (!stroke) return false;
    // With no marker view model the stroke is dropped, yet the result is still true.
    if (_context.markerViewModel) _context.markerViewModel->addStroke(stroke, stroke->pageNumber);
    return true;
}

void StrokeHandler::onPanEnd() { commit(); }

}  // namespace pagora
