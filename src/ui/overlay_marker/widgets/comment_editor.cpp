/*
 * Pops up a frame with a plain text field and passes the edited text to the callback given to
 * open(). Save, Ctrl+Enter and any hiding of the popup lead to accept(), while Esc and the cancel
 * button lead to cancel(). Both set _done before closing, because closing hides the widget and
 * hideEvent() calls accept() again. The editor deletes itself on close, so a pointer from open()
 * must not be kept without a guard.
 */
#include "ui/overlay_marker/widgets/comment_editor.h"

#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/look.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pagora {

CommentEditor::CommentEditor(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("commentEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    auto* heading = new QLabel(this);
    _field = new QPlainTextEdit(this);
    _field->setObjectName(QStringLiteral("commentField"));
    // Tab moves on to the buttons instead of putting a tab character into the comment.
    _field->setTabChangesFocus(true);
    _field->setFixedHeight(110);
    // Key presses go to the focused field first, so Ctrl+Enter and Esc have to be caught there, in
    // eventFilter().
    _field->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = outlinedButton(QString(), this);
    QPushButton* save = filledButton(QString(), this);
    save->setObjectName(QStringLiteral("saveComment"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addWidget(heading);
    layout->addWidget(_field);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &CommentEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &CommentEditor::cancel);
    // All texts and colours are set in this callback, which is why the heading and the buttons are
    // made empty.
    followLook(this, [this, heading, cancel, save] {
        heading->setText(tr("评论"));
        _field->setPlaceholderText(tr("写下你对这段文字的想法…"));
        cancel->setText(tr("取消"));
        save->setText(tr("保存"));
        save->setToolTip(tr("Ctrl+Enter"));
        setStyleSheet(QStringLiteral("QFrame#commentEditor { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                     "QLabel { color: %3; font-weight: 600; }"
                                     "QPlainTextEdit { background: %4; color: %3; border: 1px solid %2; border-radius: 6px; }")
                          .arg(themeColor("surfaceContainerLow").name(), themeColor("outlineVariant").name(),
                               themeColor("onSurface").name(), themeColor("surfaceContainerLowest").name()));
    });
}

CommentEditor* CommentEditor::open(QWidget* parent, const QPoint& globalAt, const QString& text,
                                   std::function<void(const QString&)> save) {
    auto* editor = new CommentEditor(parent);
    editor->_save = std::move(save);
    editor->_original = text;
    editor->_field->setPlainText(text);
    editor->_field->moveCursor(QTextCursor::End);
    editor->adjustSize();
    QPoint at = globalAt;
    if (const QScreen* screen = QGuiApplication::screenAt(globalAt)) {
        const QRect room = screen->availableGeometry();
        // On a screen from 0 to 1919 the 300 wide editor starts at 1619 at most. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp requires.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - editor->width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - editor->height())));
    }
    editor->move(at);
    editor->show();
    editor->_field->setFocus();
    return editor;
}

void CommentEditor::accept() {
    if (_done) return;
    // Set before the callback and close(), so that a nested call from hideEvent() cannot save
    // twice.
    _done = true;
    const QString text = _field->toPlainText().trimmed();
    // Both sides are compared trimmed, so a change of outer blanks alone saves nothing. A cleared
    // field does differ from an earlier comment and is passed on as an empty string.
    if (_save && text != _original.trimmed()) _save(text);
    close();
}

void CommentEditor::cancel() {
    // Without this flag the hideEvent() that follows close() would save the text being dropped.
    _done = true;
    close();
}

bool CommentEditor::eventFilter(QObject* watched, QEvent* event) {
    // The field would take Ctrl+Enter as a new line.
    if (watched == _field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Esc reaches this handler when the focus is not in the field, on a button for instance.
void CommentEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CommentEditor::hideEvent(QHideEvent* event) {
    // A click elsewhere closes a popup: what was written is kept.
    accept();
    QFrame::hideEvent(event);
}

}  // namespace pagora

#include "moc_comment_editor.cpp"
