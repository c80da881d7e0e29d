#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

struct sqlite3;

namespace pagora {

// A conversation about a book, as listed.
struct StoredConversation {
    qint64 id = 0;
    QString title;  // its first question, shortened
    QDateTime updated;
};

// One message of a stored conversation.
struct StoredTurn {
    enum class Role { user = 0, assistant = 1 };
    Role role = Role::user;
    QString content;
};

// The conversations with the assistant, per book, in a SQLite file of the user's (owner-only),
// and which books have had the notice of what is sent.
//
// Thread: one thread at a time.
// Errors: a file that cannot be read is set aside (renamed ".damaged") and made again; each call
// that fails returns an empty or false result.
class ConversationStore {
public:
    static std::unique_ptr<ConversationStore> open(const QString& path, QString* error = nullptr);
    ~ConversationStore();
    ConversationStore(const ConversationStore&) = delete;
    ConversationStore& operator=(const ConversationStore&) = delete;

    // The book's conversations, the latest first.
    QList<StoredConversation> conversations(const QString& book) const;
    // A new conversation; 0 when it could not be written.
    qint64 create(const QString& book, const QString& title);
    bool append(qint64 conversation, StoredTurn::Role role, const QString& content);
    QList<StoredTurn> turns(qint64 conversation) const;
    bool remove(qint64 conversation);

    // Whether the book's notice was shown; marks it shown.
    bool noticeShown(const QString& book) const;
    void markNoticeShown(const QString& book);

private:
    explicit ConversationStore(sqlite3* db) : _db(db) {}
    sqlite3* _db;
};

}  // namespace pagora
