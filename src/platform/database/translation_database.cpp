#include "platform/database/translation_database.h"

#include "platform/database/sqlite_support.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

namespace pagora {

namespace {

using sqlite::bindText;
using sqlite::columnText;
using sqlite::Statement;

qint64 toMicros(const QDateTime& time) { return time.toUTC().toMSecsSinceEpoch() * 1000; }

QDateTime fromMicros(qint64 micros) { return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime); }

const char* const schema =
    "CREATE TABLE IF NOT EXISTS TranslationItem (id INTEGER PRIMARY KEY AUTOINCREMENT, \"from\" TEXT, result TEXT,"
    " service TEXT, text TEXT, time INTEGER, \"to\" TEXT);"
    "CREATE TABLE IF NOT EXISTS OcrItem (id INTEGER PRIMARY KEY AUTOINCREMENT, image TEXT, language TEXT,"
    " result TEXT, service TEXT, time INTEGER);"
    "CREATE TABLE IF NOT EXISTS ClipboardItem (id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT, time INTEGER);";

}  // namespace

std::shared_ptr<TranslationDatabase> TranslationDatabase::open(const QString& directory, QString* error) {
    QDir().mkpath(directory);
    const QString file = QDir(directory).filePath(QString::fromLatin1(fileName));
    // Everything the user translated and copied: readable by the owner alone, from the start.
    {
        QFile touch(file);
        if (touch.open(QIODevice::ReadWrite)) touch.close();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QByteArray path = file.toUtf8();
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.constData(), &db, flags, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open the database");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return std::shared_ptr<TranslationDatabase>(new TranslationDatabase(db));
}

TranslationDatabase::TranslationDatabase(sqlite3* db) : _db(db) {
    _writer.setMaxThreadCount(1);
    _writer.setExpiryTimeout(-1);
}

TranslationDatabase::~TranslationDatabase() {
    _writer.waitForDone();
    sqlite3_close(_db);
}

qint64 TranslationDatabase::insertTranslation(const TranslationItem& item) {
    std::lock_guard lock(_mutex);
    Statement insert(_db,
                     "INSERT INTO TranslationItem (\"from\", result, service, text, time, \"to\") VALUES (?, ?, ?, ?, ?, ?)");
    if (!insert) return 0;
    bindText(insert.get(), 1, item.from);
    bindText(insert.get(), 2, item.result);
    bindText(insert.get(), 3, item.service);
    bindText(insert.get(), 4, item.text);
    sqlite3_bind_int64(insert.get(), 5, toMicros(item.time));
    bindText(insert.get(), 6, item.to);
    return sqlite3_step(insert.get()) == SQLITE_DONE ? sqlite3_last_insert_rowid(_db) : 0;
}

QFuture<qint64> TranslationDatabase::putTranslation(TranslationItem item) {
    return QtConcurrent::run(&_writer, [this, item] { return insertTranslation(item); });
}

QList<TranslationItem> TranslationDatabase::translations() const {
    std::lock_guard lock(_mutex);
    Statement select(_db, "SELECT id, \"from\", result, service, text, time, \"to\" FROM TranslationItem ORDER BY id");
    QList<TranslationItem> items;
    while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        TranslationItem item;
        item.id = sqlite3_column_int64(select.get(), 0);
        item.from = columnText(select.get(), 1);
        item.result = columnText(select.get(), 2);
        item.service = columnText(select.get(), 3);
        item.text = columnText(select.get(), 4);
        item.time = fromMicros(sqlite3_column_int64(select.get(), 5));
        item.to = columnText(select.get(), 6);
        items << item;
    }
    return items;
}

qint64 TranslationDatabase::putClipboard(const ClipboardItem& item) {
    std::lock_guard lock(_mutex);
    Statement insert(_db, "INSERT INTO ClipboardItem (text, time) VALUES (?, ?)");
    if (!insert) return 0;
    bindText(insert.get(), 1, item.text);
    sqlite3_bind_int64(insert.get(), 2, toMicros(item.time));
    return sqlite3_step(insert.get()) == SQLITE_DONE ? sqlite3_last_insert_rowid(_db) : 0;
}

QList<ClipboardItem> TranslationDatabase::clipboardNewestFirst() const {
    std::lock_guard lock(_mutex);
    Statement select(_db, "SELECT id, text, time FROM ClipboardItem ORDER BY time DESC, id DESC");
    QList<ClipboardItem> items;
    while (select && sqlite3_step(select.get()) == SQLITE_ROW)
        items << ClipboardItem{sqlite3_column_int64(select.get(), 0), columnText(select.get(), 1),
                               fromMicros(sqlite3_column_int64(select.get(), 2))};
    return items;
}

std::optional<ClipboardItem> TranslationDatabase::newestClipboard() const {
    std::lock_guard lock(_mutex);
    Statement select(_db, "SELECT id, text, time FROM ClipboardItem ORDER BY time DESC, id DESC LIMIT 1");
    if (!select || sqlite3_step(select.get()) != SQLITE_ROW) return std::nullopt;
    return ClipboardItem{sqlite3_column_int64(select.get(), 0), columnText(select.get(), 1),
                         fromMicros(sqlite3_column_int64(select.get(), 2))};
}

}  // namespace pagora
