/*
 * Erases strokes under a circle that follows the pointer, and draws that circle. The start and
 * each update of a drag turn the pointer's position into page space and pass it to
 * _eraseAtPoint(), which removes or cuts the strokes it hits through the marker view model.
 * onPanStart() must come first in a drag, as it stores the page and scale that later updates work
 * with. In partial mode it also notes the undo depth, which onPanEnd() uses to join the cuts.
 */
#include "ui/overlay_canvas/vm/handlers/eraser_handler.h"

#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/console.h"
#include "utils/logger.h"

#include <QLineF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>


namespace pagora {

// The circle's radius in page units, read afresh for both erasing and drawing so that the two
// agree; without a view model it is 10, the same as that model's default.
double EraserHandler::_eraserSize() const {
    const DrawingViewModel* drawing = _context.drawingViewModel;
    return drawing ? drawing->eraserSize() : 10;
}

void EraserHandler::onPointerMove(const PointerEvent& event) {
    _cursorPosition = toPageCoordinate(event.localPosition, scale);
    _cursorPage = pageNumber;
}

void EraserHandler::onPointerHover(const PointerEvent& event) {
    _cursorPosition = toPageCoordinate(event.localPosition, scale);
    _cursorPage = pageNumber;
}

void EraserHandler::onPanStart(const DragDetails& details, int page, qreal s) {
    const MarkerViewModel* markers = _context.markerViewModel;
    const DrawingViewModel* drawing = _context.drawingViewModel;
    // A depth left by a drag that never ended is dropped. The new one is read before the first
    // erase so that this first cut is joined too; whole-stroke drags keep one undo step per
    // stroke.
    _dragStartDepth.reset();
    if (markers && drawing && drawing->eraserMode() == EraserMode::partial)
        _dragStartDepth = markers->history().undoStack.size();
    _cursorPosition = toPageCoordinate(details.localPosition, s);
    _cursorPage = page;
    _eraseAtPoint(*_cursorPosition, page);
    pageNumber = page;
    scale = s;
}

void EraserHandler::onPanUpdate(const DragDetails& details) {
    _cursorPosition = toPageCoordinate(details.localPosition, scale);
    _cursorPage = pageNumber;
    _eraseAtPoint(*_cursorPosition, pageNumber);
}

void EraserHandler::onPanEnd() {
    // A line cut again and again along the drag comes back whole with one undo.
    const std::optional<qsizetype> depth = std::exchange(_dragStartDepth, std::nullopt);
    if (depth && _context.markerViewModel) _context.markerViewModel->joinStepsSince(*depth);
}

void EraserHandler::_eraseAtPoint(QPointF point, int page) {
    MarkerViewModel* markers = _context.markerViewModel;
    if (!markers || !markers->archive()) return;
    if (logger().isEnabled()) {
        QStringList pages;
        for (const auto& [number, list] : markers->archive()->strokes.entries())
            pages << QStringLiteral("%1: %2 strokes").arg(number).arg(list.size());
        logger().i(QStringLiteral("EraserHandler: Archive: {%1}").arg(pages.join(QStringLiteral(", "))));
    }
    const QList<StrokePtr>* found = markers->archive()->strokes.find(page);
    if (!found) return;
    // A copy, since removals change the archive's own list while the loop runs and would shift its
    // indexes.
    const QList<StrokePtr> strokes = *found;
    const double r = _eraserSize();
    const DrawingViewModel* drawing = _context.drawingViewModel;
    const bool partial = drawing && drawing->eraserMode() == EraserMode::partial;
    // From the topmost down, each hit removed (one undo step each) before the next is looked at.
    for (qsizetype i = strokes.size() - 1; i >= 0; --i) {
        const StrokePtr& stroke = strokes[i];
        // Other strokes, such as shapes, and strokes without a tool are taken whole even in
        // partial mode.
        const bool line = stroke->tool && (stroke->tool->type() == ToolType::pen || stroke->tool->type() == ToolType::marker);
        if (partial && line) {
            const auto pieces = _piecesOutside(stroke->points, point, r);
            if (!pieces) continue;
            QList<StrokePtr> kept;
            for (const QList<QPointF>& piece : *pieces) {
                StrokePtr part = stroke->clone();
                part->points = piece;
                kept << part;
            }
            markers->replaceStroke(page, stroke, kept);
            continue;
        }
        if (strokeHit(*stroke, point, r)) markers->removeStroke(page, stroke);
    }
}

// No value means the circle misses the line, which then stays as it is; an empty list means all of
// it is erased. For a line from (0, 0) to (10, 0) with centre (5, 0) and r 2, qa is 100, qb -100,
// qc 21 and the discriminant 1600, so enter is 0.3 and leave 0.7: the pieces run from (0, 0) to
// (3, 0) and from (7, 0) to (10, 0).
std::optional<QList<QList<QPointF>>> EraserHandler::_piecesOutside(const QList<QPointF>& points, QPointF centre,
                                                                    double r) {
    QList<QList<QPointF>> pieces;
    if (points.size() == 1) {
        if (QLineF(points.first(), centre).length() <= r) return pieces;
        return std::nullopt;
    }
    QList<QPointF> current;
    bool touched = false;
    const auto endPiece = [&] {
        if (current.size() > 1) pieces << current;
        current.clear();
    };
    // Segment by segment, the line is cut where it crosses the circle, so that what stays ends on
    // the circle's edge: a line drawn straight has only its two ends to go by.
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        const QPointF d = b - a, f = a - centre;
        // The part inside the circle as [enter, leave] along a + t d: |f + t d| = r.
        const double qa = QPointF::dotProduct(d, d);
        const double qb = 2 * QPointF::dotProduct(f, d);
        const double qc = QPointF::dotProduct(f, f) - r * r;
        const double discriminant = qb * qb - 4 * qa * qc;
        // These starting values count as outside in the test below, so a segment that misses the
        // circle needs no case of its own. qa is 0 for two equal points, and checking it keeps the
        // division away from zero.
        double enter = 2, leave = -1;
        if (qa > 0 && discriminant > 0) {
            enter = (-qb - std::sqrt(discriminant)) / (2 * qa);
            leave = (-qb + std::sqrt(discriminant)) / (2 * qa);
        } else if (qc <= 0) {
            enter = 0;  // a repeated point inside the circle
            leave = 1;
        }
        if (enter >= 1 || leave <= 0) {  // all of it outside
            if (current.isEmpty()) current << a;
            current << b;
            continue;
        }
        touched = true;
        // A segment that starts inside adds nothing before the cut; after one that ends inside,
        // the next piece begins where a later segment comes out.
        if (enter > 0) {
            if (current.isEmpty()) current << a;
            current << a + enter * d;
        }
        endPiece();
        if (leave < 1) current << a + leave * d << b;
    }
    endPiece();
    if (!touched) return std::nullopt;
    return pieces;
}

void EraserHandler::draw(QPainter& painter, QSizeF size) const {
    if (!_cursorPosition) {
        logger().e(QStringLiteral("EraserHandler: no cursor position to draw"));
        return;
    }
    const double r = _eraserSize();
    consolePrint(QStringLiteral("橡皮擦绘制信息:"));
    consolePrint(QStringLiteral("当前位置: %1").arg(pointText(*_cursorPosition)));
    consolePrint(QStringLiteral("橡皮擦大小: %1").arg(r));
    consolePrint(QStringLiteral("画布大小: Size(%1, %2)").arg(size.width(), 0, 'f', 1).arg(size.height(), 0, 'f', 1));
    consolePrint(QStringLiteral("缩放比例: %1").arg(scale));
    QColor ring = QColor::fromRgba(0xFFF44336);
    ring.setAlphaF(0.3);
    // The ring is drawn inside the circle, so that nothing it covers survives.
    const qreal line = std::min<qreal>(2 / std::max<qreal>(scale, 1e-6), r);
    QColor disc = QColor::fromRgba(0xFFF44336);
    disc.setAlphaF(0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(*_cursorPosition, r, r);
    painter.setPen(QPen(ring, line));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on the ellipse's edge, so half its width comes off the radius: at scale 2
    // and r 10 the line is 1 wide, the ellipse's radius 9.5 and the ring's outer edge exactly 10.
    painter.drawEllipse(*_cursorPosition, r - line / 2, r - line / 2);
}

}  // namespace pagora
