/*
 * Paints strokes through images kept per page, redrawing as little as it can. paint() splits the
 * strokes into marker and other, passes each list to paintLayer(), then draws the live stroke and
 * the tool's feedback on top. paintLayer() reuses, extends or rebuilds a layer on the spot, or
 * files a request in _wanted. startRenders() turns requests into jobs, and a finished job moves
 * its image into _layers and emits layerReady. Both maps use the same keys, two for each page.
 */
#include "ui/overlay_canvas/painters/canvas_painter.h"

#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "utils/when_ready.h"

#include <QThreadPool>
#include <QtConcurrent>
#include <QtMath>

namespace pagora {

namespace {

// One worker: heavy layers are rare, and the PDF's own workers come first.
QThreadPool& layerPool() {
    // Never deleted, so leaving the program does not run the pool's destructor, which would wait
    // for its jobs.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

qsizetype pointCount(const QList<StrokePtr>& strokes) {
    qsizetype count = 0;
    for (const StrokePtr& stroke : strokes)
        if (stroke) count += stroke->points.size();
    return count;
}

}  // namespace

void CanvasPainter::drawStrokes(QPainter& painter, const QList<StrokePtr>& strokes, qsizetype from) {
    for (qsizetype i = from; i < strokes.size(); ++i)
        if (strokes[i]) drawStroke(painter, *strokes[i]);
}

void CanvasPainter::forget(int key) {
    const auto it = _wanted.find(key);
    if (it == _wanted.end()) return;
    // Null when the render was never started. The job holds its own reference to the flag, so it
    // can still read it once the entry is gone.
    if (it->cancelled) *it->cancelled = true;
    _wanted.erase(it);
}

void CanvasPainter::invalidate(int pageNumber) {
    // paintLayer() compares stroke pointers, not what they point to, so a change inside a stroke
    // goes unnoticed until the layers are dropped here.
    for (const bool multiplied : {false, true}) {
        _layers.remove(layerKey(pageNumber, multiplied));
        forget(layerKey(pageNumber, multiplied));
    }
}

void CanvasPainter::retain(const QList<int>& pages) {
    for (auto it = _layers.begin(); it != _layers.end();) {
        if (pages.contains(pageOfKey(it.key()))) ++it;
        else it = _layers.erase(it);
    }
    // keys() returns a copy, which lets forget() erase from the map during the loop.
    for (const int key : _wanted.keys())
        if (!pages.contains(pageOfKey(key))) forget(key);
}

namespace {

bool isMarkerPen(const StrokePtr& stroke) { return stroke && stroke->tool && stroke->tool->type() == ToolType::marker; }

}  // namespace

QImage CanvasPainter::renderLayer(QSize pixels, qreal ratio, QSizeF scale, const QList<StrokePtr>& strokes,
                                  const std::atomic_bool* cancelled) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio on the image, the painter works in logical units: a page 600 wide shown 900
    // wide at ratio 2 has 1800 pixels across, yet a scale of 1.5.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale.width(), scale.height());
    for (const StrokePtr& stroke : strokes) {
        // The null image is never kept: a cancelled request has been erased or replaced by then,
        // and the serial check in startRenders() drops the result.
        if (cancelled && *cancelled) return {};
        if (stroke) drawStroke(painter, *stroke);
    }
    return image;
}

void CanvasPainter::startRenders() {
    for (auto it = _wanted.begin(); it != _wanted.end(); ++it) {
        Wanted& wanted = it.value();
        if (wanted.running) continue;
        wanted.running = true;
        // Serials start at 1, so a replaced request, which holds 0 until it is started, cannot
        // match an older job.
        wanted.serial = ++_serial;
        wanted.cancelled = std::make_shared<std::atomic_bool>(false);
        // The worker draws copies: the page's strokes may change meanwhile.
        QList<StrokePtr> copies;
        copies.reserve(wanted.strokes.size());
        for (const StrokePtr& stroke : std::as_const(wanted.strokes))
            if (stroke) copies << stroke->clone();
        // paint() has turned away empty page sizes, so neither division is by zero.
        const QSizeF scale(wanted.size.width() / wanted.pageSize.width(), wanted.size.height() / wanted.pageSize.height());
        const QSize pixels = wanted.pixels;
        const qreal ratio = wanted.ratio;
        // The job captures values and the shared flag, not the painter object, whose maps may
        // change while it runs.
        QFuture<QImage> image = QtConcurrent::run(&layerPool(), [pixels, ratio, scale, copies, cancelled = wanted.cancelled] {
            return renderLayer(pixels, ratio, scale, copies, cancelled.get());
        });
        whenReady(image, this, [this, key = it.key(), serial = wanted.serial](QImage result) {
            const auto found = _wanted.find(key);
            if (found == _wanted.end() || found->serial != serial) return;  // asked for again since
            // Keeps the page's own strokes, not the copies that were drawn: paintLayer() compares
            // pointers, and the copies would never match.
            _layers[key] = Layer{std::move(result), found->size, found->strokes};
            // Erased before the signal, so that a slot painting at once finds the layer in place
            // and no request left.
            _wanted.erase(found);
            emit layerReady(pageOfKey(key));
        });
    }
}

bool CanvasPainter::paint(QPainter& painter, int pageNumber, const QRectF& pageRect, QSizeF pageSize,
                          const QList<StrokePtr>& strokes, const ToolHandler* handler) {
    if (pageSize.isEmpty() || pageRect.isEmpty()) return false;
    QList<StrokePtr> inked;
    QList<StrokePtr> others;
    for (const StrokePtr& stroke : strokes) (isMarkerPen(stroke) ? inked : others) << stroke;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    bool waiting = paintLayer(painter, layerKey(pageNumber, true), pageRect, pageSize, inked);
    painter.restore();
    // The call stands left of the || so that it runs even when the marker layer is already
    // waiting.
    waiting = paintLayer(painter, layerKey(pageNumber, false), pageRect, pageSize, others) || waiting;

    const StrokePtr live = handler ? handler->currentStroke() : nullptr;
    const bool feedback = handler && handler->feedbackPage() == pageNumber;
    if ((!live || live->pageNumber != pageNumber) && !feedback) return waiting;
    const qreal sx = pageRect.width() / pageSize.width();
    const qreal sy = pageRect.height() / pageSize.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(pageRect.topLeft());
    painter.scale(sx, sy);
    if (live && live->pageNumber == pageNumber) {
        // The inner save confines the multiply mode to the live stroke; the feedback below is
        // drawn in the normal mode.
        painter.save();
        if (isMarkerPen(live)) painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        drawStroke(painter, *live);
        painter.restore();
    }
    if (feedback) handler->draw(painter, pageSize);
    painter.restore();
    return waiting;
}

bool CanvasPainter::paintLayer(QPainter& painter, int key, const QRectF& pageRect, QSizeF pageSize,
                               const QList<StrokePtr>& strokes) {
    const qreal sx = pageRect.width() / pageSize.width();
    const qreal sy = pageRect.height() / pageSize.height();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so that the image covers a fractional edge: 300.4 wide at ratio 1.5 is 450.6,
    // hence 451 pixels.
    const QSize pixels(qCeil(pageRect.width() * ratio), qCeil(pageRect.height() * ratio));
    bool waiting = false;

    if (strokes.isEmpty()) {
        _layers.remove(key);
        forget(key);
    } else if (qint64(pixels.width()) * pixels.height() > maxLayerPixels) {
        // Above the limit, as 7000 by 6000 pixels (42 million against 36 million) would be, the
        // strokes go straight onto the caller's painter.
        _layers.remove(key);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(pageRect.topLeft());
        painter.scale(sx, sy);
        drawStrokes(painter, strokes);
        painter.restore();
    } else {
        // Inserts an empty layer when none is kept; its size never equals a real page's, so it
        // counts as out of date. The reference must not be used once the heavy branch has removed
        // the entry.
        Layer& layer = _layers[key];
        const bool sameSize = layer.size == pageRect.size() && layer.image.size() == pixels;
        // Strokes only added since: those are drawn onto the layer, here.
        const bool appended = sameSize && layer.strokes.size() <= strokes.size() &&
                              std::equal(layer.strokes.begin(), layer.strokes.end(), strokes.begin());
        // A layer showing three strokes, given a list of five that starts with the same three,
        // gets only the last two drawn. A removed or reordered stroke fails the comparison and
        // leads to a new render.
        if (appended) {
            forget(key);
            if (layer.strokes.size() < strokes.size()) {
                QPainter onLayer(&layer.image);
                onLayer.setRenderHint(QPainter::Antialiasing);
                onLayer.scale(sx, sy);
                drawStrokes(onLayer, strokes, layer.strokes.size());
                layer.strokes = strokes;
            }
            painter.drawImage(pageRect.topLeft(), layer.image);
        } else if (pointCount(strokes) > heavyPoints) {
            // Drawn on a worker; the old layer, scaled, stands in meanwhile.
            if (!layer.image.isNull()) painter.drawImage(pageRect, layer.image);
            else _layers.remove(key);
            Wanted& wanted = _wanted[key];
            // Painting again with the same size and strokes leaves the request, and a job under
            // way, alone. Otherwise the old job is told to stop and a fresh request waits for
            // startRenders().
            if (wanted.size != pageRect.size() || wanted.pixels != pixels || wanted.strokes != strokes) {
                if (wanted.cancelled) *wanted.cancelled = true;
                wanted = Wanted{pageRect.size(), pixels, ratio, pageSize, strokes, false, 0, nullptr};
            }
            waiting = true;
        } else {
            // Light enough to draw here; a request from when the page was heavier is dropped, or
            // its result would replace this layer.
            forget(key);
            layer = Layer{renderLayer(pixels, ratio, QSizeF(sx, sy), strokes), pageRect.size(), strokes};
            painter.drawImage(pageRect.topLeft(), layer.image);
        }
    }

    return waiting;
}

}  // namespace pagora

#include "moc_canvas_painter.cpp"
