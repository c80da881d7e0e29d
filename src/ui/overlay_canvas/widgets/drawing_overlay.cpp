/*
 * Connects the PDF view with the drawing tools: mouse and key events go in, strokes and repaints
 * come out. A press records its page and position, the first real move turns it into a drag, and
 * the release ends it; the tool manager passes these steps to the current handler. paint shows the
 * page's strokes from the archive together with what the handler has in progress. View positions
 * become overlay pixels by taking off the page's corner, and page space by dividing by scaleOf.
 * refreshTextInput runs after changes and movements to bring the text editor into line with the
 * handler.
 */
#include "ui/overlay_canvas/widgets/drawing_overlay.h"

#include "theme/app_theme.h"
#include "ui/common/colour_menu.h"
#include "ui/common/icon.h"
#include "ui/common/rounded_menu.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_canvas/vm/handlers/lasso_handler.h"
#include "ui/overlay_canvas/vm/handlers/text_handler.h"
#include "ui/overlay_canvas/vm/stroke_clipboard.h"
#include "ui/overlay_canvas/widgets/text_input_overlay.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/logger.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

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
    // A reshaped stroke keeps its pointer, so comparing stroke lists would not show the change;
    // the page's layer has to be dropped explicitly.
    connect(markers, &MarkerViewModel::strokesReshaped, this, [this](int page) { _canvas.invalidate(page); });
    connect(markers, &MarkerViewModel::changed, this, [this] {
        const auto lasso = currentLasso();
        if (lasso && _markers && _markers->archive())
            lasso->followPage(_markers->archive()->strokes.value(lasso->selectionPage()));
    });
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

// The editor's parent is the viewport, not this object, so it has to be deleted here to go
// together with the overlay.
DrawingOverlay::~DrawingOverlay() { delete _textInput; }

ToolContext DrawingOverlay::context() const { return ToolContext{_markers, _drawing}; }

// Pixels per page unit, taken from the width alone: a page 600 wide shown 900 pixels wide gives
// 1.5. A page whose width is not above 0 gives 1 instead of a division by zero.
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
    // strokes is a copy of the archive's list, so taking out the handler's own strokes here leaves
    // the archive as it is. Without this they would appear twice, once from the layer and once
    // from the handler's draw.
    if (handler && handler->feedbackPage() == pageNumber)
        for (const StrokePtr& live : handler->liveStrokes()) strokes.removeOne(live);
    // A true result asks for a later render. The timer is not restarted while it runs, so the wait
    // counts from the first such paint and further paints do not push it back.
    if (_canvas.paint(painter, pageNumber, page, _viewer->document()->geometry(pageNumber).size(), strokes, handler))
        if (!_settle.isActive()) _settle.start();
}

// Only asks for repaints; nothing is drawn here. The small update covers just the last two points,
// so it relies on being called after each added point: with two new points per call the earlier
// segment would be left out.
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
        // Half the stroke's width on screen plus 2 pixels of margin: width 4 at scale 1.5 gives 5.
        // The box is normalized because the newest point may lie left of or above the one before.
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
    _pointerPage = pageNumber;
    _pointerAt = _pressAt / handler->scale;
    manager->handlePointerDown({_pressAt});
    refreshTextInput();
    return true;
}

bool DrawingOverlay::mouseMove(int pageNumber, const QRectF& page, QMouseEvent* event) {
    ToolManager* manager = _drawing ? _drawing->toolManager() : nullptr;
    // Moves over another page than the pressed one are swallowed without reaching the handler.
    // _pressPage is 0 after a release, so moves without a press stop here as well.
    if (!manager || pageNumber != _pressPage) return true;
    const QPointF local = event->position() - page.topLeft();
    if (!_dragging) {
        if (local == _pressAt) return true;
        _dragging = true;
        // The drag starts at the press position, not at the current one, so the first bit of
        // movement is not lost.
        manager->handlePanStart({_pressAt}, pageNumber, scaleOf(pageNumber, page));
    }
    manager->handlePointerMove({local});
    manager->handlePanUpdate({local});
    rebuild(pageNumber, page);
    return true;
}

bool DrawingOverlay::mouseRelease(int pageNumber, const QRectF& page, QMouseEvent*) {
    ToolManager* manager = _drawing ? _drawing->toolManager() : nullptr;
    // The drag flag and the pressed page are reset before the manager is checked, so that a
    // missing manager cannot leave a drag open.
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
    // Followed with any tool or none: a paste goes there.
    _pointerPage = pageNumber;
    _pointerAt = (event->position() - page.topLeft()) / scaleOf(pageNumber, page);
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

std::shared_ptr<LassoHandler> DrawingOverlay::currentLasso() const {
    ToolManager* manager = _drawing ? _drawing->toolManager() : nullptr;
    return manager ? std::dynamic_pointer_cast<LassoHandler>(manager->currentHandler()) : nullptr;
}

// Pasting works with any tool or none; deleting and copying need drawing mode and the lasso. False
// leaves the key to others, which is what happens to Delete and Copy when nothing is selected.
bool DrawingOverlay::keyPress(QKeyEvent* event) {
    if (!_markers || !_markers->archive()) return false;
    if (event->matches(QKeySequence::Paste)) return pasteStrokes();
    const auto lasso = _drawing && _drawing->isDrawingMode() ? currentLasso() : nullptr;
    if (!lasso) return false;
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && plain) {
        const int page = lasso->selectionPage();
        if (!lasso->deleteSelection()) return false;  // Backspace without a selection: back, as ever
        if (_viewer->document()) _viewer->viewport()->update(_viewer->pageRectInView(page).toAlignedRect());
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        if (!lasso->hasSelection()) return false;  // the text selection's copy
        copyStrokes(lasso->selection().selectedStrokes);
        return true;
    }
    return false;
}

bool DrawingOverlay::pasteStrokes() {
    const QList<StrokePtr> copied = strokesOnClipboard();
    if (copied.isEmpty() || !_viewer->document()) return false;
    // At the pointer; without one over a page, amid the page in view.
    int page = _pointerPage;
    QPointF at = _pointerAt;
    // A remembered page outside the document is replaced by the current one, or page 1, and the
    // strokes go to its middle: (300, 400) on a page of 600 by 800.
    if (page < 1 || page > _viewer->document()->pageCount()) {
        page = _viewer->currentPageNumber().value_or(1);
        at = QRectF(QPointF(0, 0), _viewer->document()->geometry(page).size()).center();
    }
    const QList<StrokePtr> pasted = placedCopies(copied, page, at);
    _markers->addStrokes(page, pasted);
    // With the lasso on, the copies are selected, ready to be moved into place.
    if (const auto lasso = _drawing && _drawing->isDrawingMode() ? currentLasso() : nullptr) {
        // A paste comes without a press on the page, which is where pageSize is set otherwise. The
        // strokes were added first because the lasso's selection is of committed strokes.
        lasso->pageSize = _viewer->document()->geometry(page).size();
        lasso->select(page, pasted);
    }
    _viewer->viewport()->update();
    return true;
}

bool DrawingOverlay::secondaryPress(int pageNumber, const QRectF& page, QMouseEvent* event) {
    if (!_markers || !_markers->archive() || !_viewer->document()) return false;
    const qreal scale = scaleOf(pageNumber, page);
    const QPointF at = (event->position() - page.topLeft()) / scale;
    const QList<StrokePtr> strokes = _markers->archive()->strokes.value(pageNumber);
    StrokePtr hit;
    // Strokes are painted in list order, so going backwards finds the topmost one. The reach is 4
    // screen pixels in page units plus half the width: at scale 2 a stroke of width 6 is hit
    // within 5.
    for (auto it = strokes.crbegin(); it != strokes.crend() && !hit; ++it)
        if (strokeHit(**it, at, 4 / scale + (*it)->paint.strokeWidth / 2)) hit = *it;
    if (!hit) return false;

    // popup() returns at once, so the actions run after this method has ended. They hold the
    // stroke's shared pointer and a QPointer that turns null if the view model is destroyed.
    QPointer<MarkerViewModel> markers = _markers;
    QMenu* menu = roundedMenu(_viewer->viewport());
    menu->setObjectName(QStringLiteral("strokeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto edit = [markers, hit, pageNumber](const std::function<void(Stroke&)>& change) {
        if (!markers) return;
        const StrokeState before = StrokeState::of(*hit);
        change(*hit);
        markers->strokesEdited(pageNumber, {hit}, {before});
    };
    menu->addAction(glyphIcon(QStringLiteral("delete"), themeColor("onSurfaceVariant"), 18, menu->devicePixelRatioF()),
                    tr("删除"), menu, [markers, hit, pageNumber] {
                        if (markers) markers->removeStroke(pageNumber, hit);
                    });
    addColourMenu(menu, QStringLiteral("strokeColours"), [markers, hit, pageNumber](quint32 colour) {
        if (markers) markers->recolorStroke(pageNumber, hit, colour);
    });
    if (!hit->tool || hit->tool->type() != ToolType::text) {
        QMenu* widths = menu->addMenu(tr("粗细"));
        widths->setObjectName(QStringLiteral("strokeWidths"));
        // In page points, as the tools' sliders; a width none of these is (drawn at another
        // zoom before widths were points, say) is offered too, so that the current one shows.
        const bool marker = hit->tool && hit->tool->type() == ToolType::marker;
        QList<double> offered = marker ? QList<double>{4, 8, 12, 18, 24, 36} : QList<double>{1, 2, 3, 5, 8};
        // Rounded to one decimal, at least 0.1: for a pen, 2.96 becomes 3 and ticks that entry,
        // while 2.34 becomes 2.3 and is inserted between 2 and 3. Choosing that entry then sets
        // 2.3.
        const double current = std::max(0.1, std::round(hit->paint.strokeWidth * 10) / 10);  // as the menu writes it
        if (!offered.contains(current)) offered.insert(std::upper_bound(offered.begin(), offered.end(), current), current);
        for (const double width : offered) {
            QAction* action = widths->addAction(QString::number(width), menu, [edit, width] {
                edit([width](Stroke& stroke) { stroke.paint.strokeWidth = width; });
            });
            action->setCheckable(true);
            action->setChecked(width == current);
        }
    }
    menu->popup(event->globalPosition().toPoint());
    return true;
}

// Drawing mode wins over hand mode, so drags then go to the tool and do not pan the page.
void DrawingOverlay::updateCursor() {
    const bool drawing = _drawing && _drawing->isDrawingMode();
    const bool hand = _drawing && _drawing->isHandMode() && !drawing;
    _viewer->setDragPans(hand);
    if (drawing) _viewer->viewport()->setCursor(_drawing->currentTool() == ToolType::text ? Qt::IBeamCursor : Qt::CrossCursor);
    else if (hand) _viewer->viewport()->setCursor(Qt::OpenHandCursor);
    else _viewer->viewport()->unsetCursor();
}

// Closes the editor when no text is being edited, replaces it when the handler has another
// document, creates it when missing, and moves it to its place. Repeating the call without a
// change leaves the same editor where it is, so callers need not check first.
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
            // The queued call runs after the editor has finished its own handling, and Qt drops it
            // if this overlay is destroyed first.
            QMetaObject::invokeMethod(this, [this] {
                refreshTextInput();
                _viewer->viewport()->update();
            }, Qt::QueuedConnection);
        };
        _textInput = new TextInputOverlay(handler, done, _viewer->viewport());
    }
    // At the input position on its page, wherever the page is now shown.
    const QRectF rect = _viewer->pageRectInView(page);
    // Page corner plus scaled position, minus the editor's inset: with the page at (20, 50), input
    // (100, 40), scale 1.5 and text origin (6, 4), the editor goes to (164, 106).
    _textInput->move((rect.topLeft() + *handler->inputPosition() * scaleOf(page, rect)).toPoint() - _textInput->textOrigin());
    _textInput->show();
    _textInput->raise();
}

}  // namespace pagora

#include "moc_drawing_overlay.cpp"
