#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

namespace pagora {

// The eraser; what it removes and how its cursor looks come with the toolbar.
class EraserHandler : public ToolHandler {
public:
    using ToolHandler::ToolHandler;

    QString className() const override { return QStringLiteral("EraserHandler"); }
    ToolType toolType() const override { return ToolType::eraser; }
};

}  // namespace pagora
