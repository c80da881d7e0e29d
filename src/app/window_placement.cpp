/*
 * Works out where the main window goes, from plain rectangles. Both functions choose a screen by
 * its full geometry, then place the window within that screen's usable area.
 */
#include "app/window_placement.h"

namespace pagora {

namespace {

QRect usableArea(const ScreenArea& screen) {
    if (screen.available && screen.available->isValid() && !screen.available->isEmpty()) return *screen.available;
    return screen.geometry;
}

}  // namespace

QPoint centredWindowPosition(const QList<ScreenArea>& screens, int primaryIndex, QPoint cursor, QSize windowSize) {
    const ScreenArea* chosen = nullptr;
    for (const ScreenArea& screen : screens) {
        if (screen.geometry.contains(cursor)) {
            chosen = &screen;
            break;
        }
    }
    // Also guards against an index of -1, which indexOf() gives when there is no match.
    if (!chosen && primaryIndex >= 0 && primaryIndex < screens.size()) chosen = &screens[primaryIndex];
    if (!chosen) return {0, 0};

    const QRect area = usableArea(*chosen);
    // For an area of 1920 x 1040 at (0, 0) and a window of 1100 x 700 this gives (410, 170).
    return {area.left() + (area.width() - windowSize.width()) / 2,
            area.top() + (area.height() - windowSize.height()) / 2};
}

std::optional<QRect> restoredWindowGeometry(const QList<ScreenArea>& screens, QRect saved) {
    if (!saved.isValid() || saved.isEmpty()) return std::nullopt;
    const ScreenArea* best = nullptr;
    qint64 bestOverlap = 0;
    for (const ScreenArea& screen : screens) {
        const QRect overlap = screen.geometry.intersected(saved);
        const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // Starting from 0 with a strict comparison, a screen that is not touched is never chosen,
        // and the first of equal overlaps wins.
        if (size > bestOverlap) {
            bestOverlap = size;
            best = &screen;
        }
    }
    if (!best) return std::nullopt;
    const QRect area = usableArea(*best);
    // Shrunk first, so that the moves below can fit it: on an area 1920 wide, a saved x of 1500
    // with width 1100 ends at x 820.
    QRect placed(saved.topLeft(), saved.size().boundedTo(area.size()));
    if (placed.right() > area.right()) placed.moveRight(area.right());
    if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
    if (placed.left() < area.left()) placed.moveLeft(area.left());
    if (placed.top() < area.top()) placed.moveTop(area.top());
    return placed;
}

}  // namespace pagora
