#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

namespace pagora {

// The lasso; catching, moving and turning strokes come with the toolbar.
class LassoHandler : public ToolHandler {
public:
    using ToolHandler::ToolHandler;

    QString className() const override { return QStringLiteral("LassoHandler"); }
    ToolType toolType() const override { return ToolType::lasso; }
};

}  // namespace pagora
