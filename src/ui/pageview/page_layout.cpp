/*
 * Works out page positions and zoom limits with functions that keep no state. layoutPages() turns
 * page sizes into rectangles and a total area in unzoomed units. The zoom functions then measure a
 * view against that layout, so limits and steps hold only for the view size and layout they were
 * computed from. The two step searches rely on the ascending list from zoomSteps().
 */
#include "ui/pageview/page_layout.h"

#include <algorithm>

namespace pagora {

namespace {

constexpr qreal space = 8;
constexpr qreal minZoom = 0.1;
constexpr qreal maxZoom = 8;

qreal tallest(const PageLayout& layout) {
    qreal height = 0;
    for (const QRectF& page : layout.pages) height = std::max(height, page.height());
    return height;
}

}  // namespace

PageLayout layoutPages(const QList<QSizeF>& sizes, bool doublePage) {
    PageLayout layout;
    qreal widest = 0;
    for (const QSizeF& size : sizes) widest = std::max(widest, size.width());
    layout.pages.reserve(sizes.size());
    qreal y = space;
    if (!doublePage) {
        for (const QSizeF& size : sizes) {
            layout.pages.append(QRectF(QPointF(space, y), size));
            y += size.height() + space;
        }
        layout.document = QSizeF(widest + 2 * space, y);
        return layout;
    }
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Flipping the lowest bit gives the other page of the row: 0 and 1, 2 and 3. With five
        // pages, index 4 finds no partner 5 and gets a row to itself.
        const qsizetype partner = i ^ 1;
        const bool paired = partner < sizes.size();
        const QSizeF size = sizes[i];
        const qreal row = paired ? std::max(size.height(), sizes[partner].height()) : size.height();
        const bool left = i % 2 == 0;
        const qreal x = left ? widest + space - size.width() : widest + 12;
        layout.pages.append(QRectF(QPointF(x, y + (row - size.height()) / 2), size));
        // A left page with a partner leaves y alone, so that both land in the same row.
        if (!left || !paired) y += row + space;
    }
    layout.document = QSizeF((widest + space) * 2 + space, y);
    return layout;
}

qreal wholePageZoom(const QSizeF& view, const PageLayout& layout) {
    if (layout.pages.isEmpty() || layout.document.width() <= 0) return 1;
    const qreal byWidth = view.width() / layout.document.width();
    const qreal byHeight = view.height() / (tallest(layout) + 2 * space);
    return std::min(byWidth, byHeight);
}

qreal clampZoom(qreal zoom, const QSizeF& view, const PageLayout& layout) {
    // Limited first because std::clamp needs its lower bound no higher than its upper: a
    // whole-page fit of 12 becomes 8.
    const qreal lowest = std::clamp(wholePageZoom(view, layout), minZoom, maxZoom);
    return std::clamp(zoom, lowest, maxZoom);
}

QList<qreal> zoomSteps(const QSizeF& view, const PageLayout& layout) {
    if (layout.pages.isEmpty() || layout.document.width() <= 0) return {1.0};
    const qreal whole = wholePageZoom(view, layout);
    const qreal width = view.width() / layout.document.width();
    // The whole-page fit is never above the width fit; fits of 1 and 2 give the steps 1, 2, 4, 8.
    QList<qreal> steps{std::min(whole, width)};
    for (qreal step = std::max(whole, width); step < maxZoom; step *= 2) steps.append(step);
    steps.append(maxZoom);
    for (qreal& step : steps) step = std::clamp(step, minZoom, maxZoom);
    return steps;
}

// The margin skips a step too close to notice: with steps 1, 2, 4, 8, a zoom of 1.995 goes to 4.
qreal nextZoomStep(const QList<qreal>& steps, qreal zoom) {
    for (const qreal step : steps)
        if (step >= zoom + 0.01) return step;
    return steps.isEmpty() ? zoom : steps.last();
}

qreal previousZoomStep(const QList<qreal>& steps, qreal zoom) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it <= zoom - 0.01) return *it;
    return steps.isEmpty() ? zoom : steps.first();
}

}  // namespace pagora
