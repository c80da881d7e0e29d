#pragma once

#include "domain/models/annotation/marker.h"
#include "domain/models/tool/stroke.h"

namespace pagora {

enum class DrawActionType { addStroke, removeStroke, addMarker, removeMarker };

// One undoable step: a record added to or removed from a page's list.
struct DrawAction {
    DrawActionType type;
    int pageNumber;
    StrokePtr stroke;  // for the two stroke steps
    MarkerPtr marker;  // for the two marker steps
};

}  // namespace pagora
