/*
 * Paints highlights, underlines and strikethroughs over a displayed page and computes where they
 * fall on it. paintMarkers() sets the painter to a frame that is PDF page space with y running
 * down, looks up the drawing function for a marker's type and calls it once for each line box. A
 * marker made before its boxes were known gets its points here from the page's text, so painting
 * can change the marker; the return value tells the caller that this happened.
 */
#include "ui/overlay_marker/painters/marker_painter.h"

#include "utils/console.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace pagora {

QString markupIcon(MarkerType type) {
    switch (type) {
    case MarkerType::highlight: return QStringLiteral("border_color");
    case MarkerType::underline: return QStringLiteral("format_underlined");
    case MarkerType::strikethrough: return QStringLiteral("format_strikethrough");
    }
    return {};
}

// The start is expected to the left of the end. With a width of zero or less, dashes and dots give
// an empty path.
QPainterPath getUnderlinePath(UnderlineStyle style, QPointF start, QPointF end) {
    QPainterPath path;
    const qreal w = end.x() - start.x();
    const qreal y = start.y();
    switch (style) {
    case UnderlineStyle::solid:
        path.moveTo(start);
        path.lineTo(end);
        break;
    case UnderlineStyle::dashed:
        // Dashes of 5 with gaps of 5, the last one cut to fit: a width of 12 gives 0 to 5 and 10
        // to 12.
        for (qreal s = 0; s < w;) {
            const qreal d = std::min<qreal>(5, w - s);
            path.moveTo(start.x() + s, y);
            path.lineTo(start.x() + s + d, y);
            s += d + 5;
        }
        break;
    case UnderlineStyle::dotted:
        for (qreal a = 0; a < w; a += 4) path.addEllipse(QPointF(start.x() + a, y), 1, 1);
        break;
    case UnderlineStyle::wavy: {
        // Whole waves are 6 wide. A width of 20 gives 3 of them and leaves 2, drawn as a final
        // upward half.
        const int n = static_cast<int>(std::floor(w / 6));
        path.moveTo(start);
        // Quadratic halves of 3 units, up then down; then what is left as one last half.
        auto relativeQuad = [&path](qreal cx, qreal cy, qreal ex, qreal ey) {
            // quadTo() takes absolute points, so the offsets are added to where the path has got
            // to.
            const QPointF at = path.currentPosition();
            path.quadTo(at + QPointF(cx, cy), at + QPointF(ex, ey));
        };
        for (int i = 0; i < n; ++i) {
            relativeQuad(1.5, -2, 3, 0);
            relativeQuad(1.5, 2, 3, 0);
        }
        const qreal r = w - 6 * n;
        if (r > 0) relativeQuad(r / 2, -2, r, 0);
        break;
    }
    }
    return path;
}

namespace {

// Flat caps keep the dashes at their length; square or round ones would reach half the pen width
// further at both ends.
QPen markerPen(const Marker& marker) {
    // Width 0 is a hairline, as thin as the screen allows.
    return QPen(QColor::fromRgba(marker.paint.color), marker.paint.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

void paintHighlight(QPainter& painter, const Marker& marker, const QRectF& box) {
    // Multiplied into the page like ink, so the text under it stays as dark as it was.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(box, QColor::fromRgba(marker.paint.color));
}

void paintUnderline(QPainter& painter, const Marker& marker, const QRectF& box) {
    const auto* tool = dynamic_cast<const UnderlineMarkerTool*>(marker.tool.get());
    const UnderlineStyle style = tool ? tool->style : UnderlineStyle::solid;
    painter.setPen(markerPen(marker));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(getUnderlinePath(style, box.bottomLeft(), box.bottomRight()));
}

void paintStrikethrough(QPainter& painter, const Marker& marker, const QRectF& box) {
    painter.setPen(markerPen(marker));
    const qreal middle = box.bottom() - box.height() / 2;
    painter.drawLine(QPointF(box.left(), middle), QPointF(box.right(), middle));
}

}  // namespace

// The references returned point to statics and stay valid. A type without a painter gets one that
// draws nothing, so callers need no check.
const MarkerPainter& markerPainterFor(MarkerType type) {
    static const QHash<MarkerType, MarkerPainter> painters{
        {MarkerType::highlight, paintHighlight},
        {MarkerType::underline, paintUnderline},
        {MarkerType::strikethrough, paintStrikethrough},
    };
    static const MarkerPainter none = [](QPainter&, const Marker&, const QRectF&) {};
    const auto it = painters.find(type);
    return it == painters.end() ? none : *it;
}

QTransform markerFrameToDisplay(const pdf::PageGeometry& geometry, const QRectF& displayedPage) {
    // The frame's y runs down: PDF page space mirrored, then on through the page's own mapping.
    return QTransform(1, 0, 0, -1, 0, 0) * geometry.pdfToPageTransform() * geometry.pageToDisplay(displayedPage);
}

// Negating y swaps the edges: a box from y 700 to 712 becomes -712 to -700, and its bottom, -700,
// is still the lower edge of the text, where the underline goes.
QRectF pdfBoxToMarkerFrame(const QRectF& pdfBox) {
    const QRectF box = pdfBox.normalized();
    return QRectF(QPointF(box.left(), -box.bottom()), QPointF(box.right(), -box.top()));
}

bool paintMarkers(QPainter& painter, const QRectF& displayedPage, const QList<MarkerPtr>& markers,
                  const pdf::PageGeometry& geometry, const pdf::PageText* text) {
    if (markers.isEmpty()) return false;
    bool pointsStored = false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Combined with the transform already set, not put in its place, so an offset or scale from
    // the caller still counts.
    painter.setWorldTransform(markerFrameToDisplay(geometry, displayedPage), true);
    for (const MarkerPtr& marker : markers) {
        if (!marker || !marker->tool) continue;
        const MarkerPainter& paint = markerPainterFor(marker->tool->type());
        if (marker->textRanges) {
            consolePrint(QStringLiteral("DEBUG: Processing marker with %1 ranges").arg(marker->textRanges->ranges.size()));
        } else {
            consolePrint(QStringLiteral("%1 DEBUG: Processing marker with %2 points")
                             .arg(LocalDateTime::now().toIsoString(QLatin1Char(' ')))
                             .arg(marker->points.size()));
        }
        // Without the page's text the marker is left as it is and gets another try at a later
        // paint; once it has its points, this step is passed over.
        if (marker->points.size() < 2 && marker->textRanges && text) {
            // Made over a selection whose boxes were not known then: its lines come from the text.
            QList<QRectF> lines;
            for (const TextRange& range : std::as_const(marker->textRanges->ranges)) {
                consolePrint(QStringLiteral("DEBUG: Range start=%1, end=%2").arg(range.start).arg(range.end));
                lines << text->pdfLineBoxesOf(range.start, range.end);
            }
            marker->points = Marker::pointsOfLines(lines);
            pointsStored = pointsStored || !marker->points.isEmpty();
        }
        // Line by line, so that nothing beside the marked text is marked.
        for (const QRectF& box : marker->pdfBoxes()) {
            // The highlight's multiply mode and the pens must not carry over to the next box.
            painter.save();
            paint(painter, *marker, pdfBoxToMarkerFrame(box));
            painter.restore();
        }
    }
    painter.restore();
    return pointsStored;
}

QList<QRectF> markerRectsInDisplay(const Marker& marker, const pdf::PageGeometry& geometry,
                                   const QRectF& displayedPage) {
    QList<QRectF> rects;
    for (const QRectF& box : marker.pdfBoxes()) rects << geometry.pdfToDisplay(box, displayedPage);
    return rects;
}

}  // namespace pagora
