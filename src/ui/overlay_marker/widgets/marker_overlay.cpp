#include "ui/overlay_marker/widgets/marker_overlay.h"

#include "ui/common/icon.h"
#include "ui/common/rounded_menu.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/console.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace pagora {

MarkerOverlayBuilder::MarkerOverlayBuilder(CustomPdfViewer* viewer, MarkerViewModel* markers)
    : QObject(viewer), _viewer(viewer), _markers(markers) {}

QList<MarkerOverlayBuilder::Area> MarkerOverlayBuilder::areas(int pageNumber, const QRectF& page) const {
    QList<Area> result;
    if (!_markers || !_markers->archive() || !_viewer->document()) return result;
    const pdf::PageGeometry& geometry = _viewer->document()->geometry(pageNumber);
    for (const MarkerPtr& marker : _markers->archive()->markers.value(pageNumber))
        for (const QRectF& rect : markerRectsInDisplay(*marker, geometry, page)) result.append({rect, marker});
    return result;
}

bool MarkerOverlayBuilder::secondaryPress(int pageNumber, const QRectF& page, QMouseEvent* event) {
    const QList<Area> all = areas(pageNumber, page);
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!it->rect.contains(event->position())) continue;
        consolePrint(QStringLiteral("右键点击位置: %1").arg(pointText(event->globalPosition())));
        _showMarkerOptions(*it);
        return true;
    }
    return false;
}

void MarkerOverlayBuilder::_showMarkerOptions(const Area& area) {
    consolePrint(QStringLiteral("Calculating menu position"));
    QWidget* viewport = _viewer->viewport();
    QWidget* window = viewport->window();
    const QPointF corner = QPointF(viewport->mapTo(window, QPoint(0, 0))) + area.rect.topLeft();
    consolePrint(QStringLiteral("Menu position: %1").arg(pointText(corner)));
    // Above the marker, clear of its text.
    const QPointF at(corner.x(), corner.y() - area.rect.height() - 10);

    if (_menu) _menu->close();
    QMenu* menu = roundedMenu(viewport);
    menu->setObjectName(QStringLiteral("markerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(
        glyphIcon(QStringLiteral("delete"), QColor(0xF4, 0x43, 0x36), 20, viewport->devicePixelRatioF()),
        tr("删除注释"));
    const MarkerPtr marker = area.marker;
    connect(remove, &QAction::triggered, this, [this, marker] {
        consolePrint(QStringLiteral("Delete marker tapped"));
        if (!_markers) return;
        _markers->removeMarker(marker->pageNumber, marker);
        // Once more on the next turn, for views that rebuild after the menu has gone.
        if (_viewer->isVisible())
            QTimer::singleShot(0, this, [markers = _markers] {
                if (markers) markers->notifyListeners();
            });
    });
    _menu = menu;
    menu->popup(window->mapToGlobal(at.toPoint()));
}

}  // namespace pagora

#include "moc_marker_overlay.cpp"
