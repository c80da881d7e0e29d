#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

#include <QHash>

#include <stdexcept>

namespace pagora {

// Makes the handlers. The process keeps one handler per tool type, shared by all open books:
// making another disposes of the older one.
class ToolFactory {
public:
    ToolFactory() = delete;

    // Throws std::invalid_argument "未知工具类型: ToolType.image" for a type no handler exists for.
    static ToolHandlerPtr createHandler(ToolType type, const ToolContext& context);
    // Disposes of every handler and forgets them.
    static void dispose();

    // The handler last made for a type, if it is still kept.
    static ToolHandlerPtr cached(ToolType type) { return _toolCache.value(type); }

private:
    static ToolHandlerPtr _createNewHandler(ToolType type, const ToolContext& context);
    static QHash<ToolType, ToolHandlerPtr> _toolCache;
};

// "ToolType.pen": how tool types appear in log lines and error texts.
QString printedToolType(ToolType type);

}  // namespace pagora
