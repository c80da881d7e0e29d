#pragma once

#include "ui/overlay_canvas/vm/handlers/stroke_handler.h"

namespace pagora {

// Shapes: a stroke of the drag's start and its current end.
class ShapeHandler : public StrokeHandler {
public:
    using StrokeHandler::StrokeHandler;

    QString className() const override { return QStringLiteral("ShapeHandler"); }
    ToolType toolType() const override { return ToolType::shape; }
    void onPanStart(const DragDetails& details, int pageNumber, qreal scale) override;
    void onPanUpdate(const DragDetails& details) override;
};

}  // namespace pagora
