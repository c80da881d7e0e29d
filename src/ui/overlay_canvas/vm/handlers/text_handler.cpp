/*
 * Runs one text box at a time from press to save. A press first saves any open box, then opens
 * either the text stroke under it or an empty box at that point. What is typed lives in a shared
 * document until saving turns it into a new stroke, changes the edited stroke, or removes that
 * stroke if the text is blank. Saving, cancelling and disposing all end in releaseEditor(), which
 * leaves the handler not editing.
 */
#include "ui/overlay_canvas/vm/handlers/text_handler.h"

#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/console.h"

#include <QTextDocument>

namespace pagora {

TextHandler::TextHandler(ToolContext context) : ToolHandler(std::move(context)) {
    consolePrint(QStringLiteral("TextHandler: 创建新实例 - 页码: %1").arg(_textPageNumber));
}

TextHandler::~TextHandler() = default;

void TextHandler::onActivate() { consolePrint(QStringLiteral("TextHandler: 工具激活 - 页码: %1").arg(_textPageNumber)); }

// Leaving the tool saves as a press elsewhere does, so a box emptied by the user is removed from
// its page.
void TextHandler::onDeactivate() {
    consolePrint(QStringLiteral("TextHandler: 工具停用 - 页码: %1").arg(_textPageNumber));
    if (_isEditing && _inputPosition) saveText();
}

void TextHandler::onPointerDown(const PointerEvent& event) {
    consolePrint(QStringLiteral("TextHandler: onPointerDown - 页码: %1").arg(_textPageNumber));
    if (_isEditing && _inputPosition) saveText();  // to its own page
    // The overlay that received the press has just given the handler its page and scale.
    _textPageNumber = pageNumber;
    _textScale = scale;
    const QPointF at = toPageCoordinate(event.localPosition, _textScale);
    // A press on a text box edits it; anywhere else starts a new one.
    StrokePtr pressed;
    if (const MarkerViewModel* markers = _context.markerViewModel; markers && markers->archive()) {
        const QList<StrokePtr> strokes = markers->archive()->strokes.value(pageNumber);
        // Searched from the end of the list, so where text boxes overlap the one added later is
        // picked.
        for (auto it = strokes.crbegin(); it != strokes.crend(); ++it)
            if ((*it)->tool && (*it)->tool->type() == ToolType::text && strokeHit(**it, at, 0)) {
                pressed = *it;
                break;
            }
    }
    if (!pressed) {
        createNewTextInput(at);
        return;
    }
    // The editor opens at the box's own first point, not where the press landed, so the text stays
    // in place.
    createNewTextInput(pressed->points.first());
    // Set only after createNewTextInput(), which clears it; set earlier, the save would add a
    // second stroke instead of changing this one.
    _editedStroke = pressed;
    _controller->setPlainText(static_cast<const TextTool&>(*pressed->tool).text);
}

double TextHandler::fontSize() const {
    if (_editedStroke) return static_cast<const TextTool&>(*_editedStroke->tool).fontSize;
    const DrawingViewModel* drawing = _context.drawingViewModel;
    return drawing ? drawing->textSize() : 14.0;
}

quint32 TextHandler::textColor() const {
    if (_editedStroke) return static_cast<const TextTool&>(*_editedStroke->tool).color;
    const DrawingViewModel* drawing = _context.drawingViewModel;
    return drawing ? drawing->textColor() : 0xFF000000;
}

// A drag neither opens nor moves a box; it only records the page and scale, and saveText() files
// the text under that page.
void TextHandler::onPanStart(const DragDetails& details, int page, qreal s) {
    consolePrint(QStringLiteral("TextHandler: onPanStart 开始 - 页码: %1").arg(page));
    ToolHandler::onPanStart(details, page, s);
    _textPageNumber = page;
    _textScale = s;
}

void TextHandler::createNewTextInput(QPointF position) {
    consolePrint(QStringLiteral("TextHandler: 创建新文本输入框 - 位置: %1").arg(pointText(position)));
    // After a press this has nothing to do, as onPointerDown() has already saved; it covers a
    // direct call while a box is open.
    if (_isEditing && _controller && _inputPosition) saveText();
    _controller = std::make_shared<QTextDocument>();  // its editor lays it out as plain text
    _inputPosition = position;
    _editedStroke.reset();
    _isEditing = true;
}

void TextHandler::saveText() {
    consolePrint(QStringLiteral("TextHandler: 保存文本"));
    // Trimming makes text of spaces alone count as empty: it adds no new box, and it removes an
    // edited one.
    const QString text = _controller ? _controller->toPlainText().trimmed() : QString();
    MarkerViewModel* markers = _context.markerViewModel;
    if (const StrokePtr edited = _editedStroke) {
        auto* tool = static_cast<TextTool*>(edited->tool.get());
        if (markers && text.isEmpty()) {
            markers->removeStroke(_textPageNumber, edited);
        } else if (markers && text != tool->text) {
            // Taken before the tool is swapped, so that the edit is reported with the old text.
            const StrokeState before = StrokeState::of(*edited);
            // The new text goes into a copy, so anything still holding the old tool keeps the old
            // text.
            auto changed = std::make_shared<TextTool>(*tool);
            changed->text = text;
            edited->tool = std::move(changed);
            markers->strokesEdited(_textPageNumber, {edited}, {before});
        }
    } else if (!text.isEmpty() && _inputPosition) {
        StrokePaint paint;  // opaque black, filled, width 1
        paint.strokeWidth = 1.0;
        // No stroke is being edited here, so size and colour come from the tool's settings, or 14
        // and opaque black without a drawing view model.
        const auto stroke = std::make_shared<Stroke>(QList<QPointF>{*_inputPosition}, _textPageNumber, paint,
                                                     std::make_shared<TextTool>(text, fontSize(), textColor()));
        if (markers) markers->addStroke(stroke, _textPageNumber);
    }
    // Reached even when the text is unchanged and nothing was stored.
    releaseEditor();
}

void TextHandler::cancelEditing() { releaseEditor(); }

void TextHandler::releaseEditor() {
    // The document is emptied but kept, so controller() stays non-null until dispose();
    // isEditing() tells whether a box is open.
    if (_controller) _controller->clear();
    _editedStroke.reset();
    _inputPosition.reset();
    _isEditing = false;
}

// Unlike onDeactivate(), this does not save a blank box: saving would remove the stroke being
// edited, which instead stays on its page as it was.
void TextHandler::dispose() {
    consolePrint(QStringLiteral("TextHandler: 销毁 - 页码: %1").arg(_textPageNumber));
    // Another tab closing or setting up its tools disposes of this handler too: what was typed
    // into an open box is kept, not thrown away.
    if (_isEditing && _inputPosition && _controller && !_controller->toPlainText().trimmed().isEmpty()) saveText();
    releaseEditor();
    _controller.reset();
}

}  // namespace pagora
