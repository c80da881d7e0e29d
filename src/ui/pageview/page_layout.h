#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace pagora {

// Where the pages of a document lie, in page units (points), before zooming.
struct PageLayout {
    QList<QRectF> pages;  // by page index
    QSizeF document;      // the whole scrollable area
};

// Single pages one below the other, left-aligned, 8 around and between them; or pairs (1 2),
// (3 4), ... with left pages right-aligned against the middle, each page centred in its row.
PageLayout layoutPages(const QList<QSizeF>& sizes, bool doublePage);

// The zoom steps for a view of `view` logical pixels: the smaller fit (whole page, page width),
// the larger fit and its doublings below 8, then 8.
QList<qreal> zoomSteps(const QSizeF& view, const PageLayout& layout);
// The zoom at which the tallest page fits the view whole, and the limits around it: 0.1 to 8, and
// never below a whole page in the view.
qreal wholePageZoom(const QSizeF& view, const PageLayout& layout);
qreal clampZoom(qreal zoom, const QSizeF& view, const PageLayout& layout);
// The first step at least 0.01 above `zoom` (the largest if none); the last at least 0.01 below.
qreal nextZoomStep(const QList<qreal>& steps, qreal zoom);
qreal previousZoomStep(const QList<qreal>& steps, qreal zoom);

}  // namespace pagora
