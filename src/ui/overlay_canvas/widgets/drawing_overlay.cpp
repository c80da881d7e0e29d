#include "ui/overlay_canvas/widgets/drawing_overlay.h"

#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_canvas/vm/handlers/text_handler.h"
#include "ui/overlay_canvas/widgets/text_input_overlay.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/logger.h"

#include <QApplication>
#include <QMouseEvent>

namespace pagora {

DrawingOverlay::DrawingOverlay(CustomPdfViewer* viewer, MarkerViewModel* markers, DrawingViewModel* drawing)
    : QObject(viewer), _viewer(viewer), _markers(markers), _drawing(drawing) {
    _settle.setSingleShot(true);
    _settle.setInterval(150);
    connect(&_settle, &QTimer::timeout, &_canvas, &CanvasPainter::startRenders);
    connect(&_canvas, &CanvasPainter::layerReady, this, [this](int page) {
        if (_viewer->document()) _viewer->viewport()->update(_viewer->pageRectInView(page).toAlignedRect());
    });
    connect(drawing, &DrawingViewModel::changed, this, [this] {
        _viewer->viewport()->update();
        updateCursor();
        refreshTextInput();
    });
    connect(markers, &MarkerViewModel::changed, this, &DrawingOverlay::refreshTextInput);
    connect(viewer, &CustomPdfViewer::viewMoved, this, [this] {
        // Pages out of sight are set up again when they come back; their layers go meanwhile.
        const QRectF view = _viewer->viewport()->rect();
        QList<int> inView;
        for (auto it = _shownPages.begin(); it != _shownPages.end();) {
            if (_viewer->document() && _viewer->pageRectInView(*it).intersects(view)) {
                inView << *it;
                ++it;
            } else {
                it = _shownPages.erase(it);
            }
        }
        _canvas.retain(inView);
        refreshTextInput();
    });
}

DrawingOverlay::~DrawingOverlay() { delete _textInput; }

ToolContext DrawingOverlay::context() const { return ToolContext{_markers, _drawing}; }

qreal DrawingOverlay::scaleOf(int pageNumber, const QRectF& page) const {
    const QSizeF size = _viewer->document()->geometry(pageNumber).size();
    return size.width() > 0 ? page.width() / size.width() : 1;
}

void DrawingOverlay::setUpPage(int pageNumber) {
    _shownPages.insert(pageNumber);
    if (!_drawing) return;
    logger().d(QStringLiteral("DrawingOverlay: Initializing tool manager - Page: %1").arg(pageNumber));
    // The book's first page in view makes its tool manager. Later pages keep it, so that a stroke,
    // a text box or a lasso selection in progress survives scrolling.
    if (!_drawing->toolManager()) _drawing->initToolManager(context());
    logger().d(QStringLiteral("DrawingOverlay: Initializing - Page: %1").arg(pageNumber));
}

void DrawingOverlay::paint(QPainter& painter, int pageNumber, const QRectF& page) {
    if (!_shownPages.contains(pageNumber)) setUpPage(pageNumber);
    if (!_markers || !_drawing || !_markers->archive()) return;
    const ToolManager* manager = _drawing->toolManager();
    const ToolHandler* handler = manager ? manager->currentHandler().get() : nullptr;
    QList<StrokePtr> strokes = _markers->archive()->strokes.value(pageNumber);
    if (handler && handler->feedbackPage() == pageNumber)
        for (const StrokePtr& live : handler->liveStrokes()) strokes.removeOne(live);
    if (_canvas.paint(painter, pageNumber, page, _viewer->document()->geometry(pageNumber).size(), strokes, handler))
        if (!_settle.isActive()) _settle.start();
}

void DrawingOverlay::rebuild(int pageNumber, const QRectF& page) {
    if (logger().isEnabled() && _markers && _markers->archive())
        logger().t(QStringLiteral("DrawingOverlay: Building - Page: %1, Strokes: %2")
                       .arg(pageNumber)
                       .arg(_markers->archive()->strokes.value(pageNumber).size()));
    ToolManager* manager = _drawing ? _drawing->toolManager() : nullptr;
    const ToolHandler* handler = manager ? manager->currentHandler().get() : nullptr;
    const StrokePtr live = handler ? handler->currentStroke() : nullptr;
    const QRect view = _viewer->viewport()->rect();
    // A freehand stroke repaints only around its newest segment.
    if (live && live->pageNumber == pageNumber && live->points.size() >= 2 &&
        (live->tool->type() == ToolType::pen || live->tool->type() == ToolType::marker)) {
        const qreal scale = scaleOf(pageNumber, page);
        const QPointF a = page.topLeft() + live->points[live->points.size() - 2] * scale;
        const QPointF b = page.topLeft() + live->points.last() * scale;
        const qreal pad = live->paint.strokeWidth * scale / 2 + 2;
        _viewer->viewport()->update(QRectF(a, b).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect() & view);
    } else {
        _viewer->viewport()->update(page.toAlignedRect() & view);
    }
    refreshTextInput();
}

bool DrawingOverlay::mousePress(int pageNumber, const QRectF& page, QMouseEvent* event) {
    if (!_drawing || !_drawing->isDrawingMode()) return false;
    ToolManager* manager = _drawing->toolManager();
    if (!manager) return true;  // drawing, but nothing to draw with yet: the view does not select either
    // The handler works with the page that was pressed.
    const ToolHandlerPtr& handler = manager->currentHandler();
    handler->pageNumber = pageNumber;
    handler->scale = scaleOf(pageNumber, page);
    handler->pageSize = _viewer->document()->geometry(pageNumber).size();
    _pressPage = pageNumber;
    _pressAt = event->position() - page.topLeft();
    _dragging = false;
    manager->handlePointerDown({_pressAt});
    refreshTextInput();
    return true;
}

bool DrawingOverlay::mouseMove(int pageNumber, const QRectF& page, QMouseEvent* event) {
    ToolManager* manager = _drawing ? _drawing->toolManager() : nullptr;
    if (!manager || pageNumber != _pressPage) return true;
    const QPointF local = event->position() - page.topLeft();
    if (!_dragging) {
        if (local == _pressAt) return true;
        _dragging = true;
        manager->handlePanStart({_pressAt}, pageNumber, scaleOf(pageNumber, page));
    }
    manager->handlePointerMove({local});
    manager->handlePanUpdate({local});
    rebuild(pageNumber, page);
    return true;
}

bool DrawingOverlay::mouseRelease(int pageNumber, const QRectF& page, QMouseEvent*) {
    ToolManager* manager = _drawing ? _drawing->toolManager() : nullptr;
    const bool dragged = std::exchange(_dragging, false);
    _pressPage = 0;
    if (!manager) return true;
    if (dragged) {
        manager->handlePanEnd();
        rebuild(pageNumber, page);
    }
    return true;
}

bool DrawingOverlay::mouseHover(int pageNumber, const QRectF& page, QMouseEvent* event) {
    if (!_drawing || !_drawing->isDrawingMode()) return false;
    ToolManager* manager = _drawing->toolManager();
    if (!manager) return false;
    manager->currentHandler()->pageNumber = pageNumber;
    manager->currentHandler()->scale = scaleOf(pageNumber, page);
    manager->handlePointerHover({event->position() - page.topLeft()});
    // The eraser's ring follows the pointer.
    if (manager->currentHandler()->feedbackPage() == pageNumber) _viewer->viewport()->update(page.toAlignedRect());
    return true;
}

void DrawingOverlay::updateCursor() {
    const bool drawing = _drawing && _drawing->isDrawingMode();
    const bool hand = _drawing && _drawing->isHandMode() && !drawing;
    _viewer->setDragPans(hand);
    if (drawing) _viewer->viewport()->setCursor(_drawing->currentTool() == ToolType::text ? Qt::IBeamCursor : Qt::CrossCursor);
    else if (hand) _viewer->viewport()->setCursor(Qt::OpenHandCursor);
    else _viewer->viewport()->unsetCursor();
}

void DrawingOverlay::refreshTextInput() {
    std::shared_ptr<TextHandler> handler;
    if (_drawing && _drawing->toolManager())
        handler = std::dynamic_pointer_cast<TextHandler>(_drawing->toolManager()->currentHandler());
    const bool open = handler && handler->isEditing() && handler->inputPosition() && handler->controller() &&
                      _viewer->document() && handler->textPageNumber() >= 1 &&
                      handler->textPageNumber() <= _viewer->document()->pageCount();
    if (!open) {
        if (_textInput) {
            const bool hadFocus = _textInput->isAncestorOf(QApplication::focusWidget());
            _textInput->deleteLater();
            _textInput = nullptr;
            if (hadFocus) _viewer->setFocus(Qt::OtherFocusReason);  // the keyboard goes back to the page
        }
        return;
    }
    if (_textInput && _textInput->document() != handler->controller()) {
        _textInput->deleteLater();
        _textInput = nullptr;
    }
    const int page = handler->textPageNumber();
    if (!_textInput) {
        // When editing ends, the page shows the saved text and the editor goes (after its click).
        const auto done = [this] {
            QMetaObject::invokeMethod(this, [this] {
                refreshTextInput();
                _viewer->viewport()->update();
            }, Qt::QueuedConnection);
        };
        _textInput = new TextInputOverlay(handler, done, _viewer->viewport());
    }
    // At the input position on its page, wherever the page is now shown.
    const QRectF rect = _viewer->pageRectInView(page);
    _textInput->move((rect.topLeft() + *handler->inputPosition() * scaleOf(page, rect)).toPoint() - _textInput->textOrigin());
    _textInput->show();
    _textInput->raise();
}

}  // namespace pagora

#include "moc_drawing_overlay.cpp"
