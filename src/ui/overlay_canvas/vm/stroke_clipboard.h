#pragma once

#include "domain/models/tool/stroke.h"

#include <QList>
#include <QPointF>

namespace pagora {

// Strokes on the system clipboard, as the notes file writes them, so that they can be pasted in
// another tab or another window of the program. Text put there beside them is a short summary.
void copyStrokes(const QList<StrokePtr>& strokes);
// Copies of the strokes on the clipboard; none when it holds none.
QList<StrokePtr> strokesOnClipboard();
// `strokes` moved to `page` so that the middle of what they cover lies at `centre` (page space).
QList<StrokePtr> placedCopies(const QList<StrokePtr>& strokes, int page, QPointF centre);

}  // namespace pagora
