#pragma once

#include "chat/book_question.h"
#include "chat/chat_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace pagora {

class BookChat;

// One message of the conversation; all are text.
struct ChatMessage {
    QString id;  // UUID v4, 36 characters
    QString authorId;
    QDateTime createdAt;
    QString text;
    QString type = QStringLiteral("text");
};

// How the author of a message is shown.
struct ChatAuthor {
    QString id;
    QString name;
};

// A message's text in its bubble: selectable, wrapped at words or, for a long address with no
// break in it, anywhere; as narrow as a short text and no wider than it is given.
class BubbleText : public QTextBrowser {
    Q_OBJECT
public:
    // `markdown`: the text is rendered as Markdown (the assistant's replies), not shown as it is.
    BubbleText(const QString& text, bool markdown, QWidget* parent = nullptr);
    // Lays the text out at most `widest` wide (the bubble's padding included) and takes its size.
    void fit(int widest);
    // New text in the same bubble (a reply growing as it streams in).
    void setContent(const QString& text, bool markdown);
    // The code blocks' texts, each copied by its "复制代码" link.
    const QStringList& codeBlocks() const { return _codes; }

signals:
    // A link other than a code block's copy link was clicked.
    void linkActivated(const QUrl& link);

private:
    QStringList _codes;
};

// The AI chat panel: one conversation in memory, shown as bubbles above a composer. Each message
// goes to an OpenAI-compatible chat service with a fixed system prompt and the conversation's
// earlier questions and answers; "新对话" starts afresh. Replies are rendered as Markdown, each with
// a copy button.
class AiChatView : public QWidget {
    Q_OBJECT
public:
    using SettingsSource = std::function<QCoro::Task<chat::ChatSettings>()>;
    static inline const QString systemPrompt = QStringLiteral("您是一个AI助手，请回答用户的问题。");
    // The panel's own messages, as written; each is shown in the interface language, and said
    // again in another when the language changes.
    // Left in the conversation by the stop button.
    static inline const QString stoppedMark = QString::fromUtf8(QT_TRANSLATE_NOOP("pagora::AiChatView", "已停止"));
    // Said when a streamed reply breaks off: what had come stays above it.
    static inline const QString streamCutText =
        QString::fromUtf8(QT_TRANSLATE_NOOP("pagora::AiChatView", "回答在中途断开了，上面是已经收到的部分。"));
    // Said instead of asking when no chat service has an address yet.
    static inline const QString serviceMissingText = QString::fromUtf8(QT_TRANSLATE_NOOP(
        "pagora::AiChatView", "还没有设置对话服务。请在服务设置中填写对话服务的地址（以及所需的密钥和模型），然后再提问。"));

    // `settings` gives the chat service's address and key at the first request (by default: the
    // preferences "chatBaseAddress", "chatApiKey" and "chatModel").
    AiChatView(QString userId, QString assistantId, SettingsSource settings = {}, chat::RetryPolicy policy = {},
               QWidget* parent = nullptr);
    ~AiChatView() override;

    const QList<ChatMessage>& messages() const { return _messages; }
    bool isLoading() const { return _isLoading; }
    QPlainTextEdit* composer() const { return _composer; }
    QToolButton* sendButton() const { return _send; }
    QToolButton* attachmentButton() const { return _attach; }
    QWidget* thinkingStrip() const { return _thinking; }
    QToolButton* stopButton() const { return _stop; }

    // Gives up the requests under way: no answer or error of theirs is shown.
    void stop();
    // Forgets the conversation (the greeting stays) and gives up any request under way.
    void startNewConversation();
    const QList<chat::Turn>& conversation() const { return _conversation; }

    // The panel works on a book: questions are answered from its passages, citing their pages,
    // with a choice of what to ask about; conversations are kept per book.
    void setBook(BookChat* book);
    // The scope choice, in the order of its items.
    enum class ScopeChoice { wholeBook, currentPage, selection, pages };
    QComboBox* scopeBox() const { return _scope; }
    QLineEdit* rangeField() const { return _range; }
    QLabel* indexStatus() const { return _indexLabel; }
    QToolButton* historyButton() const { return _history; }
    // The stored conversation shown, 0 for one not stored yet.
    qint64 conversationId() const { return _conversationId; }
    void loadConversation(qint64 id);
    // Deletes the conversation shown from the store and starts afresh.
    void deleteConversation();
    // The passages sent with the question whose answer has `messageId`.
    QList<Passage> sourcesOf(const QString& messageId) const { return _sources.value(messageId); }
    // Quotes `text` (selected on `page`) and asks about it next.
    void quote(const QString& text, int page);

    ChatAuthor _resolveUser(const QString& authorId) const;
    QCoro::Task<> _handleSendMessage(QString text);

signals:
    void messagesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `reply`: an answer of the service, which gets a copy button.
    void insert(ChatMessage message, bool reply = false);
    // A message of the panel's own, its text made by `text` in the current language.
    void say(std::function<QString()> text, const QDateTime& at = QDateTime::currentDateTime());
    // `text` in the current language.
    static QString translated(const QString& text);
    // The bubbles' colours (and the replies' Markdown) in the current theme and language.
    void restyleBubbles();
    void styleBubble(BubbleText* bubble, bool own) const;
    QWidget* _buildTextMessage(const ChatMessage& message, int index, bool reply = false);
    void greet();
    void scrollToEnd();
    // A message's text changed (a reply streaming in): its bubble shows the new text.
    void updateMessage(const QString& id, const QString& text);
    void submitComposer();
    void setLoading(bool on);
    void fitComposer();
    void showServiceMissing();
    void openSettings();
    // A message's text as its bubble shows it: an answer's citations made links.
    QString shownText(const ChatMessage& message) const;
    void followIndexing();
    void showHistory();
    // What the next question is about; nothing, with `problem` set, when that cannot be told.
    std::optional<chat::AskScope> scope(QString* problem);
    void saveTurns(const QString& question, const QString& answer);

    QString _userId;
    QString _assistantId;
    SettingsSource _settings;
    chat::RetryPolicy _policy;
    std::shared_ptr<chat::ChatClient> _chatOpenAI;  // kept by a request under way, should the panel go
    chat::ChatSettings _chatSettings;                // the client's
    QList<ChatMessage> _messages;
    QList<chat::Turn> _conversation;  // the questions answered so far and their answers
    QHash<QString, std::function<QString()>> _ownTexts;  // the panel's own messages, by id
    std::pair<bool, int> _restyledFor{false, -1};  // theme (dark) and language the bubbles were made for
    QPointer<BookChat> _book;
    qint64 _conversationId = 0;
    std::optional<std::pair<QString, int>> _quote;  // the selection asked about
    QHash<QString, QList<Passage>> _sources;  // by the answer's message id
    bool _isLoading = false;  // a request is outstanding (the first to end clears it)
    bool _stopped = false;

    QScrollArea* _scroll;
    QVBoxLayout* _bubbles;
    QWidget* _thinking;
    QPlainTextEdit* _composer;
    QToolButton* _attach;
    QToolButton* _send;
    QToolButton* _stop;
    QWidget* _indexRow;
    QLabel* _indexLabel;
    QWidget* _scopeRow;
    QComboBox* _scope;
    QLineEdit* _range;
    QLabel* _quoteLabel;
    QToolButton* _history;
};

}  // namespace pagora
