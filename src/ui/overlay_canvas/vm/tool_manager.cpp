/*
 * Passes pointer and drag events on to one current handler, which switchTool replaces through
 * ToolFactory. The constructor makes a pen handler at once, so the forwarding methods use the
 * pointer without a check. Handlers get the manager's own context, and a drag is expected as one
 * start, its updates and one end.
 */
#include "ui/overlay_canvas/vm/tool_manager.h"

#include "ui/overlay_canvas/vm/tool_factory.h"
#include "utils/logger.h"

namespace pagora {

ToolManager::ToolManager(ToolContext context) : _context(std::move(context)) {
    _currentHandler = ToolFactory::createHandler(ToolType::pen, _context);
    _currentHandler->onActivate();
    logger().d(QStringLiteral("ToolManager: Initialized, current tool: %1").arg(_currentHandler->className()));
}

void ToolManager::switchTool(ToolType tool) {
    logger().d(QStringLiteral("ToolManager: Switching tool - From %1 to %2")
                   .arg(_currentHandler->className(), printedToolType(tool)));
    // The old handler finishes before the next one is made: for the same tool type the factory
    // replaces the cached one. When createHandler throws, as for ToolType::image, the assignment
    // does not happen and the deactivated handler stays current.
    _currentHandler->onDeactivate();
    _currentHandler = ToolFactory::createHandler(tool, _context);
    _currentHandler->onActivate();
    logger().d(QStringLiteral("ToolManager: Tool switched, current tool: %1").arg(_currentHandler->className()));
}

void ToolManager::handlePointerDown(const PointerEvent& event) { _currentHandler->onPointerDown(event); }
void ToolManager::handlePointerMove(const PointerEvent& event) { _currentHandler->onPointerMove(event); }
void ToolManager::handlePointerHover(const PointerEvent& event) { _currentHandler->onPointerHover(event); }

void ToolManager::handlePanStart(const DragDetails& details, int pageNumber, qreal scale) {
    logger().d(QStringLiteral("ToolManager: Handling PanStart - Current tool: %1").arg(_currentHandler->className()));
    _currentHandler->onPanStart(details, pageNumber, scale);
}

void ToolManager::handlePanUpdate(const DragDetails& details) {
    logger().d(QStringLiteral("ToolManager: Handling PanUpdate - Current tool: %1").arg(_currentHandler->className()));
    _currentHandler->onPanUpdate(details);
}

void ToolManager::handlePanEnd() {
    logger().d(QStringLiteral("ToolManager: Handling PanEnd - Current tool: %1").arg(_currentHandler->className()));
    _currentHandler->onPanEnd();
}

void ToolManager::dispose() {
    logger().i(QStringLiteral("ToolManager: Disposing"));
    ToolFactory::dispose();
}

}  // namespace pagora
