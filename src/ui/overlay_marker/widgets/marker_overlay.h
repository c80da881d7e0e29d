#pragma once

#include "domain/models/annotation/marker.h"
#include "ui/pageview/pdfviewer.h"

#include <QFont>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace pagora {

class MarkerViewModel;

// Invisible areas over the markers of the pages in view (those with two points): a right click
// offers to comment on its marker or remove it, a double click opens its comment. A marker with a
// comment shows a small note mark at its end, which tells the comment when the pointer rests on it.
class MarkerOverlayBuilder : public QObject, public PageOverlay {
    Q_OBJECT
public:
    // `pointerTaken`: whether another tool (drawing) has the pointer now, so that a double click
    // is its own and opens nothing here.
    MarkerOverlayBuilder(CustomPdfViewer* viewer, MarkerViewModel* markers,
                         std::function<bool()> pointerTaken = {});

    void paint(QPainter& painter, int pageNumber, const QRectF& page) override;
    bool mousePress(int pageNumber, const QRectF& page, QMouseEvent* event) override;
    bool mouseHover(int pageNumber, const QRectF& page, QMouseEvent* event) override;
    bool secondaryPress(int pageNumber, const QRectF& page, QMouseEvent* event) override;

    // Opens the note editor for the marker's comment, beside `viewportAt`.
    void editComment(const MarkerPtr& marker, const QPointF& viewportAt);
    // Where a marker's note mark is, given its boxes in the view and the page's zoom: a size on
    // the page, so that it stays clear of the text around it at any zoom, within limits that keep
    // it visible and small.
    static QRectF noteMarkRect(const QList<QRectF>& boxes, qreal zoom);
    static constexpr qreal noteMarkPoints = 9;
    static constexpr qreal noteMarkMinPixels = 7;
    static constexpr qreal noteMarkMaxPixels = 22;

    // A comment as a tooltip: broken into lines no wider than `maxWidth` in `font`, and shown as
    // the text it is, whatever markup it holds.
    static QString commentToolTip(const QString& comment, const QFont& font, qreal maxWidth = toolTipWidth);
    static constexpr qreal toolTipWidth = 360;

    struct Area {
        QRectF rect;  // viewport coordinates
        MarkerPtr marker;
    };
    // The page's areas, the topmost (last painted) last.
    QList<Area> areas(int pageNumber, const QRectF& page) const;

    // The menu open for a marker, if any.
    QMenu* menu() const { return _menu; }

private:
    void _showMarkerOptions(const Area& area, const QPoint& globalAt);

    // The area under `at`, the topmost first; none when there is no marker there.
    std::optional<Area> areaAt(int pageNumber, const QRectF& page, const QPointF& at) const;

    CustomPdfViewer* _viewer;
    QPointer<MarkerViewModel> _markers;
    std::function<bool()> _pointerTaken;
    QPointer<QMenu> _menu;
};

}  // namespace pagora
