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

}  // namespace pagora
