#pragma once

#include "domain/models/tool/stroke.h"
#include "ui/overlay_canvas/vm/tool_handler.h"

#include <QHash>
#include <QImage>
#include <QPainter>

namespace pagora {

// Paints a page's strokes over the page shown at `pageRect`: the committed ones from a layer
// kept per page and zoom (so that drawing over a page of thousands of strokes costs only the
// live stroke), then the stroke in progress, then the eraser's or the lasso's feedback.
class CanvasPainter {
public:
    // Pixels above which a page's layer is not kept (strokes are drawn directly instead).
    static constexpr qint64 maxLayerPixels = qint64(6000) * 6000;

    // Points above which a page's layer is not drawn again at once for a new zoom: the old one is
    // shown scaled until the zoom has settled.
    static constexpr qsizetype heavyPoints = 20000;

    // Returns true when a layer of another zoom stood in: call settle() once the zoom rests, then
    // paint again.
    bool paint(QPainter& painter, int pageNumber, const QRectF& pageRect, QSizeF pageSize,
               const QList<StrokePtr>& strokes, const ToolHandler* handler);
    void settle() { ++_generation; }

    // Strokes of a page changed in place (moved, turned): draw its layer again.
    void invalidate(int pageNumber) { _layers.remove(pageNumber); }
    void clear() { _layers.clear(); }
    // Keeps the layers of these pages only.
    void retain(const QList<int>& pages);

    // Draws strokes in page space onto a painter scaled to the page.
    static void drawStrokes(QPainter& painter, const QList<StrokePtr>& strokes, qsizetype from = 0);

private:
    struct Layer {
        QImage image;
        QSizeF size;  // the displayed page size it was drawn for
        QList<StrokePtr> strokes;  // what it shows, in order
        qsizetype points = 0;
        int generation = 0;
    };
    QHash<int, Layer> _layers;
    int _generation = 0;
};

}  // namespace pagora
