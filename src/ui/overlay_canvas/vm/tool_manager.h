#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

namespace pagora {

// A book's current tool: forwards the page overlays' events to the one current handler.
class ToolManager {
public:
    explicit ToolManager(ToolContext context);

    const ToolHandlerPtr& currentHandler() const { return _currentHandler; }
    const ToolContext& context() const { return _context; }

    void switchTool(ToolType tool);
    void handlePointerDown(const PointerEvent& event);
    void handlePointerMove(const PointerEvent& event);
    void handlePointerHover(const PointerEvent& event);
    void handlePanStart(const DragDetails& details, int pageNumber, qreal scale);
    void handlePanUpdate(const DragDetails& details);
    void handlePanEnd();
    void dispose();

private:
    ToolContext _context;
    ToolHandlerPtr _currentHandler;
};

}  // namespace pagora
