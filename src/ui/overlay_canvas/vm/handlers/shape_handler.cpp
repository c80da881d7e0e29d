/*
 * Draws a shape by dragging, with the outline and any fill fixed from the settings at the start.
 */
#include "ui/overlay_canvas/vm/handlers/shape_handler.h"

#include "ui/overlay_canvas/vm/drawing_vm.h"

namespace pagora {

void ShapeHandler::onPanStart(const DragDetails& details, int page, qreal s) {
    const DrawingViewModel* drawing = _context.drawingViewModel;
    if (!drawing) return;
    const ShapeType type = drawing->shapeType();
    std::optional<StrokePaint> fill;
    // Lines and arrows enclose no area, so their fill stays unset.
    if (type != ShapeType::line && type != ShapeType::arrow) {
        fill = StrokePaint();
        fill->color = withOpacity(drawing->shapeFillColor(), drawing->shapeFillOpacity());
        fill->style = PaintingStyle::fill;
    }
    begin(details, page, s, linePaint(drawing->shapeColor(), drawing->shapeWidth()), std::make_shared<Shape>(type, fill));
}

void ShapeHandler::onPanUpdate(const DragDetails& details) {
    if (!_stroke) return;
    // The last end gives way to the new one: A, B becomes A, C. On the first move only the start
    // is there, and it must stay.
    if (_stroke->points.size() > 1) _stroke->points.removeLast();
    append(details);
}

}  // namespace pagora
