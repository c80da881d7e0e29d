/*
 * Keeps the conversations held about each book, with their turns, in a SQLite file. open() checks
 * the file and gives out a store that owns the connection until it is destroyed. create() returns
 * the id that append(), turns() and remove() work on, and each append() also renews the
 * conversation's time, by which conversations() sorts. Whether a book's notice was shown is kept
 * apart from its conversations and outlives them.
 */
#include "platform/database/conversation_store.h"

#include "platform/database/sqlite_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pagora {

using sqlite::bindText;
using sqlite::columnText;
using sqlite::Statement;

namespace {

const char* const storeSchema =
    "PRAGMA foreign_keys = ON;"
    "CREATE TABLE IF NOT EXISTS conversations(id INTEGER PRIMARY KEY, book TEXT NOT NULL, title TEXT NOT NULL,"
    "  updated INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS conversations_book ON conversations(book, updated);"
    "CREATE TABLE IF NOT EXISTS turns(conversation INTEGER NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
    "  seq INTEGER NOT NULL, role INTEGER NOT NULL, content TEXT NOT NULL, PRIMARY KEY(conversation, seq));"
    "CREATE TABLE IF NOT EXISTS notices(book TEXT PRIMARY KEY);";

// The counts make SQLite read the tables, so a file that opens but is not a usable store can be
// refused here. The caller gets either a working connection or null, with nothing left to close.
sqlite3* openStore(const QByteArray& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, storeSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "SELECT count(*) FROM conversations; SELECT count(*) FROM turns;", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

}  // namespace

std::unique_ptr<ConversationStore> ConversationStore::open(const QString& path, QString* error) {
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const QByteArray local = QFile::encodeName(path);
    sqlite3* db = openStore(local);
    // Tried again only when a file was there to move: if the folder could not be made, a second
    // attempt would fare no better.
    if (!db && QFile::exists(path)) {
        // Kept aside rather than removed: conversations are the user's.
        const QString aside = path + QStringLiteral(".damaged");
        // QFile::rename() does not overwrite, so an earlier aside file has to go first; only the
        // latest damaged store is kept.
        QFile::remove(aside);
        QFile::rename(path, aside);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
        db = openStore(local);
    }
    if (!db) {
        if (error) *error = QStringLiteral("cannot open the conversations %1").arg(path);
        return nullptr;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return std::unique_ptr<ConversationStore>(new ConversationStore(db));
}

ConversationStore::~ConversationStore() { sqlite3_close(_db); }

QList<StoredConversation> ConversationStore::conversations(const QString& book) const {
    QList<StoredConversation> found;
    // The id settles the order of conversations renewed in the same millisecond, the later one
    // first.
    Statement select(_db, "SELECT id, title, updated FROM conversations WHERE book = ?1 ORDER BY updated DESC, id DESC");
    if (!select) return found;
    bindText(select.get(), 1, book);
    while (sqlite3_step(select.get()) == SQLITE_ROW)
        found << StoredConversation{sqlite3_column_int64(select.get(), 0), columnText(select.get(), 1),
                                    QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(select.get(), 2))};
    return found;
}

qint64 ConversationStore::create(const QString& book, const QString& title) {
    Statement insert(_db, "INSERT INTO conversations(book, title, updated) VALUES(?1, ?2, ?3)");
    if (!insert) return 0;
    bindText(insert.get(), 1, book);
    bindText(insert.get(), 2, title);
    sqlite3_bind_int64(insert.get(), 3, QDateTime::currentMSecsSinceEpoch());
    // SQLite numbers these rows from 1, so 0 is free to mean failure.
    return sqlite3_step(insert.get()) == SQLITE_DONE ? sqlite3_last_insert_rowid(_db) : 0;
}

// The turn and the new time are written together or not at all. A conversation that does not exist
// fails the foreign key, which rolls back and returns false.
bool ConversationStore::append(qint64 conversation, StoredTurn::Role role, const QString& content) {
    if (sqlite3_exec(_db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // Numbers the turn within its own conversation: coalesce makes the first one 1, and after
    // turns 1 to 4 comes 5.
    Statement insert(_db,
                     "INSERT INTO turns(conversation, seq, role, content) VALUES(?1, "
                     "(SELECT coalesce(max(seq), 0) + 1 FROM turns WHERE conversation = ?1), ?2, ?3)");
    Statement touch(_db, "UPDATE conversations SET updated = ?2 WHERE id = ?1");
    bool ok = insert && touch;
    if (ok) {
        sqlite3_bind_int64(insert.get(), 1, conversation);
        sqlite3_bind_int(insert.get(), 2, static_cast<int>(role));
        bindText(insert.get(), 3, content);
        sqlite3_bind_int64(touch.get(), 1, conversation);
        sqlite3_bind_int64(touch.get(), 2, QDateTime::currentMSecsSinceEpoch());
        ok = sqlite3_step(insert.get()) == SQLITE_DONE && sqlite3_step(touch.get()) == SQLITE_DONE;
    }
    sqlite3_exec(_db, ok ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr);
    return ok;
}

QList<StoredTurn> ConversationStore::turns(qint64 conversation) const {
    QList<StoredTurn> found;
    // append() stored the role as the enum's number. Here 1 is read as the assistant and anything
    // else as the user, so changing the enum's values would change who said what in stored
    // conversations.
    Statement select(_db, "SELECT role, content FROM turns WHERE conversation = ?1 ORDER BY seq");
    if (!select) return found;
    sqlite3_bind_int64(select.get(), 1, conversation);
    while (sqlite3_step(select.get()) == SQLITE_ROW)
        found << StoredTurn{sqlite3_column_int(select.get(), 0) == 1 ? StoredTurn::Role::assistant : StoredTurn::Role::user,
                            columnText(select.get(), 1)};
    return found;
}

bool ConversationStore::remove(qint64 conversation) {
    Statement erase(_db, "DELETE FROM conversations WHERE id = ?1");
    if (!erase) return false;
    sqlite3_bind_int64(erase.get(), 1, conversation);
    // The count of changes covers the conversation's own row and not the turns deleted along with
    // it, so an unknown id gives false although the statement ran.
    return sqlite3_step(erase.get()) == SQLITE_DONE && sqlite3_changes(_db) > 0;
}

// The row's presence is the whole answer. A failed query also gives false, so the notice may then
// be shown once more.
bool ConversationStore::noticeShown(const QString& book) const {
    Statement select(_db, "SELECT 1 FROM notices WHERE book = ?1");
    if (!select) return false;
    bindText(select.get(), 1, book);
    return sqlite3_step(select.get()) == SQLITE_ROW;
}

void ConversationStore::markNoticeShown(const QString& book) {
    // Marking a book a second time does nothing, so callers need not ask noticeShown() first.
    Statement insert(_db, "INSERT OR IGNORE INTO notices(book) VALUES(?1)");
    if (!insert) return;
    bindText(insert.get(), 1, book);
    sqlite3_step(insert.get());
}

}  // namespace pagora
