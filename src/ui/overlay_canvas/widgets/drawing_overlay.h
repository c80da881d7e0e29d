#pragma once

#include "ui/overlay_canvas/painters/canvas_painter.h"
#include "ui/overlay_canvas/vm/tool_handler.h"
#include "ui/overlay_canvas/widgets/text_input_overlay.h"
#include "ui/pageview/pdfviewer.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace pagora {

class DrawingViewModel;
class LassoHandler;


// Drawing on the pages: paints each displayed page's strokes and, while drawing mode is on, takes
// the pointer on the pages and hands it to the book's tool manager. Otherwise the pointer goes on
// to the view (text selection, scrolling).
class DrawingOverlay : public QObject, public PageOverlay {
    Q_OBJECT
public:
    DrawingOverlay(CustomPdfViewer* viewer, MarkerViewModel* markers, DrawingViewModel* drawing);
    ~DrawingOverlay() override;

    void paint(QPainter& painter, int pageNumber, const QRectF& page) override;
    bool mousePress(int pageNumber, const QRectF& page, QMouseEvent* event) override;
    bool mouseMove(int pageNumber, const QRectF& page, QMouseEvent* event) override;
    bool mouseRelease(int pageNumber, const QRectF& page, QMouseEvent* event) override;
    bool mouseHover(int pageNumber, const QRectF& page, QMouseEvent* event) override;
    // A stroke's menu: delete it, or give it another colour or width, each one undo step.
    bool secondaryPress(int pageNumber, const QRectF& page, QMouseEvent* event) override;
    // With the lasso: Delete and Backspace delete the selection, Ctrl+C copies it. Ctrl+V, with
    // any tool, pastes copied strokes onto the page under the pointer.
    bool keyPress(QKeyEvent* event) override;

    CanvasPainter& canvas() { return _canvas; }

private:
    ToolContext context() const;
    // The lasso, when it is the current tool.
    std::shared_ptr<LassoHandler> currentLasso() const;
    // Strokes on the clipboard onto the pages, as one undo step; false when it holds none.
    bool pasteStrokes();
    void setUpPage(int pageNumber);
    qreal scaleOf(int pageNumber, const QRectF& page) const;
    void rebuild(int pageNumber, const QRectF& page);
    void refreshTextInput();
    void updateCursor();

    CustomPdfViewer* _viewer;
    QPointer<MarkerViewModel> _markers;
    QPointer<DrawingViewModel> _drawing;
    CanvasPainter _canvas;
    QSet<int> _shownPages;  // pages set up while in view
    QPointer<TextInputOverlay> _textInput;
    QTimer _settle;  // the zoom has rested: heavy layers are drawn again at the new size
    // The press being followed: its page and whether it has become a drag.
    int _pressPage = 0;
    QPointF _pressAt;
    bool _dragging = false;
    // Where the pointer last was over a page, in page space: where a paste goes.
    int _pointerPage = 0;
    QPointF _pointerAt;
};

}  // namespace pagora
