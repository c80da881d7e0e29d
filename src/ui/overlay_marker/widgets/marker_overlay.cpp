/*
 * Draws note marks for commented markers and answers the pointer over markers on a page. Nothing
 * is cached: each paint or mouse event works out the marker boxes afresh from the archive, the
 * page geometry and the page's present rectangle, so scrolling and zooming need no update here.
 * Double click, hover and right click all find their marker through areaAt(), which tries the
 * marker boxes first and the note marks after them. Changes go through the view model, which is
 * held weakly and checked before use, since menus and editors stay open after the call that made
 * them.
 */
#include "ui/overlay_marker/widgets/marker_overlay.h"

#include "ui/common/icon.h"
#include "ui/common/rounded_menu.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "ui/overlay_marker/widgets/comment_editor.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/console.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pagora {

namespace {

// Display pixels per page point for a page shown at `page`, whichever way it is turned.
qreal zoomOf(const pdf::PageGeometry& geometry, const QRectF& page) {
    // The root of the area ratio is the same when width and height change places. A 600 by 800
    // page shown at 1200 by 1600, or turned at 1600 by 1200, gives 2 both ways. An empty size
    // would divide by zero or give a zero zoom, so it counts as 1.
    const QSizeF size = geometry.size();
    if (size.isEmpty() || page.isEmpty()) return 1;
    return std::sqrt(page.width() * page.height() / (size.width() * size.height()));
}

}  // namespace

// The viewer becomes the QObject parent and so deletes this builder, which lets _viewer be a plain
// pointer.
MarkerOverlayBuilder::MarkerOverlayBuilder(CustomPdfViewer* viewer, MarkerViewModel* markers,
                                           std::function<bool()> pointerTaken)
    : QObject(viewer), _viewer(viewer), _markers(markers), _pointerTaken(std::move(pointerTaken)) {}

QRectF MarkerOverlayBuilder::noteMarkRect(const QList<QRectF>& boxes, qreal zoom) {
    // A marker without boxes gives a null rectangle: paint() skips it and areaAt() finds no point
    // inside it.
    if (boxes.isEmpty()) return {};
    const QRectF& last = boxes.last();
    // With 9 points and limits of 7 and 22 pixels, zoom 1 gives 9, zoom 0.5 gives 7 instead of
    // 4.5, and zoom 3 gives 22 instead of 27.
    const qreal side = std::clamp(noteMarkPoints * zoom, noteMarkMinPixels, noteMarkMaxPixels);
    // Raised like a note's number: only its foot reaches into the line, where capitals and
    // ascenders are but most letters are not.
    return QRectF(last.right() + 1, last.top() - side * 0.8, side, side);
}

QString MarkerOverlayBuilder::commentToolTip(const QString& comment, const QFont& font, qreal maxWidth) {
    // Broken here rather than by the tooltip, which would pick its own width for rich text.
    QStringList lines;
    // Each paragraph is laid out by itself, so the reader's own line breaks stay and only long
    // paragraphs gain more.
    for (const QString& paragraph : comment.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // a long address too
        layout.setTextOption(option);
        layout.beginLayout();
        const qsizetype before = lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how many characters the line takes, so it must be set before
            // textStart() and textLength() are read.
            line.setLineWidth(maxWidth);
            QString text = paragraph.mid(line.textStart(), line.textLength());
            while (!text.isEmpty() && text.back().isSpace()) text.chop(1);  // the break's own space
            // Escaped only after measuring: "<" is laid out as one character, though "&lt;" is
            // what goes into the tooltip.
            lines << text.toHtmlEscaped();
        }
        layout.endLayout();
        // A paragraph that yields no line still adds an empty one, so a blank line between
        // paragraphs is not lost.
        if (lines.size() == before) lines << QString();
    }
    // "pre" keeps runs of spaces and stops the tooltip from wrapping the finished lines a second
    // time.
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

void MarkerOverlayBuilder::paint(QPainter& painter, int pageNumber, const QRectF& page) {
    if (!_markers || !_markers->archive() || !_viewer->document()) return;
    const pdf::PageGeometry& geometry = _viewer->document()->geometry(pageNumber);
    const qreal zoom = zoomOf(geometry, page);
    for (const MarkerPtr& marker : _markers->archive()->markers.value(pageNumber)) {
        if (marker->comment.isEmpty()) continue;
        const QRectF mark = noteMarkRect(markerRectsInDisplay(*marker, geometry, page), zoom);
        if (mark.isEmpty()) continue;
        // A folded note in the marker's own colour, solid so that it shows on any page.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = QColor::fromRgba(marker->paint.color);
        colour.setAlpha(255);
        painter.setPen(QPen(colour.darker(160), 1));
        painter.setBrush(colour);
        // Half a pixel inwards, because a pen 1 wide is centred on the outline and would otherwise
        // reach outside the mark.
        painter.drawRoundedRect(mark.adjusted(0.5, 0.5, -0.5, -0.5), mark.width() * 0.18, mark.width() * 0.18);
        // The lines contrast with the fill: dark grey above lightness 140, white otherwise. Pure
        // yellow has an HSL lightness of about 127 and so gets white lines, while a pale yellow
        // gets grey ones.
        painter.setPen(QPen(colour.lightness() > 140 ? QColor(0x42, 0x42, 0x42) : Qt::white,
                            std::max(0.8, mark.width() / 12)));
        // Three lines of writing, a quarter of the width in from each side. On a mark 12 wide they
        // are 6 long and 1 thick.
        const qreal inset = mark.width() * 0.25;
        for (const qreal y : {0.35, 0.55, 0.75})
            painter.drawLine(QPointF(mark.left() + inset, mark.top() + mark.height() * y),
                             QPointF(mark.right() - inset, mark.top() + mark.height() * y));
        painter.restore();
    }
}

std::optional<MarkerOverlayBuilder::Area> MarkerOverlayBuilder::areaAt(int pageNumber, const QRectF& page,
                                                                       const QPointF& at) const {
    const QList<Area> all = areas(pageNumber, page);
    // Searched from the end, since later areas are painted on top: where two markers overlap, the
    // upper one is found.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->rect.contains(at)) return *it;
    // The note mark stands beside its marker's last line.
    if (_markers && _markers->archive() && _viewer->document()) {
        const pdf::PageGeometry& geometry = _viewer->document()->geometry(pageNumber);
        const qreal zoom = zoomOf(geometry, page);
        const QList<MarkerPtr>& markers = _markers->archive()->markers.value(pageNumber);
        for (auto it = markers.crbegin(); it != markers.crend(); ++it) {
            if ((*it)->comment.isEmpty()) continue;
            const QList<QRectF> boxes = markerRectsInDisplay(**it, geometry, page);
            // The area returned holds the box of the marker's last line, not the mark's own, so an
            // editor opened from the mark appears under the text. boxes.last() is reached only
            // with boxes present, as an empty list gives a rectangle that contains nothing.
            if (noteMarkRect(boxes, zoom).contains(at)) return Area{boxes.last(), *it};
        }
    }
    return std::nullopt;
}

bool MarkerOverlayBuilder::mousePress(int pageNumber, const QRectF& page, QMouseEvent* event) {
    // Double clicks arrive through this same handler and are told apart by the event type; a
    // single press is declined.
    if (event->type() != QEvent::MouseButtonDblClick || event->button() != Qt::LeftButton) return false;
    if (_pointerTaken && _pointerTaken()) return false;
    const std::optional<Area> area = areaAt(pageNumber, page, event->position());
    if (!area) return false;
    editComment(area->marker, area->rect.bottomLeft());
    return true;
}

bool MarkerOverlayBuilder::mouseHover(int pageNumber, const QRectF& page, QMouseEvent* event) {
    const std::optional<Area> area = areaAt(pageNumber, page, event->position());
    // A marker without a comment shows no tooltip, though its area is found all the same.
    if (area && !area->marker->comment.isEmpty()) {
        QWidget* viewport = _viewer->viewport();
        QToolTip::showText(event->globalPosition().toPoint(),
                           commentToolTip(area->marker->comment, QToolTip::font()), viewport,
                           area->rect.toAlignedRect());
    }
    return false;  // the view still sets its pointer
}

void MarkerOverlayBuilder::editComment(const MarkerPtr& marker, const QPointF& viewportAt) {
    if (!_markers || !marker) return;
    QWidget* viewport = _viewer->viewport();
    // Six pixels below the given point, so the editor does not touch the marker's line.
    const QPoint at = viewport->mapToGlobal(viewportAt.toPoint() + QPoint(0, 6));
    // The editor outlives this call. The lambda therefore holds its own copy of the marker and a
    // weak pointer to the view model; if the view model has gone by the time of saving, the text
    // is not stored.
    CommentEditor::open(viewport, at, marker->comment, [markers = _markers, marker](const QString& text) {
        if (markers) markers->setComment(marker, text);
    });
}

QList<MarkerOverlayBuilder::Area> MarkerOverlayBuilder::areas(int pageNumber, const QRectF& page) const {
    QList<Area> result;
    if (!_markers || !_markers->archive() || !_viewer->document()) return result;
    const pdf::PageGeometry& geometry = _viewer->document()->geometry(pageNumber);
    // One area for each box: a marker over three lines gives three areas that share the marker.
    // They follow the archive's order, which areaAt() relies on when it searches backwards.
    for (const MarkerPtr& marker : _markers->archive()->markers.value(pageNumber))
        for (const QRectF& rect : markerRectsInDisplay(*marker, geometry, page)) result.append({rect, marker});
    return result;
}

bool MarkerOverlayBuilder::secondaryPress(int pageNumber, const QRectF& page, QMouseEvent* event) {
    const std::optional<Area> area = areaAt(pageNumber, page, event->position());
    if (!area) return false;
    consolePrint(QStringLiteral("右键点击位置: %1").arg(pointText(event->globalPosition())));
    _showMarkerOptions(*area, event->globalPosition().toPoint());
    return true;
}

void MarkerOverlayBuilder::_showMarkerOptions(const Area& area, const QPoint& globalAt) {
    consolePrint(QStringLiteral("Calculating menu position"));
    QWidget* viewport = _viewer->viewport();
    // Its top-left corner where the click was, in the window.
    consolePrint(QStringLiteral("Menu position: %1").arg(pointText(QPointF(viewport->window()->mapFromGlobal(globalAt)))));

    // At most one marker menu is open at a time. The menu deletes itself on close, and _menu,
    // being a QPointer, then turns null by itself.
    if (_menu) _menu->close();
    QMenu* menu = roundedMenu(viewport);
    menu->setObjectName(QStringLiteral("markerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied because the actions run after this function has returned, when the area it refers to
    // may be gone.
    const MarkerPtr marker = area.marker;
    QAction* comment = menu->addAction(
        glyphIcon(QStringLiteral("comment"), viewport->palette().color(QPalette::Text), 20, viewport->devicePixelRatioF()),
        marker->comment.isEmpty() ? tr("添加评论") : tr("编辑评论"));
    comment->setObjectName(QStringLiteral("commentMarker"));
    // The rectangle is the one from the moment of the click, in viewport coordinates, and
    // editComment() maps it to the screen.
    connect(comment, &QAction::triggered, this, [this, marker, rect = area.rect] { editComment(marker, rect.bottomLeft()); });
    QAction* remove = menu->addAction(
        glyphIcon(QStringLiteral("delete"), QColor(0xF4, 0x43, 0x36), 20, viewport->devicePixelRatioF()),
        tr("删除注释"));
    connect(remove, &QAction::triggered, this, [this, marker] {
        consolePrint(QStringLiteral("Delete marker tapped"));
        if (!_markers) return;
        // Removal goes through the view model, so it is recorded for undo. The page comes from the
        // marker itself.
        _markers->removeMarker(marker->pageNumber, marker);
        // Once more on the next turn, for views that rebuild after the menu has gone.
        if (_viewer->isVisible())
            QTimer::singleShot(0, this, [markers = _markers] {
                if (markers) markers->notifyListeners();
            });
    });
    _menu = menu;
    // popup() returns at once, unlike exec(), so the lambdas above run later from the event loop.
    menu->popup(globalAt);
}

}  // namespace pagora

#include "moc_marker_overlay.cpp"
