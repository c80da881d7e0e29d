#pragma once

#include "domain/models/tool/stroke.h"
#include "ui/overlay_canvas/vm/tool_handler.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPainter>

#include <atomic>
#include <memory>

namespace pagora {

// Paints a page's strokes over the page shown at `pageRect`: the committed ones from a layer
// kept per page and zoom (so that drawing over a page of thousands of strokes costs only the
// live stroke), then the stroke in progress, then the eraser's or the lasso's feedback.
// Layers of heavy pages are drawn on a worker, so the window never waits for them: until one is
// ready the page shows its previous layer, scaled, or no strokes yet.
class CanvasPainter : public QObject {
    Q_OBJECT
public:
    // Pixels above which a page's layer is not kept (strokes are drawn directly instead).
    static constexpr qint64 maxLayerPixels = qint64(6000) * 6000;
    // Points above which a page's layer is drawn on a worker.
    static constexpr qsizetype heavyPoints = 20000;

    using QObject::QObject;

    // Returns true when a heavy page's layer is missing or out of date: call startRenders() (once
    // the zoom rests), and paint again on layerReady.
    bool paint(QPainter& painter, int pageNumber, const QRectF& pageRect, QSizeF pageSize,
               const QList<StrokePtr>& strokes, const ToolHandler* handler);
    // Draws the heavy layers asked for since, on a worker.
    void startRenders();

    // Strokes of a page changed in place (moved, turned): draw its layer again.
    void invalidate(int pageNumber) { _layers.remove(pageNumber); }
    void clear() { _layers.clear(); }
    // Keeps the layers of these pages only.
    void retain(const QList<int>& pages);

    // Draws strokes in page space onto a painter scaled to the page.
    static void drawStrokes(QPainter& painter, const QList<StrokePtr>& strokes, qsizetype from = 0);

signals:
    void layerReady(int pageNumber);

private:
    struct Layer {
        QImage image;
        QSizeF size;  // the displayed page size it was drawn for
        QList<StrokePtr> strokes;  // what it shows, in order
    };
    // A heavy layer wanted: for this size and these strokes.
    struct Wanted {
        QSizeF size;
        QSize pixels;
        qreal ratio = 1;
        QSizeF pageSize;
        QList<StrokePtr> strokes;
        bool running = false;
        int serial = 0;
        std::shared_ptr<std::atomic_bool> cancelled;  // set when it is no longer wanted
    };

    // No longer wants the page's heavy layer; a render under way stops.
    void forget(int pageNumber);
    static QImage renderLayer(QSize pixels, qreal ratio, QSizeF scale, const QList<StrokePtr>& strokes,
                              const std::atomic_bool* cancelled = nullptr);

    QHash<int, Layer> _layers;
    QHash<int, Wanted> _wanted;
    int _serial = 0;
};

}  // namespace pagora
