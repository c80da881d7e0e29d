/*
 * Puts a small editing box over the page, working directly on the text handler's own document. The
 * check mark, the cross, Ctrl+Enter and Escape lead to finish(), which tells the handler to save
 * or cancel and then calls the callback given at construction. The handler is held weakly and may
 * go first; the document is shared and stays for as long as the box shows it. Changes to the text
 * resize the box through fitHeight().
 */
#include "ui/overlay_canvas/widgets/text_input_overlay.h"

#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/overlay_canvas/vm/handlers/text_handler.h"

#include <QKeyEvent>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

namespace pagora {

TextInputOverlay::TextInputOverlay(std::shared_ptr<TextHandler> handler, std::function<void()> onDone, QWidget* parent)
    : QFrame(parent), _handler(handler), _document(handler->controller()), _onDone(std::move(onDone)),
      _field(new QPlainTextEdit(this)), _save(new QToolButton(this)), _cancel(new QToolButton(this)) {
    setObjectName(QStringLiteral("textInputOverlay"));
    setFixedWidth(boxWidth);
    // QColor::name() leaves out the alpha, so see-through text is shown opaque while it is being
    // typed.
    setStyleSheet(QStringLiteral("#textInputOverlay { background: rgba(255, 255, 255, 242); border: 1px solid #2196F3;"
                                 " border-radius: 4px; }"
                                 "QPlainTextEdit { background: transparent; border: none; padding: 0; color: %1; }"
                                 "QToolButton { border: none; border-radius: 10px; }"
                                 "QToolButton:hover { background: rgba(0, 0, 0, 20); }")
                      .arg(QColor::fromRgba(handler->textColor()).name()));
    // The handler's document, laid out as plain text for the plain multi-line editor.
    if (!qobject_cast<QPlainTextDocumentLayout*>(_document->documentLayout()))
        _document->setDocumentLayout(new QPlainTextDocumentLayout(_document.get()));
    // QPlainTextEdit accepts only a document with a plain text layout, hence the change of layout
    // first.
    _field->setDocument(_document.get());
    _field->setFrameShape(QFrame::NoFrame);
    _field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _field->installEventFilter(this);
    // The size the text will have on the page at this zoom, so that it looks the same once saved.
    QFont font = _field->font();
    // A floor of one pixel keeps the point size above zero. At 96 dpi, 16 pixels become 16 * 72 /
    // 96 = 12 points.
    const qreal pixels = std::max<qreal>(1, handler->fontSize() * handler->textScale());
    font.setPointSizeF(pixels * 72.0 / std::max(1, logicalDpiY()));
    font.setHintingPreference(QFont::PreferNoHinting);
    _field->setFont(font);
    _document->setDocumentMargin(2);
    // Room on the right for the two buttons in the top-right corner.
    _field->setGeometry(6, 4, boxWidth - 6 - 48, 32);
    const qreal ratio = devicePixelRatioF();
    const std::pair<QToolButton*, std::pair<QString, QColor>> buttons[] = {
        {_save, {QStringLiteral("check"), QColor(0x4C, 0xAF, 0x50)}},
        {_cancel, {QStringLiteral("close"), QColor(0xF4, 0x43, 0x36)}},
    };
    // The buttons stand at x 154 and 176, each 20 wide; the field ends at 6 + 146 = 152, clear of
    // them.
    int x = boxWidth - 46;
    for (const auto& [button, look] : buttons) {
        button->setIcon(glyphIcon(look.first, look.second, 16, ratio));
        button->setIconSize(QSize(16, 16));
        button->setGeometry(x, 4, 20, 20);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        x += 22;
    }
    followLook(this, [this] {
        _field->setPlaceholderText(tr("输入文字..."));
        _save->setToolTip(tr("保存"));
        _cancel->setToolTip(tr("取消"));
    });
    connect(_save, &QToolButton::clicked, this, [this] { finish(true); });
    connect(_cancel, &QToolButton::clicked, this, [this] { finish(false); });
    connect(_document.get(), &QTextDocument::contentsChanged, this, &TextInputOverlay::fitHeight);
    fitHeight();
    // Focused once it is on screen, if the box is still open by then.
    QTimer::singleShot(0, this, [this] {
        const auto handler = _handler.lock();
        if (handler && handler->isEditing() && handler->controller() == _document) _field->setFocus(Qt::OtherFocusReason);
    });
}

QPoint TextInputOverlay::textOrigin() const {
    const int margin = qRound(_document->documentMargin());
    return _field->pos() + _field->viewport()->pos() + QPoint(margin, margin);
}

// Members are destroyed before the QFrame base deletes its children, so without this the document
// reference would be dropped while the field still points to it.
TextInputOverlay::~TextInputOverlay() {
    delete _field;  // before the document it shows can go
}

// One line in a font 20 pixels high needs 24 + 8 = 32 and gives a box of 40, the smallest; three
// lines need 72 + 8 = 80 and a box of 88.
void TextInputOverlay::fitHeight() {
    const QFontMetricsF metrics(_field->font());
    // A plain text layout measures its height in lines, wrapped ones included.
    const int lines = std::max(1, qCeil(_document->documentLayout()->documentSize().height()));
    const int text = qCeil(lines * metrics.height() * 1.2) + 8;
    _field->setFixedHeight(std::max(32, text));
    setFixedHeight(std::max(40, _field->height() + 8));
}

// An empty text leaves the box open; the check mark goes straight to finish() and has no such
// test.
void TextInputOverlay::submit() {
    if (_document->toPlainText().isEmpty()) return;
    finish(true);
}

// The handler is told only while it still edits this document, so a late click cannot save or
// cancel a newer edit. The callback runs either way.
void TextInputOverlay::finish(bool save) {
    const auto handler = _handler.lock();
    if (handler && handler->controller() == _document) {
        if (save) handler->saveText();
        else handler->cancelEditing();
    }
    if (_onDone) _onDone();
}

// Returning true stops the key before the field sees it, so Ctrl+Enter adds no line break; a plain
// Enter passes on and does.
bool TextInputOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ControlModifier) {
            submit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            finish(false);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace pagora

#include "moc_text_input_overlay.cpp"
