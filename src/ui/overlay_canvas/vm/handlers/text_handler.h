#pragma once

#include "ui/overlay_canvas/vm/tool_handler.h"

#include <QTextDocument>

#include <memory>
#include <optional>

namespace pagora {

// Text boxes: a press opens an editor at that point of the page, or on the text box pressed; its
// text is saved as a stroke (a changed box as one undo step).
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

    void createNewTextInput(QPointF position);
    void saveText();
    void cancelEditing();

    // The editor's text; none until the first text box. Shared with the editor widget, which may
    // outlive the handler by a moment.
    const std::shared_ptr<QTextDocument>& controller() const { return _controller; }
    bool isEditing() const { return _isEditing; }
    const std::optional<QPointF>& inputPosition() const { return _inputPosition; }
    int textPageNumber() const { return _textPageNumber; }
    qreal textScale() const { return _textScale; }
    // How the text being typed is set: the box's own, or the text tool's settings for a new box.
    double fontSize() const;
    quint32 textColor() const;
    // The box being edited; none for a new one.
    const StrokePtr& editedStroke() const { return _editedStroke; }

private:
    void releaseEditor();

    std::shared_ptr<QTextDocument> _controller;
    std::optional<QPointF> _inputPosition;
    StrokePtr _editedStroke;
    bool _isEditing = false;
    int _textPageNumber = 0;
    qreal _textScale = 1;
};

}  // namespace pagora
