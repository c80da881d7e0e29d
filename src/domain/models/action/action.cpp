#include "domain/models/action/action.h"

namespace pagora {

namespace {

void apply(const DrawAction& step, Archive& archive, bool forward) {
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
    redoStack.append(step);
    apply(step, archive, false);
}

void Action::redo(Archive& archive) {
    if (redoStack.isEmpty()) return;
    DrawAction step = redoStack.takeLast();
    undoStack.append(step);
    apply(step, archive, true);
}

}  // namespace pagora
