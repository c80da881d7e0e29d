/*
 * Selects strokes by an outline drawn around them, then moves, reshapes or turns them by dragging.
 * A drag that starts on a handle or on the selection rectangle opens an edit; any other start
 * drops the selection and begins a new outline, which onPanEnd() turns into a selection. During an
 * edit draw() shows a picture of the strokes as they were at the grab, carried along by the edit's
 * transform. At the end the edit is closed and, if anything moved, passed to the marker view model
 * with the earlier states.
 */
#include "ui/overlay_canvas/vm/handlers/lasso_handler.h"

#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/logger.h"

#include <QPainter>
#include <QtMath>

namespace pagora {

namespace {
const QColor blue = QColor::fromRgba(0xFF2196F3);
}

// While an outline is being drawn its page counts, afterwards the page the selection was made on;
// 0 when there is nothing to show.
int LassoHandler::feedbackPage() const {
    if (_outline) return _outline->pageNumber;
    return _selection.selectionRect || !_selection.selectedStrokes.isEmpty() ? _selectionPage : 0;
}

void LassoHandler::onPanStart(const DragDetails& details, int page, qreal s) {
    const QPointF p = toPageCoordinate(details.localPosition, s);
    _edited = false;
    if (_selection.selectionRect) {
        // A grab refers to the selection, whatever page it starts on; positions are the selection
        // page's own.
        _activeControlPoint = _selection.controlPointAt(p);
        // A handle wins over the rectangle: the strokes are moved only when no handle was hit.
        _selection.isDragging = !_activeControlPoint && _selection.isPointOnSelectionRect(p);
        if (_activeControlPoint || _selection.isDragging) {
            _lifted = QImage();  // a picture of the strokes as they are now is taken at the first frame
            _selection.beginEdit(p);
            return;
        }
        _selection.clearSelection();
    }
    _selection.clearSelection();
    _selection.updateLassoPath(p);
    StrokePaint paint;
    paint.color = 0x802196F3;
    paint.style = PaintingStyle::stroke;
    // One view pixel at any zoom: at scale 2 the width is 0.5 page units.
    paint.strokeWidth = 1 / s;
    _outline = std::make_shared<Stroke>(QList<QPointF>{p}, page, paint, std::make_shared<Lasso>());
    pageNumber = page;
    scale = s;
    if (!pageSize.isEmpty()) _selection.pageBounds = QRectF(QPointF(0, 0), pageSize);
    else _selection.pageBounds.reset();
}

void LassoHandler::onPanUpdate(const DragDetails& details) {
    const QPointF p = toPageCoordinate(details.localPosition, scale);
    if (_activeControlPoint && _selection.selectionRect) {
        if (*_activeControlPoint == ControlPoint::rotate) _selection.handleRotation(p);
        else _selection.handleControlPointDrag(*_activeControlPoint, p);
        // Set by movement only, so a press and release on the selection adds no undo step.
        _edited = true;
        return;
    }
    if (_selection.isDragging) {
        _selection.moveSelectedStrokes(p);
        _edited = true;
        return;
    }
    if (_outline) {
        _selection.updateLassoPath(p);
        _outline->points.append(p);
    }
}

void LassoHandler::onPanEnd() {
    if (_outline && _selection.lassoPath) {
        const MarkerViewModel* markers = _context.markerViewModel;
        const QList<StrokePtr> strokes =
            markers && markers->archive() ? markers->archive()->strokes.value(pageNumber) : QList<StrokePtr>();
        _selection.handleLassoEnd(strokes);
        _selectionPage = pageNumber;
        _outline.reset();
    }
    _activeControlPoint.reset();
    if (_selection.hasEdit()) {
        // Copied before endEdit(), since these states belong to the edit it closes and the undo
        // step needs them.
        const QList<StrokeState> before = _selection.originalStates();
        _selection.endEdit();
        _selection.calculateSelectionRect();
        // One undo step for the whole drag, whatever it did.
        if (std::exchange(_edited, false) && _context.markerViewModel)
            _context.markerViewModel->strokesEdited(_selectionPage, _selection.selectedStrokes, before);
    }
}

bool LassoHandler::deleteSelection() {
    if (_selection.selectedStrokes.isEmpty() || !_context.markerViewModel) return false;
    // Copied, because dispose() empties the selection. That goes first, so that no stroke is still
    // selected here when the view model removes it.
    const QList<StrokePtr> doomed = _selection.selectedStrokes;
    const int page = _selectionPage;
    dispose();
    _context.markerViewModel->removeStrokes(page, doomed);
    return true;
}

void LassoHandler::select(int page, const QList<StrokePtr>& strokes) {
    dispose();
    _selection.selectedStrokes = strokes;
    _selectionPage = page;
    pageNumber = page;
    if (!pageSize.isEmpty()) _selection.pageBounds = QRectF(QPointF(0, 0), pageSize);
    _selection.calculateSelectionRect();
}

// Spares drawing every stroke on each frame of a drag: they are painted once into _lifted, and
// later frames only draw that image through the edit's transform. The image is made again when the
// painter's own transform changes, for example by zooming, as its resolution would no longer fit.
void LassoHandler::drawLifted(QPainter& painter) const {
    const QTransform device = painter.worldTransform();
    const QList<StrokeState>& originals = _selection.originalStates();
    if (_lifted.isNull() || device != _liftedDevice) {
        // The strokes as they were at the grab, drawn once at the painter's resolution.
        QList<Stroke> strokes;
        strokes.reserve(originals.size());
        QRectF covered;
        for (const StrokeState& state : originals) {
            strokes.append(Stroke(state.points, _selectionPage, state.paint, state.tool));
            if (!state.points.isEmpty()) {
                // strokeBounds() leaves the line width out, so half of it is added on each side,
                // with 2 units to spare: a width of 4 gives a margin of 4.
                const qreal margin = state.paint.strokeWidth / 2 + 2;
                covered |= strokeBounds(strokes.last()).adjusted(-margin, -margin, margin, margin);
            }
        }
        _liftedRect = covered;
        _liftedDevice = device;
        const QRectF pixels = device.mapRect(covered);
        // An area of 50 by 20 page units at a zoom of 2 gives an image of 100 by 40 pixels, with
        // sx and sy 2. The lower limits keep the division away from zero and the image at least
        // one pixel in size when nothing is covered.
        const qreal sx = pixels.width() / std::max<qreal>(covered.width(), 1e-9);
        const qreal sy = pixels.height() / std::max<qreal>(covered.height(), 1e-9);
        _lifted = QImage(QSize(std::max(1, qCeil(pixels.width())), std::max(1, qCeil(pixels.height()))),
                         QImage::Format_ARGB32_Premultiplied);
        _lifted.fill(Qt::transparent);
        QPainter onImage(&_lifted);
        onImage.setRenderHint(QPainter::Antialiasing);
        onImage.scale(sx, sy);
        onImage.translate(-covered.topLeft());
        for (const Stroke& stroke : std::as_const(strokes))
            if (!stroke.points.isEmpty()) drawStroke(onImage, stroke);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Combined with the current transform, so the edit applies in page space before the page is
    // scaled to the screen.
    painter.setTransform(_selection.editTransform(), true);
    painter.drawImage(_liftedRect, _lifted);
    painter.restore();
}

void LassoHandler::followPage(const QList<StrokePtr>& pageStrokes) {
    // Left alone during an edit, whose saved states belong to the strokes selected at the grab.
    if (_selection.selectedStrokes.isEmpty() || _selection.hasEdit()) return;
    // Strokes are matched by pointer, so one replaced by a clone drops out of the selection.
    _selection.selectedStrokes.removeIf([&](const StrokePtr& stroke) { return !pageStrokes.contains(stroke); });
    if (_selection.selectedStrokes.isEmpty()) dispose();
    else _selection.calculateSelectionRect();
}

void LassoHandler::dispose() {
    _outline.reset();
    _activeControlPoint.reset();
    _selection.clearSelection();
}

void LassoHandler::draw(QPainter& painter, QSizeF size) const {
    if (logger().isEnabled()) {
        const QRectF bounds = _selection.lassoPath ? _selection.lassoPath->boundingRect() : QRectF();
        logger().i(QStringLiteral("lassopath %1").arg(_selection.lassoPath ? QStringLiteral("Path(%1, %2, %3 x %4)")
                                                                                 .arg(bounds.x())
                                                                                 .arg(bounds.y())
                                                                                 .arg(bounds.width())
                                                                                 .arg(bounds.height())
                                                                           : QStringLiteral("null")));
    }
    painter.save();
    // Nothing of the selection is drawn beyond its page: the space between pages is not this
    // page's to paint, and would keep what was drawn there.
    if (!size.isEmpty()) painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    const QPen line(blue, 1);
    if (_selection.lassoPath) {
        QColor fill = blue;
        fill.setAlphaF(0.2);
        painter.fillPath(*_selection.lassoPath, fill);
        painter.strokePath(*_selection.lassoPath, line);
    }
    if (_selection.hasEdit()) {
        drawLifted(painter);
    } else {
        // The picture serves one grab only, and its memory is let go once no edit is open.
        _lifted = QImage();
        for (const StrokePtr& stroke : _selection.selectedStrokes)
            if (!stroke->points.isEmpty()) drawStroke(painter, *stroke);
    }
    if (const auto& rect = _selection.selectionRect) {
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*rect);
        const QPointF rotate = _selection.handleAt(ControlPoint::rotate);
        // The stem of the rotate handle starts at the edge on its side: with a rectangle from y 0
        // to 100, a handle at 120 is joined to 100 and one at -20 to 0.
        const qreal edge = rotate.y() > rect->center().y() ? rect->bottom() : rect->top();
        painter.drawLine(QPointF(rotate.x(), edge), rotate);
        const qreal r = 4;
        for (const ControlPoint handle : LassoSelection::handles) {
            const QPointF at = _selection.handleAt(handle);
            painter.setBrush(Qt::white);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(at, r, r);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(line);
            painter.drawEllipse(at, r, r);
        }
    }
    painter.restore();
}

}  // namespace pagora
