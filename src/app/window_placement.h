#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace pagora {

struct ScreenArea {
    QRect geometry;                  // the whole display
    std::optional<QRect> available;  // the part left free by task bars, when the display reports one
};

// Top-left corner that centres a window of `windowSize` on the available area of the screen
// under `cursor`, or of the primary screen when no screen contains the cursor.
QPoint centredWindowPosition(const QList<ScreenArea>& screens, int primaryIndex, QPoint cursor, QSize windowSize);

// Where a window left at `saved` at the last exit opens now: on the screen it overlaps most,
// made smaller and moved as far as needed to lie wholly in that screen's available area. Nothing
// when it overlaps no screen any more (a display since unplugged) or was never valid: the window
// is then centred as at a first start.
std::optional<QRect> restoredWindowGeometry(const QList<ScreenArea>& screens, QRect saved);

}  // namespace pagora
