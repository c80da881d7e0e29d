/*
 * Draws a page's committed strokes from a cached image, then the handler's live stroke and
 * feedback directly on top. A paint drops the layer of a page without strokes, draws straight to
 * the painter when the layer would be too large, shows the old layer scaled, adds the new strokes
 * to it, or builds it again. Layers are compared by stroke pointers, so a stroke changed in place
 * needs invalidate() first.
 */
#include "ui/overlay_canvas/widgets/canvas_painter.h"

#include "ui/overlay_canvas/widgets/stroke_painter.h"

#include <QtMath>

namespace pagora {

void CanvasPainter::drawStrokes(QPainter& painter, const QList<StrokePtr>& strokes, qsizetype from) {
    for (qsizetype i = from; i < strokes.size(); ++i)
        if (strokes[i]) drawStroke(painter, *strokes[i]);
}

void CanvasPainter::retain(const QList<int>& pages) {
    for (auto it = _layers.begin(); it != _layers.end();) {
        if (pages.contains(it.key())) ++it;
        else it = _layers.erase(it);
    }
}

bool CanvasPainter::paint(QPainter& painter, int pageNumber, const QRectF& pageRect, QSizeF pageSize,
                          const QList<StrokePtr>& strokes, const ToolHandler* handler) {
    if (pageSize.isEmpty() || pageRect.isEmpty()) return false;
    bool standIn = false;
    const qreal sx = pageRect.width() / pageSize.width();
    const qreal sy = pageRect.height() / pageSize.height();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Device pixels, rounded up so that a part pixel at the edge is covered: 900.3 by 1200 at
    // ratio 2 gives 1801 by 2400, about 4.3 million and well under maxLayerPixels.
    const QSize pixels(qCeil(pageRect.width() * ratio), qCeil(pageRect.height() * ratio));

    if (strokes.isEmpty()) {
        _layers.remove(pageNumber);
    } else if (qint64(pixels.width()) * pixels.height() > maxLayerPixels) {
        _layers.remove(pageNumber);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(pageRect.topLeft());
        painter.scale(sx, sy);
        drawStrokes(painter, strokes);
        painter.restore();
    } else {
        Layer& layer = _layers[pageNumber];
        qsizetype from = 0;
        // The pixel size is compared too, since a move to a screen with another device pixel ratio
        // changes it while the displayed size stays.
        const bool sameSize = layer.size == pageRect.size() && layer.image.size() == pixels;
        // Strokes only added since: draw just those onto the layer.
        const bool appended = sameSize && layer.strokes.size() <= strokes.size() &&
                              std::equal(layer.strokes.begin(), layer.strokes.end(), strokes.begin());
        const bool zoomed = !sameSize && !layer.image.isNull() && layer.strokes == strokes;
        if (zoomed && layer.points > heavyPoints && layer.generation == _generation) {
            // Many strokes and a new zoom: the old layer, scaled, until the zoom settles.
            painter.drawImage(pageRect, layer.image);
            standIn = true;
            // Skips the drawing step, so the layer keeps its old size and the next paint sees it
            // as zoomed again until settle() changes the generation.
            from = strokes.size();
        } else if (appended) {
            from = layer.strokes.size();
        } else {
            // layer.strokes still holds the old list here. It is replaced below, because from is 0
            // and strokes is not empty, so the drawing step is sure to run.
            layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            layer.image.setDevicePixelRatio(ratio);
            layer.image.fill(Qt::transparent);
            layer.size = pageRect.size();
            layer.points = 0;
            layer.generation = _generation;
        }
        if (from < strokes.size()) {
            QPainter onLayer(&layer.image);
            onLayer.setRenderHint(QPainter::Antialiasing);
            onLayer.scale(sx, sy);
            drawStrokes(onLayer, strokes, from);
            for (qsizetype i = from; i < strokes.size(); ++i)
                if (strokes[i]) layer.points += strokes[i]->points.size();
            layer.strokes = strokes;
        }
        if (!standIn) painter.drawImage(pageRect.topLeft(), layer.image);
    }

    const StrokePtr live = handler ? handler->currentStroke() : nullptr;
    const bool feedback = handler && handler->feedbackPage() == pageNumber;
    if ((!live || live->pageNumber != pageNumber) && !feedback) return standIn;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(pageRect.topLeft());
    painter.scale(sx, sy);
    if (live && live->pageNumber == pageNumber) drawStroke(painter, *live);
    if (feedback) handler->draw(painter, pageSize);
    painter.restore();
    return standIn;
}

}  // namespace pagora
