#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

namespace pagora {

struct TranslationItem {
    qint64 id = 0;  // given by the database when stored
    QString text;
    QString result;
    QString from;
    QString to;
    QString service;
    QDateTime time;
};

struct OcrItem {
    qint64 id = 0;
    QString image;
    QString result;
    QString language;
    QString service;
    QDateTime time;
};

struct ClipboardItem {
    qint64 id = 0;
    QString text;
    QDateTime time;
};

// The translation history: the collections TranslationItem, OcrItem and ClipboardItem as SQLite
// tables in one file. Ids increase; times are kept as UTC microseconds and read back in local
// time. Write transactions run one at a time.
class TranslationDatabase {
public:
    static constexpr const char* fileName = "default.sqlite";

    // Opens (creating when needed) the database in `directory`; null with `error` set on failure.
    static std::shared_ptr<TranslationDatabase> open(const QString& directory, QString* error = nullptr);
    ~TranslationDatabase();

    // Stored in a write transaction on the database's own thread; the future gives the new id
    // (or 0 when the write failed).
    QFuture<qint64> putTranslation(TranslationItem item);
    QList<TranslationItem> translations() const;  // oldest first

    // Synchronous, as the clipboard page needs them.
    qint64 putClipboard(const ClipboardItem& item);
    std::optional<ClipboardItem> newestClipboard() const;
    QList<ClipboardItem> clipboardNewestFirst() const;

private:
    explicit TranslationDatabase(sqlite3* db);
    qint64 insertTranslation(const TranslationItem& item);

    sqlite3* _db;
    mutable std::mutex _mutex;  // one statement or transaction at a time
    QThreadPool _writer;
};

}  // namespace pagora
