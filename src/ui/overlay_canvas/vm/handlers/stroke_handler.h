#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

namespace pagora {

// The handlers that make a stroke by dragging (pen, marker pen, shape): the stroke in progress is
// drawn live, committed at the drag's end, and dropped when the handler goes.
class StrokeHandler : public ToolHandler {
public:
    using ToolHandler::ToolHandler;

    void onDeactivate() override { _stroke.reset(); }
    void dispose() override { _stroke.reset(); }
    void onPanEnd() override;
    StrokePtr currentStroke() const override { return _stroke; }

protected:
    // Starts the stroke in progress at the drag's start, in page space.
    void begin(const DragDetails& details, int pageNumber, qreal scale, StrokePaint paint, std::shared_ptr<Tool> tool);
    // Adds the drag's position to the stroke in progress, if any.
    void append(const DragDetails& details);
    // Commits the stroke in progress, if any; true when there was one.
    bool commit();

    StrokePtr _stroke;
};

// A drawn line's paint: stroked with round ends and joins.
StrokePaint linePaint(quint32 color, double width);

// The colour with its alpha replaced by `opacity` (0.5 gives 128).
quint32 withOpacity(quint32 color, double opacity);

}  // namespace pagora
