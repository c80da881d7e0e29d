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

// Paints a page's strokes over the page shown at `pageRect`: the committed ones from layers kept
// per page and zoom (so that drawing over a page of thousands of strokes costs only the live
// stroke), then the stroke in progress, then the eraser's or the lasso's feedback. The marker
// pen's strokes have a layer of their own, multiplied into the page like a highlight, so that
// the text under them stays dark; they lie under the other strokes.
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

    // Strokes of a page changed in place (moved, turned, restyled): draw its layers again.
    void invalidate(int pageNumber);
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

    // A page's two layers: the marker pen's, multiplied, and the rest.
    static int layerKey(int pageNumber, bool multiplied) { return pageNumber * 2 + (multiplied ? 1 : 0); }
    static int pageOfKey(int key) { return key >> 1; }
    bool paintLayer(QPainter& painter, int key, const QRectF& pageRect, QSizeF pageSize, const QList<StrokePtr>& strokes);
    // No longer wants the layer's heavy render; a render under way stops.
    void forget(int key);
    static QImage renderLayer(QSize pixels, qreal ratio, QSizeF scale, const QList<StrokePtr>& strokes,
                              const std::atomic_bool* cancelled = nullptr);

    QHash<int, Layer> _layers;
    QHash<int, Wanted> _wanted;
    int _serial = 0;
};

}  // namespace pagora
