#pragma once

#include "domain/models/action/draw_action.h"
#include "domain/models/archive/archive.h"

#include <QList>

namespace pagora {

// The undo and redo history of one open book. Steps hold the very records of the archive; a
// record brought back is appended at the end of its page's list.
class Action {
public:
    QList<DrawAction> undoStack;  // the last element is the top
    QList<DrawAction> redoStack;

    // Records a new step; a new step makes everything undone final.
    void record(DrawAction step);
    void undo(Archive& archive);
    void redo(Archive& archive);
};

}  // namespace pagora
