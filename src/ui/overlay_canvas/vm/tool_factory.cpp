/*
 * Builds the handler for a tool type and keeps the newest one per type in a static hash.
 * createHandler first removes and disposes of the handler kept for that type, then has
 * _createNewHandler build the next from the given context and stores it. dispose() disposes of the
 * kept handlers and empties the hash. Handlers are shared pointers, so one that was disposed of
 * still exists while someone holds it.
 */
#include "ui/overlay_canvas/vm/tool_factory.h"

#include "ui/overlay_canvas/vm/handlers/eraser_handler.h"
#include "ui/overlay_canvas/vm/handlers/lasso_handler.h"
#include "ui/overlay_canvas/vm/handlers/marker_handler.h"
#include "ui/overlay_canvas/vm/handlers/pen_handler.h"
#include "ui/overlay_canvas/vm/handlers/shape_handler.h"
#include "ui/overlay_canvas/vm/handlers/text_handler.h"
#include "utils/logger.h"

namespace pagora {

QHash<ToolType, ToolHandlerPtr> ToolFactory::_toolCache;

QString printedToolType(ToolType type) { return QStringLiteral("ToolType.") + toolTypeName(type); }

ToolHandlerPtr ToolFactory::createHandler(ToolType type, const ToolContext& context) {
    logger().d(QStringLiteral("ToolFactory: Creating tool handler - Type: %1").arg(printedToolType(type)));
    // take() also removes the entry, so when the build below throws, the type is left with no
    // cached handler rather than a disposed one.
    if (const ToolHandlerPtr old = _toolCache.take(type)) {
        logger().d(QStringLiteral("ToolFactory: Disposing cached handler - %1").arg(old->className()));
        old->dispose();
        logger().d(QStringLiteral("ToolFactory: Removed cached handler - Type: %1").arg(printedToolType(type)));
    }
    ToolHandlerPtr handler = _createNewHandler(type, context);
    _toolCache.insert(type, handler);
    return handler;
}

ToolHandlerPtr ToolFactory::_createNewHandler(ToolType type, const ToolContext& context) {
    logger().d(QStringLiteral("ToolFactory: _createNewHandler - Creating type: %1").arg(printedToolType(type)));
    ToolHandlerPtr handler;
    switch (type) {
    case ToolType::pen: handler = std::make_shared<PenHandler>(context); break;
    case ToolType::marker: handler = std::make_shared<MarkerHandler>(context); break;
    case ToolType::shape: handler = std::make_shared<ShapeHandler>(context); break;
    case ToolType::eraser: handler = std::make_shared<EraserHandler>(context); break;
    case ToolType::lasso: handler = std::make_shared<LassoHandler>(context); break;
    case ToolType::text: handler = std::make_shared<TextHandler>(context); break;
    case ToolType::image: break;
    }
    // ToolType::image leaves the pointer null and ends here, before createHandler can store
    // anything, so the cache never holds a null handler.
    if (!handler)
        throw std::invalid_argument((QStringLiteral("未知工具类型: ") + printedToolType(type)).toStdString());
    logger().d(QStringLiteral("ToolFactory: _createNewHandler - Created: %1").arg(handler->className()));
    return handler;
}

void ToolFactory::dispose() {
    logger().i(QStringLiteral("ToolFactory: Disposing all handlers"));
    for (const ToolHandlerPtr& handler : std::as_const(_toolCache)) handler->dispose();
    _toolCache.clear();
    logger().i(QStringLiteral("ToolFactory: All handlers disposed"));
}

}  // namespace pagora
