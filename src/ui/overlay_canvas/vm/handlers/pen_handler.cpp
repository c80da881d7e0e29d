/*
 * Follows a freehand drag from start to end and logs its steps. The base class holds the stroke in
 * progress: the start creates it, each move appends a point, and the end thins the points and
 * commits them. Deactivating or disposing drops an unfinished stroke without committing it.
 */
#include "ui/overlay_canvas/vm/handlers/pen_handler.h"

#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "utils/console.h"
#include "utils/logger.h"

#include <QStringList>

namespace pagora {

QString printedPoints(const QList<QPointF>& points) {
    QStringList parts;
    parts.reserve(points.size());
    for (const QPointF& p : points) parts << pointText(p);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// For log text only; "null" means no stroke is in progress.
QString PenHandler::strokePage() const { return _stroke ? QString::number(_stroke->pageNumber) : QStringLiteral("null"); }

void PenHandler::onActivate() { logger().d(QStringLiteral("PenHandler: Tool activated - Page: %1").arg(strokePage())); }

void PenHandler::onDeactivate() {
    logger().d(QStringLiteral("PenHandler: Tool deactivated - Page: %1").arg(strokePage()));
    _stroke.reset();
}

void PenHandler::dispose() {
    logger().d(QStringLiteral("PenHandler: Disposed - Page: %1").arg(strokePage()));
    _stroke.reset();
}

void PenHandler::onPanStart(const DragDetails& details, int page, qreal s) {
    logger().i(QStringLiteral("PenHandler: onPanStart started - Page: %1").arg(strokePage()));
    const DrawingViewModel* drawing = _context.drawingViewModel;
    if (!drawing) return;
    // begin() sets _stroke, which the log call below dereferences.
    begin(details, page, s, linePaint(drawing->penColor(), drawing->penWidth()), std::make_shared<Pen>());
    logger().d(QStringLiteral("PenHandler: Created new stroke - Page: %1, Initial point: %2")
                   .arg(page)
                   .arg(printedPoints(_stroke->points)));
}

void PenHandler::onPanUpdate(const DragDetails& details) {
    // This runs on every move of a drag, so the message is built only when logging is on.
    if (logger().isEnabled()) logger().i(QStringLiteral("PenHandler: onPanUpdate started - Page: %1").arg(strokePage()));
    append(details);
}

void PenHandler::onPanEnd() {
    logger().i(QStringLiteral("PenHandler: onPanEnd started - Page: %1").arg(strokePage()));
    if (!_stroke) {
        logger().w(QStringLiteral("PenHandler: No stroke in progress to add"));
        return;
    }
    // A quarter of a pixel at the zoom it was drawn at: fewer points, the same line.
    _stroke->points = simplifiedLine(_stroke->points, 0.25 / scale);
    // Counted before commit() empties _stroke, because the success message still needs the number.
    const qsizetype count = _stroke->points.size();
    logger().d(QStringLiteral("PenHandler: Adding stroke - Page: %1, Points: %2").arg(_stroke->pageNumber).arg(count));
    // An exception from adding the stroke is logged and stops here. commit() has already let go of
    // the stroke by then, so the next drag starts afresh.
    try {
        commit();
        logger().d(QStringLiteral("PenHandler: Stroke added successfully - Points: %1").arg(count));
    } catch (const std::exception& error) {
        logger().e(QStringLiteral("PenHandler: Failed to add stroke: %1").arg(QString::fromUtf8(error.what())));
        _stroke.reset();
    }
}

}  // namespace pagora
