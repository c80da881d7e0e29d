#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace pagora {

// A small note editor for a markup's comment, popped up beside it. Ctrl+Enter or "保存" keeps the
// text, and so does a click elsewhere (the way notes in other readers behave); Esc or "取消" drops
// it. An empty text removes the comment.
class CommentEditor : public QFrame {
    Q_OBJECT
public:
    // Opens the editor with `text` at `globalAt` (its top-left, moved onto the screen).
    static CommentEditor* open(QWidget* parent, const QPoint& globalAt, const QString& text,
                               std::function<void(const QString&)> save);

    QPlainTextEdit* field() const { return _field; }
    // Keeps the text and closes.
    void accept();
    // Drops the text and closes.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    explicit CommentEditor(QWidget* parent);

    QPlainTextEdit* _field;
    std::function<void(const QString&)> _save;
    QString _original;
    bool _done = false;
};

}  // namespace pagora
