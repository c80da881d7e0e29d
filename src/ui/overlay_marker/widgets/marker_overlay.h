#pragma once

#include "domain/models/annotation/marker.h"
#include "ui/pageview/pdfviewer.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

namespace pagora {

class MarkerViewModel;

// Invisible right-click areas over the markers of the pages in view (those with two points), each
// offering to remove its marker.
class MarkerOverlayBuilder : public QObject, public PageOverlay {
    Q_OBJECT
public:
    MarkerOverlayBuilder(CustomPdfViewer* viewer, MarkerViewModel* markers);

    void paint(QPainter&, int, const QRectF&) override {}
    bool secondaryPress(int pageNumber, const QRectF& page, QMouseEvent* event) override;

    struct Area {
        QRectF rect;  // viewport coordinates
        MarkerPtr marker;
    };
    // The page's areas, the topmost (last painted) last.
    QList<Area> areas(int pageNumber, const QRectF& page) const;

    // The menu open for a marker, if any.
    QMenu* menu() const { return _menu; }

private:
    void _showMarkerOptions(const Area& area);

    CustomPdfViewer* _viewer;
    QPointer<MarkerViewModel> _markers;
    QPointer<QMenu> _menu;
};

}  // namespace pagora
