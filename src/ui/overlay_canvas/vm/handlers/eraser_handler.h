#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

#include <optional>

namespace pagora {

// The eraser: while dragged over a page it removes every whole stroke it touches, or, in its
// partial mode, the part of a hand-drawn line under it, splitting the line (the whole drag one
// undo step); markups stay. What it takes is exactly the circle it shows.
class EraserHandler : public ToolHandler {
public:
    using ToolHandler::ToolHandler;

    QString className() const override { return QStringLiteral("EraserHandler"); }
    ToolType toolType() const override { return ToolType::eraser; }
    void onActivate() override { _cursorPosition.reset(); }
    void onDeactivate() override { _cursorPosition.reset(); }
    void dispose() override { _cursorPosition.reset(); }
    void onPointerDown(const PointerEvent&) override { _cursorPosition.reset(); }
    void onPointerMove(const PointerEvent& event) override;
    void onPointerHover(const PointerEvent& event) override;
    void onPanStart(const DragDetails& details, int pageNumber, qreal scale) override;
    void onPanUpdate(const DragDetails& details) override;
    void onPanEnd() override;
    void draw(QPainter& painter, QSizeF size) const override;
    int feedbackPage() const override { return _cursorPosition ? _cursorPage : 0; }

    const std::optional<QPointF>& cursorPosition() const { return _cursorPosition; }

private:
    double _eraserSize() const;
    void _eraseAtPoint(QPointF point, int pageNumber);
    // The pieces of a hand-drawn line left outside the circle; none if it does not touch it.
    static std::optional<QList<QList<QPointF>>> _piecesOutside(const QList<QPointF>& points, QPointF centre, double r);

    std::optional<QPointF> _cursorPosition;
    int _cursorPage = 0;
    // How deep the undo history was when a partial drag began; its steps are joined at its end.
    std::optional<qsizetype> _dragStartDepth;
};

}  // namespace pagora
