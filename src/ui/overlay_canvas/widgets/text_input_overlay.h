#pragma once

#include <QFrame>
#include <QTextDocument>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QToolButton;

namespace pagora {

class TextHandler;

// The text tool's editor over its page: a real multi-line text field (so that input methods work),
// with a check mark that saves and a cross that cancels. Ctrl+Enter saves too; Escape cancels.
class TextInputOverlay : public QFrame {
    Q_OBJECT
public:
    static constexpr int boxWidth = 200;

    TextInputOverlay(std::shared_ptr<TextHandler> handler, std::function<void()> onDone, QWidget* parent);
    ~TextInputOverlay() override;

    // The document it edits: the handler's controller at the time it was made.
    const std::shared_ptr<QTextDocument>& document() const { return _document; }
    QPlainTextEdit* field() const { return _field; }
    QToolButton* saveButton() const { return _save; }
    QToolButton* cancelButton() const { return _cancel; }
    // Where the first line of text starts, from the box's top-left: the box is placed so that this
    // falls on the text's place on the page.
    QPoint textOrigin() const;

    // Ctrl+Enter: saves when there is text.
    void submit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool save);
    void fitHeight();

    std::weak_ptr<TextHandler> _handler;
    std::shared_ptr<QTextDocument> _document;
    std::function<void()> _onDone;
    QPlainTextEdit* _field;
    QToolButton* _save;
    QToolButton* _cancel;
};

}  // namespace pagora
