#include "domain/models/action/action.h"

namespace pagora {

StrokeState StrokeState::of(const Stroke& stroke) {
    return StrokeState{stroke.points, stroke.paint, stroke.tool ? stroke.tool->clone() : nullptr};
}

void StrokeState::applyTo(Stroke& stroke) const {
    stroke.points = points;
    stroke.paint = paint;
    // A copy again: the step must stay as it is whatever happens to the stroke later.
    stroke.tool = tool ? tool->clone() : nullptr;
}

namespace {

void apply(const DrawAction& step, Archive& archive, bool forward) {
    switch (step.type) {
    case DrawActionType::group:
        if (forward)
            for (const DrawAction& inner : step.steps) apply(inner, archive, true);
        else
            for (auto it = step.steps.rbegin(); it != step.steps.rend(); ++it) apply(*it, archive, false);
        return;
    case DrawActionType::editStroke:
        if (step.stroke && (forward ? step.after : step.before)) (forward ? step.after : step.before)->applyTo(*step.stroke);
        return;
    case DrawActionType::editMarker:
        if (step.marker && (forward ? step.markerAfter : step.markerBefore))
            (forward ? step.markerAfter : step.markerBefore)->applyTo(*step.marker);
        return;
    default: break;
    }
    // Undoing an addition removes; undoing a removal adds back; redo does the step itself.
    const bool adding = (step.type == DrawActionType::addStroke || step.type == DrawActionType::addMarker) == forward;
    if (step.type == DrawActionType::addStroke || step.type == DrawActionType::removeStroke) {
        if (!step.stroke) return;
        if (adding)
            archive.strokes.append(step.pageNumber, step.stroke);
        else
            archive.strokes.remove(step.pageNumber, step.stroke);
    } else {
        if (!step.marker) return;
        if (adding)
            archive.markers.append(step.pageNumber, step.marker);
        else
            archive.markers.remove(step.pageNumber, step.marker);
    }
}

}  // namespace

void Action::record(DrawAction step) {
    undoStack.append(std::move(step));
    redoStack.clear();
}

void Action::undo(Archive& archive) {
    if (undoStack.isEmpty()) return;
    DrawAction step = undoStack.takeLast();
    apply(step, archive, false);
    redoStack.append(std::move(step));
}

void Action::redo(Archive& archive) {
    if (redoStack.isEmpty()) return;
    DrawAction step = redoStack.takeLast();
    apply(step, archive, true);
    undoStack.append(std::move(step));
}

}  // namespace pagora
