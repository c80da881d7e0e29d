#include "app/window_placement.h"

namespace pagora {

QPoint centredWindowPosition(const QList<ScreenArea>& screens, int primaryIndex, QPoint cursor, QSize windowSize) {
    const ScreenArea* chosen = nullptr;
    for (const ScreenArea& screen : screens) {
        if (screen.geometry.contains(cursor)) {
            chosen = &screen;
            break;
        }
    }
    if (!chosen && primaryIndex >= 0 && primaryIndex < screens.size()) chosen = &screens[primaryIndex];
    if (!chosen) return {0, 0};

    QRect area = chosen->geometry;
    if (chosen->available && chosen->available->isValid() && !chosen->available->isEmpty())
        area = *chosen->available;
    return {area.left() + (area.width() - windowSize.width()) / 2,
            area.top() + (area.height() - windowSize.height()) / 2};
}

}  // namespace pagora
