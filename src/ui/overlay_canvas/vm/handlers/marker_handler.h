#pragma once

#include "ui/overlay_canvas/vm/handlers/stroke_handler.h"

namespace pagora {

// The marker pen: a broad translucent freehand line.
class MarkerHandler : public StrokeHandler {
public:
    using StrokeHandler::StrokeHandler;

    QString className() const override { return QStringLiteral("MarkerHandler"); }
    ToolType toolType() const override { return ToolType::marker; }
    void onPanStart(const DragDetails& details, int pageNumber, qreal scale) override;
    void onPanUpdate(const DragDetails& details) override;
};

}  // namespace pagora
