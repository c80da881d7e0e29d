#pragma once

#include "domain/models/annotation/marker.h"
#include "domain/models/tool/stroke.h"

#include <memory>
#include <vector>

namespace pagora {

enum class DrawActionType { addStroke, removeStroke, addMarker, removeMarker, editStroke, editMarker, group };

// What an edit in place changes of a stroke (the lasso's moves and turns, a new colour or width).
struct StrokeState {
    QList<QPointF> points;
    StrokePaint paint;
    std::shared_ptr<Tool> tool;  // a copy of its own

    static StrokeState of(const Stroke& stroke);
    void applyTo(Stroke& stroke) const;
};

// What an edit in place changes of a marker: its colour and its comment.
struct MarkerState {
    StrokePaint paint;
    QString comment;

    static MarkerState of(const Marker& marker) { return {marker.paint, marker.comment}; }
    void applyTo(Marker& marker) const {
        marker.paint = paint;
        marker.comment = comment;
    }
};

// One undoable step: a record added to or removed from a page's list, a stroke or a marker changed
// in place, or several steps the user took as one.
struct DrawAction {
    DrawActionType type;
    int pageNumber = 0;
    StrokePtr stroke{};  // for the stroke steps
    MarkerPtr marker{};  // for the two marker steps
    std::shared_ptr<const StrokeState> before{};  // editStroke
    std::shared_ptr<const StrokeState> after{};   // editStroke
    std::shared_ptr<const MarkerState> markerBefore{};  // editMarker
    std::shared_ptr<const MarkerState> markerAfter{};   // editMarker
    std::vector<DrawAction> steps{};              // group: done in order, undone in reverse
};

}  // namespace pagora
