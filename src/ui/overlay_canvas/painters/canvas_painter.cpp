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

void CanvasPainter::forget(int pageNumber) {
    const auto it = _wanted.find(pageNumber);
    if (it == _wanted.end()) return;
    if (it->cancelled) *it->cancelled = true;
    _wanted.erase(it);
}

void CanvasPainter::retain(const QList<int>& pages) {
    for (auto it = _layers.begin(); it != _layers.end();) {
        if (pages.contains(it.key())) ++it;
        else it = _layers.erase(it);
    }
    for (const int page : _wanted.keys())
        if (!pages.contains(page)) forget(page);
}

QImage CanvasPainter::renderLayer(QSize pixels, qreal ratio, QSizeF scale, const QList<StrokePtr>& strokes,
                                  const std::atomic_bool* cancelled) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale.width(), scale.height());
    for (const StrokePtr& stroke : strokes) {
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
        wanted.serial = ++_serial;
        wanted.cancelled = std::make_shared<std::atomic_bool>(false);
        // The worker draws copies: the page's strokes may change meanwhile.
        QList<StrokePtr> copies;
        copies.reserve(wanted.strokes.size());
        for (const StrokePtr& stroke : std::as_const(wanted.strokes))
            if (stroke) copies << stroke->clone();
        const QSizeF scale(wanted.size.width() / wanted.pageSize.width(), wanted.size.height() / wanted.pageSize.height());
        const QSize pixels = wanted.pixels;
        const qreal ratio = wanted.ratio;
        QFuture<QImage> image = QtConcurrent::run(&layerPool(), [pixels, ratio, scale, copies, cancelled = wanted.cancelled] {
            return renderLayer(pixels, ratio, scale, copies, cancelled.get());
        });
        whenReady(image, this, [this, page = it.key(), serial = wanted.serial](QImage result) {
            const auto found = _wanted.find(page);
            if (found == _wanted.end() || found->serial != serial) return;  // asked for again since
            _layers[page] = Layer{std::move(result), found->size, found->strokes};
            _wanted.erase(found);
            emit layerReady(page);
        });
    }
}

bool CanvasPainter::paint(QPainter& painter, int pageNumber, const QRectF& pageRect, QSizeF pageSize,
                          const QList<StrokePtr>& strokes, const ToolHandler* handler) {
    if (pageSize.isEmpty() || pageRect.isEmpty()) return false;
    const qreal sx = pageRect.width() / pageSize.width();
    const qreal sy = pageRect.height() / pageSize.height();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(qCeil(pageRect.width() * ratio), qCeil(pageRect.height() * ratio));
    bool waiting = false;

    if (strokes.isEmpty()) {
        _layers.remove(pageNumber);
        forget(pageNumber);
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
        const bool sameSize = layer.size == pageRect.size() && layer.image.size() == pixels;
        // Strokes only added since: those are drawn onto the layer, here.
        const bool appended = sameSize && layer.strokes.size() <= strokes.size() &&
                              std::equal(layer.strokes.begin(), layer.strokes.end(), strokes.begin());
        if (appended) {
            forget(pageNumber);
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
            else _layers.remove(pageNumber);
            Wanted& wanted = _wanted[pageNumber];
            if (wanted.size != pageRect.size() || wanted.pixels != pixels || wanted.strokes != strokes) {
                if (wanted.cancelled) *wanted.cancelled = true;
                wanted = Wanted{pageRect.size(), pixels, ratio, pageSize, strokes, false, 0, nullptr};
            }
            waiting = true;
        } else {
            forget(pageNumber);
            layer = Layer{renderLayer(pixels, ratio, QSizeF(sx, sy), strokes), pageRect.size(), strokes};
            painter.drawImage(pageRect.topLeft(), layer.image);
        }
    }

    const StrokePtr live = handler ? handler->currentStroke() : nullptr;
    const bool feedback = handler && handler->feedbackPage() == pageNumber;
    if ((!live || live->pageNumber != pageNumber) && !feedback) return waiting;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(pageRect.topLeft());
    painter.scale(sx, sy);
    if (live && live->pageNumber == pageNumber) drawStroke(painter, *live);
    if (feedback) handler->draw(painter, pageSize);
    painter.restore();
    return waiting;
}

}  // namespace pagora

#include "moc_canvas_painter.cpp"
