/*
 * Runs a chat panel: questions typed into a composer go to a chat service, and replies stream back
 * into speech bubbles. With a book attached, a question is first narrowed to a scope, matched
 * against passages of the book and sent with them, and citations in the answer become links to
 * pages. The message list, the bubble rows, the panel's own texts and the passages behind replies
 * are tied together by message id and list position, so they must be filled and emptied together.
 * Sending is a coroutine that checks, after its waits, whether the panel still exists and, before
 * the request goes out, whether the user has stopped it.
 */
#include "ui/viewer/widgets/rsb/ai_chat_view.h"

#include "chat/book_embeddings.h"
#include "chat/chat_settings.h"
#include "platform/pdf/pdf_tools.h"
#include "theme/app_theme.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/viewer/widgets/rsb/book_chat.h"
#include "ui/viewer/widgets/rsb/loading_skeleton.h"
#include "ui/viewer/widgets/rsb/service_settings_dialog.h"
#include "ui/viewer/widgets/split/markdown_render.h"
#include "utils/console.h"
#include "utils/logger.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtMath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace pagora {

namespace {

// The id is the key under which _messages, _ownTexts and _sources refer to the same message.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The widest a bubble may grow, in pixels; a short text gets a narrower one from BubbleText::fit.
constexpr int bubbleWidth = 220;


}  // namespace

// Scroll bars are off because fit() sizes the widget to its whole text, so there is nothing left
// to scroll and the surrounding list does the scrolling.
BubbleText::BubbleText(const QString& text, bool markdown, QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Links (citations, 复制代码) answer the mouse as well as the text selecting.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Without this the browser would try to load a clicked link as its own document and the
    // message text would be replaced; anchorClicked is emitted either way.
    setOpenLinks(false);
    // A long address or word with no break in it wraps anywhere rather than being cut off.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(10);  // the bubble's padding, inside the text's own layout
    setContent(text, markdown);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (link.scheme() != QLatin1String("copy-code")) {
            emit linkActivated(link);
            return;
        }
        // The path of a copy-code link is an index into _codes, as written by setContent. A path
        // that is no number or lies outside the list is ignored, since the text comes from a
        // service and may hold such a link of its own.
        bool ok = false;
        const int index = link.path().toInt(&ok);
        if (ok && index >= 0 && index < _codes.size()) QGuiApplication::clipboard()->setText(_codes[index]);
    });
}

// The copied codes belong to the current text, so they are cleared before anything else, for plain
// text too. The pattern below matches the exact markup renderMarkdown gives a code block; if that
// markup changes, blocks still show but lose their copy link.
void BubbleText::setContent(const QString& text, bool markdown) {
    _codes.clear();
    if (!markdown) {
        setPlainText(text);
        return;
    }
    // Each code block gets a "复制代码" link under it, which copies the block's text.
    static const QRegularExpression codeBlock(
        QStringLiteral("(<pre style=\"font-family:monospace[^\"]*\">(.*?)</pre></td></tr></table>)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString rendered = renderMarkdown(text.toUtf8(), QString(), {}, MarkdownColours::current());
    QString html;
    qsizetype from = 0;
    // Copies the rendered text across in pieces, with a link after each block. If a single block
    // ends at offset 300 of 500, the first pass appends 0 to 300 and the link, sets from to 300,
    // and the rest is appended after the loop.
    for (auto it = codeBlock.globalMatch(rendered); it.hasNext();) {
        const QRegularExpressionMatch block = it.next();
        html += rendered.mid(from, block.capturedEnd(1) - from);
        // The captured code is still HTML, with entities for characters such as the less-than
        // sign. Passing it through a document fragment turns it back into the plain text that
        // belongs on the clipboard.
        _codes << QTextDocumentFragment::fromHtml(QStringLiteral("<pre>%1</pre>").arg(block.captured(2))).toPlainText();
        html += QStringLiteral("<p style=\"margin-top:2px\"><a href=\"copy-code:%1\">%2</a></p>")
                    .arg(_codes.size() - 1)
                    .arg(tr("复制代码").toHtmlEscaped());
        from = block.capturedEnd(1);
    }
    html += rendered.mid(from);
    setHtml(html);
}

// Gives the bubble a fixed size for its present text, so it must be called again after setContent
// or a style change. `widest` must be at least 1, as std::clamp needs its bounds in order.
void BubbleText::fit(int widest) {
    // The style sheet's font size reaches font() once the widget is polished; measuring earlier
    // would use the wrong font and give a wrong size.
    ensurePolished();
    document()->setDefaultFont(font());
    QTextDocument* text = document();
    text->setTextWidth(-1);  // its width unwrapped, to be as narrow as a short text is
    // Rounding up and adding one pixel keeps the last word from wrapping through a fraction lost.
    // An ideal width of 87.3 gives 89; one of 400 is held to 220 when that is the widest, and the
    // height is then taken with the text wrapped.
    const int width = std::clamp(qCeil(text->idealWidth()) + 1, 1, widest);
    text->setTextWidth(width);
    setFixedSize(width, qCeil(text->size().height()));
}

// An empty settings source falls back to the stored preferences. Most labels are created without
// text here, and the followLook callback near the end fills them in, so that the same code serves
// later changes of theme and language.
AiChatView::AiChatView(QString userId, QString assistantId, SettingsSource settings, chat::RetryPolicy policy,
                       QWidget* parent)
    : QWidget(parent), _userId(std::move(userId)), _assistantId(std::move(assistantId)),
      _settings(settings ? std::move(settings) : SettingsSource(chat::settingsFromPreferences)), _policy(policy),
      _scroll(new QScrollArea(this)), _bubbles(nullptr), _thinking(new QWidget(this)),
      _composer(new QPlainTextEdit(this)), _attach(new QToolButton(this)), _send(new QToolButton(this)),
      _stop(glyphButton(QStringLiteral("stopButton"), QStringLiteral("stop_circle"), QString(), _thinking, "error")),
      _indexRow(new QWidget(this)), _indexLabel(new QLabel(_indexRow)), _scopeRow(new QWidget(this)),
      _scope(new QComboBox(_scopeRow)), _range(new QLineEdit(_scopeRow)), _quoteLabel(new QLabel(this)),
      _history(glyphButton(QStringLiteral("historyButton"), QStringLiteral("history"), QString(), this)) {
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A small header: the panel's name and the chat service's settings.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(8, 4, 4, 4);
    auto* title = new QLabel(this);
    QToolButton* gear = glyphButton(QStringLiteral("settingsButton"), QStringLiteral("settings"), QString(), this);
    connect(gear, &QToolButton::clicked, this, &AiChatView::openSettings);
    QToolButton* fresh = glyphButton(QStringLiteral("newConversation"), QStringLiteral("add_comment"), QString(), this);
    connect(fresh, &QToolButton::clicked, this, &AiChatView::startNewConversation);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(_history);
    header->addWidget(fresh);
    header->addWidget(gear);
    column->addLayout(header);
    // The stored conversations about the book: shown only with a book.
    _history->hide();
    connect(_history, &QToolButton::clicked, this, &AiChatView::showHistory);

    // The book's indexing while it goes on: "正在处理PDF文档…", pages done, pages skipped.
    _indexRow->setObjectName(QStringLiteral("indexRow"));
    auto* indexLayout = new QHBoxLayout(_indexRow);
    indexLayout->setContentsMargins(8, 2, 8, 2);
    indexLayout->addWidget(new BusyRing(14, _indexRow), 0, Qt::AlignTop);
    _indexLabel->setObjectName(QStringLiteral("indexStatus"));
    _indexLabel->setWordWrap(true);
    indexLayout->addWidget(_indexLabel, 1);
    _indexRow->hide();
    column->addWidget(_indexRow);

    auto* list = new QWidget();
    _bubbles = new QVBoxLayout(list);
    _bubbles->setContentsMargins(8, 8, 8, 8);
    _bubbles->setSpacing(6);
    // The stretch is item 0 of the layout and pushes a short conversation down to the composer.
    // startNewConversation relies on it staying there when it removes what follows.
    _bubbles->addStretch(1);
    _scroll->setWidget(list);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll, 1);

    // "AI正在思考中..." while a request is out.
    _thinking->setObjectName(QStringLiteral("thinkingStrip"));
    _thinking->setAutoFillBackground(true);
    auto* strip = new QHBoxLayout(_thinking);
    strip->setContentsMargins(8, 6, 8, 6);
    auto* ring = new BusyRing(16, _thinking);
    strip->addStretch(1);
    strip->addWidget(ring);
    auto* thinking = new QLabel(_thinking);
    strip->addWidget(thinking);
    strip->addStretch(1);
    // A request that never gets an answer can be given up.
    strip->addWidget(_stop);
    connect(_stop, &QToolButton::clicked, this, &AiChatView::stop);
    _thinking->hide();
    column->addWidget(_thinking);

    // What the question is about (with a book): the whole book, the page in view, the selection,
    // or pages typed in.
    _quoteLabel->setObjectName(QStringLiteral("quotedSelection"));
    _quoteLabel->setWordWrap(true);
    _quoteLabel->setContentsMargins(10, 4, 10, 0);
    _quoteLabel->hide();
    column->addWidget(_quoteLabel);
    _scopeRow->setObjectName(QStringLiteral("scopeRow"));
    auto* scopeLayout = new QHBoxLayout(_scopeRow);
    scopeLayout->setContentsMargins(6, 4, 6, 0);
    scopeLayout->setSpacing(4);
    _scope->setObjectName(QStringLiteral("scopeBox"));
    // The four entries must exist before the look callback names them by index. Box positions are
    // ScopeChoice values cast to int, here and in scope() and quote(), so the entries and the enum
    // have to change together.
    for (int i = 0; i < 4; ++i) _scope->addItem(QString());
    _range->setObjectName(QStringLiteral("scopeRange"));
    _range->hide();
    scopeLayout->addWidget(_scope);
    scopeLayout->addWidget(_range, 1);
    scopeLayout->addStretch(0);
    connect(_scope, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto choice = static_cast<ScopeChoice>(index);
        _range->setVisible(choice == ScopeChoice::pages);
        if (choice == ScopeChoice::pages) _range->setFocus();
        // A quoted passage lasts as long as the selection scope is chosen; moving to another scope
        // drops it, and coming back does not restore it.
        if (choice != ScopeChoice::selection) {
            _quote.reset();
            _quoteLabel->hide();
        }
    });
    _scopeRow->hide();
    column->addWidget(_scopeRow);

    // The composer: attachment (not offered), the field, send.
    auto* composerRow = new QHBoxLayout();
    composerRow->setContentsMargins(6, 6, 6, 6);
    composerRow->setSpacing(4);
    const qreal ratio = devicePixelRatioF();
    followLook(_attach, [this] {
        _attach->setIcon(glyphIcon(QStringLiteral("attach_file"), themeColor("outline"), 20, devicePixelRatioF()));
    });
    _attach->setEnabled(false);
    _attach->setAutoRaise(true);
    _send->setIcon(glyphIcon(QStringLiteral("send"), QColor(0x41, 0x69, 0xE1), 20, ratio));
    _send->setAutoRaise(true);
    // Key presses reach eventFilter before the field handles them, which is how Shift+Enter can
    // send instead of adding a line.
    _composer->installEventFilter(this);
    _composer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Up to three lines it grows, wrapped lines included; beyond, it scrolls.
    connect(_composer->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &AiChatView::fitComposer);
    fitComposer();
    composerRow->addWidget(_attach);
    composerRow->addWidget(_composer, 1);
    composerRow->addWidget(_send);
    column->addLayout(composerRow);
    connect(_send, &QToolButton::clicked, this, &AiChatView::submitComposer);

    followLook(this, [this, title, gear, fresh, thinking] {
        title->setText(tr("AI 助手"));
        title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(themeColor("onSurface").name()));
        gear->setToolTip(tr("服务设置"));
        fresh->setToolTip(tr("新对话"));
        _history->setToolTip(tr("历史对话"));
        _scope->setItemText(static_cast<int>(ScopeChoice::wholeBook), tr("整本书"));
        _scope->setItemText(static_cast<int>(ScopeChoice::currentPage), tr("当前页"));
        _scope->setItemText(static_cast<int>(ScopeChoice::selection), tr("所选文本"));
        _scope->setItemText(static_cast<int>(ScopeChoice::pages), tr("页码范围"));
        _range->setPlaceholderText(tr("例如 1-5, 9"));
        _indexLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(themeColor("onSurfaceVariant").name()));
        _quoteLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border-left: 3px solid %2;")
                                       .arg(themeColor("onSurfaceVariant").name(), themeColor("outline").name()));
        // The status lines are made with tr() when they are built, so they are built again for a
        // new language. Without a book this does nothing.
        followIndexing();
        _stop->setToolTip(tr("停止"));
        _send->setToolTip(tr("发送"));
        thinking->setText(tr("AI正在思考中..."));
        _composer->setPlaceholderText(tr("输入消息"));
        QPalette panel = palette();
        panel.setColor(QPalette::Window, themeColor("surfaceContainerLowest"));
        setPalette(panel);
        QPalette strip = _thinking->palette();
        strip.setColor(QPalette::Window, themeColor("surfaceContainer"));
        _thinking->setPalette(strip);
        // These buttons are added to the conversation later and there may be several or none, so
        // they are found by object name rather than captured.
        for (QPushButton* open : findChildren<QPushButton*>(QStringLiteral("openChatSettings"))) open->setText(tr("设置对话服务"));
        restyleBubbles();
    });

    greet();
}

// Looks up a text held in a constant in this class's translations at the time of the call; a text
// without a translation comes back as it is.
QString AiChatView::translated(const QString& text) { return tr(text.toUtf8().constData()); }

// Shows a message of the panel's own. It takes a function rather than a string so that
// restyleBubbles can make the text again in another language.
void AiChatView::say(std::function<QString()> text, const QDateTime& at) {
    const QString id = newId();
    // Must come before insert(): building the bubble calls shownText, which looks in _ownTexts to
    // keep citation links out of the panel's own messages.
    _ownTexts.insert(id, text);
    insert({id, _assistantId, at, text()});
}

void AiChatView::styleBubble(BubbleText* bubble, bool own) const {
    bubble->setStyleSheet(QStringLiteral("QTextBrowser { background: %1; color: %2; border-radius: 16px; font-size: 14px; }")
                              .arg(own ? QStringLiteral("#4169E1") : themeColor("surfaceContainerHigh").name(),
                                   own ? QStringLiteral("#FFFFFF") : themeColor("onSurface").name()));
}

// Brings the bubbles already shown in line with a changed theme or language. Bubbles made later
// take the current look when they are built, so the pair of dark mode and language is enough to
// tell whether there is work to do.
void AiChatView::restyleBubbles() {
    const std::pair<bool, int> look{AppTheme::current().isDark(), static_cast<int>(interfaceLanguage())};
    if (look == _restyledFor) return;  // a theme or language already applied: nothing to redo
    _restyledFor = look;
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        ChatMessage& message = _messages[i];
        // The stored message is changed too, so that the copy button and later redraws use the new
        // language. Texts from the user or the service are left as they are.
        if (const auto own = _ownTexts.constFind(message.id); own != _ownTexts.constEnd()) message.text = (*own)();
        // Rows are found by name, as the position in the layout does not match the message index:
        // the stretch comes first, and the row with the settings button has no entry in _messages.
        QWidget* row = _scroll->widget()->findChild<QWidget*>(QStringLiteral("message%1").arg(i), Qt::FindDirectChildrenOnly);
        auto* bubble = row ? row->findChild<BubbleText*>() : nullptr;
        if (!bubble) continue;
        const bool mine = message.authorId == _userId;
        styleBubble(bubble, mine);
        // Replies are made again: their Markdown's colours and links follow the theme and language.
        if (!mine) bubble->setContent(shownText(message), true);
        // New text or a polished style can need a different height, and the size is fixed, so it
        // is measured again.
        bubble->fit(bubbleWidth);
    }
}

void AiChatView::greet() {
    // The greeting, as if sent five minutes ago.
    say([] { return tr("您好！我是AI助手，有什么可以帮您的吗？"); }, QDateTime::currentDateTime().addSecs(-300));
}

void AiChatView::scrollToEnd() {
    // Once the new bubble is laid out.
    QTimer::singleShot(0, this, [scroll = QPointer<QScrollArea>(_scroll)] {
        if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

// Replaces a message's whole text; `text` is everything so far and not just the new part. An id
// that is no longer listed, as after a new conversation was started, is ignored.
void AiChatView::updateMessage(const QString& id, const QString& text) {
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        if (_messages[i].id != id) continue;
        _messages[i].text = text;
        QWidget* row = _scroll->widget()->findChild<QWidget*>(QStringLiteral("message%1").arg(i));
        if (auto* bubble = row ? row->findChild<BubbleText*>() : nullptr) {
            bubble->setContent(shownText(_messages[i]), _messages[i].authorId != _userId);
            bubble->fit(bubbleWidth);
        }
        // Following the reply as it grows, if the reader was at the end.
        const QScrollBar* bar = _scroll->verticalScrollBar();
        // Within 8 pixels of the bottom counts as being at the end. A reader who has scrolled up
        // to read something earlier is not pulled down by each new piece of the reply.
        if (bar->value() >= bar->maximum() - 8) scrollToEnd();
        emit messagesChanged();
        return;
    }
}

// Empties the conversation on the screen and in memory; stored conversations are untouched.
// Messages and rows go together, because rows are named by message index and a leftover message0
// would be mistaken for the new one.
void AiChatView::startNewConversation() {
    if (_isLoading) {
        if (_chatOpenAI) _chatOpenAI->cancel();
        // Set along with the cancelling so that progress still arriving for the old request does
        // not put a bubble into the new conversation.
        _stopped = true;
        setLoading(false);
    }
    _conversation.clear();
    _messages.clear();
    _ownTexts.clear();
    _sources.clear();
    // Zero means not stored yet: saveTurns creates an entry with the first finished answer, so a
    // conversation without one leaves nothing in the history.
    _conversationId = 0;
    // Every bubble goes; the stretch that keeps them at the bottom stays.
    while (_bubbles->count() > 1) {
        // Taking item 1 repeatedly removes the rows from the top. With the stretch and three rows
        // the count runs 4, 3, 2, 1, and the loop ends with the stretch alone. takeAt hands over
        // the item but not its widget, so both are deleted.
        QLayoutItem* item = _bubbles->takeAt(1);
        delete item->widget();
        delete item;
    }
    greet();
}

AiChatView::~AiChatView() {
    // A request of a panel that has gone has no one to answer: stop it rather than wait on it.
    if (_chatOpenAI) _chatOpenAI->cancel();
}

// Adds an explanation and, under it, a button to the settings. The button's row is not a message,
// so it has no index and is not in _messages, but it sits in the same layout and goes with the
// next new conversation.
void AiChatView::showServiceMissing() {
    // The scrolling this asks for runs when control is back in the event loop, by which time the
    // button's row below has been added too.
    say([] { return translated(serviceMissingText); });
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("serviceMissing"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* open = new QPushButton(tr("设置对话服务"), row);
    open->setObjectName(QStringLiteral("openChatSettings"));
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this, &AiChatView::openSettings);
    layout->addWidget(open);
    layout->addStretch(1);
    _bubbles->addWidget(row);
}

// The callback may run after the panel has gone, hence the guarded pointer. During a request the
// client is kept, because stop() cancels through it.
void AiChatView::openSettings() {
    // New settings reach the next request through a new client.
    ServiceSettingsDialog::openFor(this, [self = QPointer<AiChatView>(this)] {
        if (self && !self->_isLoading) self->_chatOpenAI.reset();
    }, ServiceSettingsDialog::chatTab);
}

// With a line spacing of 17, a frame of 1 and a margin of 4, five lines of text count as 3 and
// give 3 * 17 + 10 + 2 = 63 pixels. An empty field still gets the height of one line.
void AiChatView::fitComposer() {
    const int line = _composer->fontMetrics().lineSpacing();
    // A plain text layout measures its height in lines, wrapped ones included.
    const int lines = std::clamp(qCeil(_composer->document()->documentLayout()->documentSize().height()), 1, 3);
    const int frame = 2 * (_composer->frameWidth() + qCeil(_composer->document()->documentMargin()));
    _composer->setFixedHeight(lines * line + frame + 2);
}

// An author id other than the user's is taken for the assistant.
ChatAuthor AiChatView::_resolveUser(const QString& authorId) const {
    if (authorId == _userId) return {QStringLiteral("user"), tr("用户")};
    return {QStringLiteral("ai"), tr("AI助手")};
}

bool AiChatView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _composer && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Enter sends; Enter alone breaks the line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ShiftModifier) {
            submitComposer();
            // Returning true swallows the key, so the field does not also insert a line break.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AiChatView::submitComposer() {
    const QString text = _composer->toPlainText();
    // A field holding nothing but spaces gets past this test and is cleared; _handleSendMessage
    // then drops the text.
    if (text.isEmpty()) return;
    _composer->clear();
    _handleSendMessage(text);  // not waited for: the reply arrives in the conversation
}

// Cancelling makes the waiting request end with ChatCancelled, whose handler does nothing. The
// loading state and the closing message are therefore dealt with here, and the words already
// received stay in their bubble.
void AiChatView::stop() {
    if (!_isLoading) return;
    if (_chatOpenAI) _chatOpenAI->cancel();
    _stopped = true;  // a request still reading its settings ends quietly too
    setLoading(false);
    say([] { return translated(stoppedMark); });
}

void AiChatView::setLoading(bool on) {
    _isLoading = on;
    _thinking->setVisible(on);
}

// Adds a message at the end and builds its row; an id already listed is ignored. The row's index
// is the message's place in _messages, which updateMessage and restyleBubbles count on, so
// messages must not be removed or reordered singly. `reply` adds the copy button.
void AiChatView::insert(ChatMessage message, bool reply) {
    for (const ChatMessage& known : std::as_const(_messages))
        if (known.id == message.id) return;
    _messages.append(message);
    const int index = static_cast<int>(_messages.size()) - 1;
    _bubbles->addWidget(_buildTextMessage(_messages.last(), index, reply));
    scrollToEnd();  // the newest message in view
    emit messagesChanged();
}

QWidget* AiChatView::_buildTextMessage(const ChatMessage& message, int index, bool reply) {
    const bool own = message.authorId == _userId;
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("message%1").arg(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new BubbleText(shownText(message), !own, row);
    bubble->setObjectName(own ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
    // Links that are not citations, and citations without a book to open them in, do nothing.
    connect(bubble, &BubbleText::linkActivated, this, [this](const QUrl& link) {
        if (const std::optional<chat::CitationTarget> target = chat::citationTarget(link); target && _book)
            _book->openCitation(*target);
    });
    styleBubble(bubble, own);
    bubble->fit(bubbleWidth);
    // The stretch before an own bubble pushes it to the right; the one added at the end for others
    // keeps them on the left.
    if (own) layout->addStretch(1);
    if (reply) {
        // The reply and, under it, its copy button.
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        column->addWidget(bubble);
        QToolButton* copy = glyphButton(QStringLiteral("copyReply"), QStringLiteral("content_copy"), QString(), row);
        followLook(copy, [copy] { copy->setToolTip(tr("复制")); });
        // The text as it is when clicked: a reply may still have been growing when it was built.
        connect(copy, &QToolButton::clicked, this, [this, id = message.id] {
            // The message is looked up by id and its raw text copied, so the clipboard gets the
            // Markdown as written, without the citation links that shownText adds.
            for (const ChatMessage& shown : std::as_const(_messages))
                if (shown.id == id) QGuiApplication::clipboard()->setText(shown.text);
        });
        column->addWidget(copy, 0, Qt::AlignLeft);
        layout->addLayout(column);
    } else {
        layout->addWidget(bubble);
    }
    if (!own) layout->addStretch(1);
    return row;
}

// The links are made for display and message.text stays as it came. A reply loaded from the store
// has no entry in _sources, so its citations are linked against an empty passage list.
QString AiChatView::shownText(const ChatMessage& message) const {
    // Answers about the book (stored ones too) have their citations made links.
    if (!_book || message.authorId == _userId || _ownTexts.contains(message.id)) return message.text;
    return chat::linkCitations(message.text, _sources.value(message.id));
}

// Turns the plain chat into one about a book: history and scope controls appear, and
// _handleSendMessage starts to search the book. A null book leaves the panel as a plain chat.
void AiChatView::setBook(BookChat* book) {
    _book = book;
    if (!book) return;
    _history->show();
    _scopeRow->show();
    chat::BookIndexer& indexer = book->indexer();
    connect(&indexer, &chat::BookIndexer::progressed, this, &AiChatView::followIndexing);
    connect(&indexer, &chat::BookIndexer::pageDamaged, this, &AiChatView::followIndexing);
    connect(&indexer, &chat::BookIndexer::ready, this, &AiChatView::followIndexing);
    connect(&indexer, &chat::BookIndexer::failed, this, &AiChatView::followIndexing);
    connect(book, &BookChat::embeddingChanged, this, &AiChatView::followIndexing);
    connect(book, &BookChat::quoteRequested, this, [this] {
        if (!_book) return;
        if (const auto quoted = _book->takeQuote()) quote(quoted->first, quoted->second);
    });
    // A quote may have been requested before this panel was connected; it waits in the book and is
    // fetched here, as the signal for it has already gone by.
    if (const auto quoted = book->takeQuote()) quote(quoted->first, quoted->second);
    followIndexing();
}

// Rebuilds the status text from the book's present state instead of tracking changes, so one slot
// serves all the signals. While indexing, with 12 of 300 pages done and pages 4 and 9 damaged, it
// shows three lines; with nothing to report the row is hidden.
void AiChatView::followIndexing() {
    if (!_book) return;
    const chat::BookIndexer& indexer = _book->indexer();
    QStringList lines;
    if (indexer.state() == chat::BookIndexer::State::indexing) {
        lines << tr("正在处理PDF文档…");
        // The total is still 0 before the page count is known, and a count out of zero would tell
        // the reader nothing.
        if (indexer.total() > 0) lines << tr("已处理 %1 / %2 页").arg(indexer.done()).arg(indexer.total());
    } else if (indexer.state() == chat::BookIndexer::State::failed) {
        lines << tr("无法为这本书建立索引：%1").arg(indexer.error());
    }
    QStringList skipped;
    for (const chat::DamagedPage& page : indexer.damaged()) skipped << QString::number(page.page);
    if (!skipped.isEmpty()) lines << tr("第 %1 页无法读取，已跳过").arg(skipped.join(QStringLiteral("、")));
    const auto [withVector, passages] = _book->embedded();
    if (_book->isEmbedding() && withVector < passages)
        lines << tr("正在计算检索向量：%1 / %2 段").arg(withVector).arg(passages);
    if (!_book->embeddingError().isEmpty())
        lines << tr("无法计算检索向量，只按关键词检索：%1").arg(_book->embeddingError());
    _indexLabel->setText(lines.join(QLatin1Char('\n')));
    _indexRow->setVisible(!lines.isEmpty());
    // The ring turns only while there is work.
    if (auto* ring = _indexRow->findChild<BusyRing*>())
        ring->setVisible(indexer.state() == chat::BookIndexer::State::indexing || (_book->isEmbedding() && withVector < passages));
}

// Keeps the passage apart from the live selection, so that the question stays about it even if the
// selection in the page changes. The label shows a shortened form with line breaks folded; the
// full text is what goes into the request.
void AiChatView::quote(const QString& text, int page) {
    _quote = std::make_pair(text, page);
    _scope->setCurrentIndex(static_cast<int>(ScopeChoice::selection));
    const QString shown = QFontMetrics(_quoteLabel->font()).elidedText(text.simplified(), Qt::ElideRight, 3 * 200);
    _quoteLabel->setText(QStringLiteral("“%1”").arg(shown));
    _quoteLabel->show();
    _composer->setFocus();
}

// Turns the controls into what a question may draw on. On failure it returns nothing and puts the
// reason into `problem`, which must therefore not be null. The whole book is the default AskScope,
// returned unchanged.
std::optional<chat::AskScope> AiChatView::scope(QString* problem) {
    chat::AskScope asked;
    switch (static_cast<ScopeChoice>(_scope->currentIndex())) {
    case ScopeChoice::wholeBook:
        break;
    case ScopeChoice::currentPage: {
        // The book's currentPage may be unset; that and a page of 0 or less both count as unknown,
        // as pages are numbered from 1.
        const int page = _book && _book->currentPage ? _book->currentPage() : 0;
        if (page <= 0) {
            *problem = tr("还不知道当前是第几页。");
            return std::nullopt;
        }
        asked.kind = chat::AskScope::Kind::currentPage;
        asked.pages = {{page, page}};
        break;
    }
    case ScopeChoice::selection: {
        // A quoted passage takes precedence, and the selection in the page is asked for when there
        // is none. Text of nothing but white space is treated as no selection.
        std::pair<QString, int> selected = _quote ? *_quote : std::pair<QString, int>{};
        if (selected.first.trimmed().isEmpty() && _book && _book->selection) selected = _book->selection();
        if (selected.first.trimmed().isEmpty()) {
            *problem = tr("没有选中的文本。请先在页面上选择文字，或换一个提问范围。");
            return std::nullopt;
        }
        asked.kind = chat::AskScope::Kind::selection;
        asked.selection = selected.first;
        asked.selectionPage = selected.second;
        break;
    }
    case ScopeChoice::pages: {
        const int count = _book ? _book->indexer().total() : 0;
        // Typed pages are checked against the book's length. Until the indexer knows it, a limit
        // of a million stands in, so that a valid range is not refused just because indexing has
        // barely begun.
        const pdf::tools::RangeParse parsed = pdf::tools::parseRanges(_range->text(), count > 0 ? count : 1'000'000);
        if (parsed.error != pdf::tools::ToolError::none || parsed.pages.isEmpty()) {
            *problem = parsed.pages.isEmpty() && parsed.message.isEmpty() ? tr("请填写页码范围，例如 1-5, 9。") : parsed.message;
            return std::nullopt;
        }
        asked.kind = chat::AskScope::Kind::pages;
        asked.pages = chat::spansOf(parsed.pages);
        break;
    }
    }
    return asked;
}

// Stores a finished exchange as two turns, question first. The store entry is created with the
// first exchange and titled with the first 40 characters of the question; if there is no store or
// creating fails, nothing is written and the chat goes on.
void AiChatView::saveTurns(const QString& question, const QString& answer) {
    ConversationStore* store = _book ? _book->store() : nullptr;
    if (!store) return;
    if (!_conversationId) _conversationId = store->create(_book->book(), question.simplified().left(40));
    if (!_conversationId) return;
    store->append(_conversationId, StoredTurn::Role::user, question);
    store->append(_conversationId, StoredTurn::Role::assistant, answer);
}

// Shows a stored conversation and makes it the current one, so that further exchanges are appended
// to it.
void AiChatView::loadConversation(qint64 id) {
    ConversationStore* store = _book ? _book->store() : nullptr;
    if (!store) return;
    const QList<StoredTurn> turns = store->turns(id);
    startNewConversation();
    // Must follow startNewConversation, which sets the id to zero; the other way round, the next
    // answer would be stored as a new conversation.
    _conversationId = id;
    for (const StoredTurn& turn : turns) {
        const bool asked = turn.role == StoredTurn::Role::user;
        insert({newId(), asked ? _userId : _assistantId, QDateTime::currentDateTime(), turn.content}, !asked);
        // The turns also go into _conversation, which is what the service is sent as context;
        // without this it would not know what was said before.
        _conversation << chat::Turn{asked ? chat::Turn::Role::user : chat::Turn::Role::assistant, turn.content};
    }
}

// A conversation not stored yet has id 0, so there is nothing to remove and the panel is just
// cleared.
void AiChatView::deleteConversation() {
    ConversationStore* store = _book ? _book->store() : nullptr;
    if (store && _conversationId) store->remove(_conversationId);
    startNewConversation();
}

void AiChatView::showHistory() {
    ConversationStore* store = _book ? _book->store() : nullptr;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu cannot be a local object; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<StoredConversation> stored = store ? store->conversations(_book->book()) : QList<StoredConversation>{};
    if (stored.isEmpty()) menu->addAction(tr("还没有保存的对话"))->setEnabled(false);
    for (const StoredConversation& conversation : stored) {
        QAction* open = menu->addAction(QStringLiteral("%1  ·  %2").arg(
            conversation.title, QLocale().toString(conversation.updated, QLocale::ShortFormat)));
        open->setCheckable(true);
        open->setChecked(conversation.id == _conversationId);
        connect(open, &QAction::triggered, this, [this, id = conversation.id] { loadConversation(id); });
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("删除当前对话"));
    remove->setEnabled(_conversationId != 0);
    connect(remove, &QAction::triggered, this, [this] {
        if (QMessageBox::question(this, tr("删除对话"), tr("删除这段对话？删除后无法恢复。")) == QMessageBox::Yes)
            deleteConversation();
    });
    menu->popup(_history->mapToGlobal(QPoint(0, _history->height())));
}

// Takes the text by value, because the coroutine outlives the call and a reference would dangle
// after its first wait. What follows a co_await may run when the panel is gone, so `self` has to
// be tested before members are touched.
QCoro::Task<> AiChatView::_handleSendMessage(QString text) {
    if (text.trimmed().isEmpty()) co_return;
    const QPointer<AiChatView> self(this);
    std::optional<chat::AskScope> asked;
    if (_book) {
        QString problem;
        // The scope is settled before the first wait, while the page and selection are those the
        // user asked about. With a problem, the reason is shown and the question gets no bubble
        // and no request.
        asked = scope(&problem);
        if (!asked) {
            say([problem] { return problem; });
            co_return;
        }
    }
    setLoading(true);
    _stopped = false;
    insert({newId(), _userId, QDateTime::currentDateTime(), text});
    // It has three states that the handlers below tell apart: null before the request was reached,
    // empty while no words have come, and an id once there is a bubble to update.
    std::shared_ptr<QString> streamed;  // the id of the reply's message, once its first words came
    try {
        logger().d(QStringLiteral("AiChatView: sending a message"));
        logger().d(QStringLiteral("AiChatView: %1 characters").arg(text.size()));
        if (!_chatOpenAI) {
            const chat::ChatSettings settings = co_await _settings();
            // When stop() or a new conversation ended the request, they have already cleared the
            // loading state, so leaving here without doing so is enough.
            if (!self || _stopped) co_return;
            if (settings.baseAddress.trimmed().isEmpty()) {
                // Nothing to ask yet: say so, and offer the way to set one up.
                setLoading(false);
                showServiceMissing();
                co_return;
            }
            // Tested again because another question may have created the client while this one
            // waited for the settings. _chatSettings is set along with it, so the two describe the
            // same service.
            if (!_chatOpenAI) {
                _chatOpenAI = std::make_shared<chat::ChatClient>(settings, _policy);
                _chatSettings = settings;
            }
        }
        // A reference of its own keeps the client alive for the whole request, even if the panel
        // drops its pointer or is destroyed meanwhile.
        const std::shared_ptr<chat::ChatClient> client = _chatOpenAI;
        // The conversation so far goes with the question; built apart: GCC 12 and co_await.
        QList<chat::Turn> earlier = _conversation;
        QString system = systemPrompt;
        auto sources = std::make_shared<QList<Passage>>();
        // Pages done and in all, when the book was still being indexed as the passages were found.
        std::optional<std::pair<int, int>> partial;
        // Filled only when there was a book at the start; a plain chat skips the search and goes
        // out with the general system prompt and the full conversation.
        if (asked) {
            // Once per book: what leaves the machine, and where to.
            if (ConversationStore* store = _book->store(); store && !store->noticeShown(_book->book())) {
                store->markNoticeShown(_book->book());
                // User name and password that may be part of the address are removed before it is
                // shown. The angle brackets added below make Markdown treat the address as a link
                // that ends where the address does.
                const QString address = QUrl(_chatSettings.baseAddress).toString(QUrl::RemoveUserInfo);
                const bool wholeText = _chatSettings.embeddings;
                say([address, wholeText] {
                    const QString shown = QLatin1Char('<') + address + QLatin1Char('>');
                    return wholeText ? tr("提问时，您的问题和书中与之相关的段落会发送到 %1 。已开启嵌入向量：书中所有段落的文字也会发送到该服务一次，用于计算检索向量。").arg(shown)
                                     : tr("提问时，您的问题和书中与之相关的段落会发送到 %1 。").arg(shown);
                });
            }
            QStringList alsoSearch;
            if (asked->kind != chat::AskScope::Kind::selection) {
                // A question in the other language than the book's is searched in the book's too.
                QCoro::Task<std::optional<bool>> judging = _book->bookIsChinese();
                // An empty result means the book's language could not be told; the question is
                // then searched as typed, as it is when no translation comes back.
                const std::optional<bool> chineseBook = co_await judging;
                if (!self || _stopped) co_return;
                if (chineseBook) {
                    QCoro::Task<std::optional<QString>> translating = chat::questionInBookLanguage(client, text, *chineseBook);
                    const std::optional<QString> translated = co_await translating;
                    if (!self || _stopped) co_return;
                    if (translated) alsoSearch << *translated;
                }
            }
            // With embeddings on, the passages get vectors in the background and the question one now.
            std::optional<chat::QuestionVector> similar;
            // A question about a selection skips both the translation and the vectors: its text is
            // already in the scope passed to findPassages.
            if (_chatSettings.embeddings && asked->kind != chat::AskScope::Kind::selection) {
                _book->startEmbedding(_chatSettings);
                QCoro::Task<std::optional<chat::QuestionVector>> embedding = _book->questionVector(text);
                similar = co_await embedding;
                if (!self || _stopped) co_return;
            }
            QCoro::Task<QList<Passage>> finding = _book->findPassages(text, earlier, *asked, alsoSearch, similar);
            const QList<Passage> passages = co_await finding;
            if (!self || _stopped) co_return;
            const chat::BookIndexer& indexer = _book->indexer();
            if (indexer.state() == chat::BookIndexer::State::indexing && asked->kind != chat::AskScope::Kind::selection)
                partial = std::make_pair(indexer.done(), indexer.total());
            const chat::BookRequest request =
                chat::bookRequest(text, passages, earlier, _chatSettings.contextTokens, partial);
            // What bookRequest returns replaces the prompt and the earlier turns. The sources are
            // taken from the request as well, not from the search, so that citations are resolved
            // against the passages the prompt was built with.
            system = request.system;
            earlier = request.earlier;
            *sources = request.passages;
        }
        // The reply's bubble appears with its first words and grows as the rest streams in.
        streamed = std::make_shared<QString>();
        chat::ReplyProgress growing = [self, streamed, sources, assistant = _assistantId](const QString& soFar) {
            // The callback holds shared pointers and a guarded one instead of the panel itself,
            // since the client may call it after the panel was closed or the request stopped.
            if (!self || self->_stopped) return;
            if (streamed->isEmpty()) {
                *streamed = newId();
                // Has to come before insert(), which builds the bubble and looks up the sources by
                // this id to make the citation links.
                self->_sources.insert(*streamed, *sources);
                self->insert({*streamed, assistant, QDateTime::currentDateTime(), soFar}, true);
            } else {
                self->updateMessage(*streamed, soFar);
            }
        };
        QCoro::Task<QString> asking = client->complete(system, text, earlier, growing);
        const QString reply = co_await asking;
        if (!self) co_return;  // the panel is gone: nothing to show it in
        logger().d(QStringLiteral("AiChatView: reply received"));
        consolePrint(QStringLiteral("AI回复：") + reply);
        // Added after the whole reply has come, so a question that failed or was stopped is not
        // sent as context with the next one. The question itself went separately from the earlier
        // turns.
        _conversation << chat::Turn{chat::Turn::Role::user, text} << chat::Turn{chat::Turn::Role::assistant, reply};
        // Still empty when the client reported no progress, so the reply gets its bubble here.
        // Otherwise the bubble exists and receives the final text in place of the last partial
        // one.
        if (streamed->isEmpty()) {
            *streamed = newId();
            _sources.insert(*streamed, *sources);
            insert({*streamed, _assistantId, QDateTime::currentDateTime(), reply}, true);
        } else {
            updateMessage(*streamed, reply);
        }
        if (partial) {
            // The model is asked to mention it, but the reader must know whatever it writes.
            const int done = partial->first, total = partial->second;
            // The counts are copied so that a later change of language repeats the figures valid
            // for this answer. With 12 of 300 pages done it names both; with a total of 0 it says
            // that indexing has just begun.
            say([done, total] {
                return total > 0 ? tr("这本书还在建立索引：这个回答只依据已处理的 %1 / %2 页。").arg(done).arg(total)
                                 : tr("这本书刚开始建立索引：这个回答只依据已处理的页。");
            });
        }
        if (_book) saveTurns(text, reply);
        logger().d(QStringLiteral("AiChatView: reply shown"));
        setLoading(false);
    } catch (const chat::ChatCancelled&) {
        // Stopped by the user: what had come stays, and the stop says so.
    } catch (const chat::ChatStreamCut& cut) {
        if (!self) co_return;
        // What had come stays; the reader is told the rest is missing.
        if (streamed && streamed->isEmpty() && !cut.partial.isEmpty())
            insert({newId(), _assistantId, QDateTime::currentDateTime(), cut.partial}, true);
        else if (streamed && !streamed->isEmpty())
            updateMessage(*streamed, cut.partial);
        // Follows the text that did arrive. A cut exchange is neither added to _conversation nor
        // stored, so the next question goes out without it.
        say([] { return translated(streamCutText); });
        setLoading(false);
    } catch (const std::exception& error) {
        if (!self) co_return;
        // The text is copied out because the exception ends with this handler, while the function
        // given to say() is kept to make the message again in another language.
        const QString why = QString::fromUtf8(error.what());
        say([why] { return tr("抱歉，发生错误：%1").arg(why); });
        consolePrint(QStringLiteral("抱歉，发生错误：") + why);
        setLoading(false);
    }
}

}  // namespace pagora

#include "moc_ai_chat_view.cpp"
