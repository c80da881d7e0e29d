#pragma once

#include "domain/models/annotation/marker.h"
#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_types.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace pagora {

// The glyph of a markup kind, wherever a button offers it.
QString markupIcon(MarkerType type);

// A horizontal underline from `start` to `end` in the given style (only the solid style uses end.y).
QPainterPath getUnderlinePath(UnderlineStyle style, QPointF start, QPointF end);

// Draws a marker over one box of its text. The painter's frame is the page's PDF space turned
// y-down, so that "under" and "through" follow the text's lines on a rotated page as well.
using MarkerPainter = std::function<void(QPainter& painter, const Marker& marker, const QRectF& box)>;
const MarkerPainter& markerPainterFor(MarkerType type);

// The frame the marker painters draw in, for a page shown at `displayedPage`.
QTransform markerFrameToDisplay(const pdf::PageGeometry& geometry, const QRectF& displayedPage);
// A box of PDF page space in that frame.
QRectF pdfBoxToMarkerFrame(const QRectF& pdfBox);

// Paints a page's markers over the page shown at `displayedPage`, each line of each by itself. A
// marker made over a selection without boxes takes them from `text` (the page's text, when it has
// been read). Returns true when a marker got its points here.
bool paintMarkers(QPainter& painter, const QRectF& displayedPage, const QList<MarkerPtr>& markers,
                  const pdf::PageGeometry& geometry, const pdf::PageText* text);

// A marker's boxes (one per line) on the page shown at `displayedPage`; none when it has fewer
// than two points.
QList<QRectF> markerRectsInDisplay(const Marker& marker, const pdf::PageGeometry& geometry,
                                   const QRectF& displayedPage);

}  // namespace pagora
