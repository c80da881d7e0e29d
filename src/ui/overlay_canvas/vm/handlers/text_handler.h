#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

#include <QTextDocument>

#include <memory>
#include <optional>

namespace pagora {

// Text boxes: a press opens an editor at that point of the page; its text is saved as a stroke.
class TextHandler : public ToolHandler {
public:
    explicit TextHandler(ToolContext context);
    ~TextHandler() override;

    QString className() const override { return QStringLiteral("TextHandler"); }
    ToolType toolType() const override { return ToolType::text; }
    void onActivate() override;
    void onDeactivate() override;
    void onPointerDown(const PointerEvent& event) override;
    void onPanStart(const DragDetails& details, int pageNumber, qreal scale) override;
    void dispose() override;
    StrokePtr currentStroke() const override { return _savingStroke; }

    void createNewTextInput(QPointF position);
    void saveText();
    void cancelEditing();

    // The editor's text; none until the first text box. Shared with the editor widget, which may
    // outlive the handler by a moment.
    const std::shared_ptr<QTextDocument>& controller() const { return _controller; }
    bool isEditing() const { return _isEditing; }
    bool wantsFocus() const { return _wantsFocus; }
    const std::optional<QPointF>& inputPosition() const { return _inputPosition; }
    int textPageNumber() const { return _textPageNumber; }
    qreal textScale() const { return _textScale; }

    // The page overlay that received a press tells its page and scale first.
    void setPressedPage(int pageNumber, qreal scale) {
        _pressedPage = pageNumber;
        _pressedScale = scale;
    }

private:
    void releaseEditor();

    StrokePtr _savingStroke;
    std::shared_ptr<QTextDocument> _controller;
    bool _wantsFocus = false;  // the editor asks for the keyboard when it appears
    std::optional<QPointF> _inputPosition;
    bool _isEditing = false;
    int _textPageNumber = 0;
    qreal _textScale = 1;
    int _pressedPage = 0;
    qreal _pressedScale = 1;
};

}  // namespace pagora
