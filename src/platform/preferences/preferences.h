#pragma once

#include "platform/preferences/preference_values.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>

namespace pagora {

// Typed per-user settings kept in one JSON file. Reading and writing the file happen on a
// worker; writes are atomic and reach the disk in the order they were made. A file that
// cannot be read is renamed aside (`<file>.bad-<time>`) before the first write replaces it.
class Preferences : public QObject {
    Q_OBJECT
public:
    // Starts reading `filePath` at once; await `ready()` before using the values.
    explicit Preferences(const QString& filePath, QObject* parent = nullptr);
    ~Preferences() override;

    // The user's own store, read once and then shared for the whole run.
    static QCoro::Task<Preferences*> instance();
    static QString defaultFilePath();

    QCoro::Task<> ready();
    bool isReady() const { return _applied; }
    QString filePath() const { return _filePath; }
    // True when the file existed but could not be read (it is kept aside at the first write).
    bool wasUnreadable() const { return _unreadable; }

    bool containsKey(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    // The value under `key` as JSON text, whatever its type; nothing when it is absent or null.
    std::optional<QByteArray> jsonText(const QString& key) const;
    // An object whose values are all strings.
    std::optional<QList<std::pair<QString, QString>>> getStringMap(const QString& key) const;

    // Each setter changes the value at once and completes when the file has been written;
    // the result says whether the write succeeded.
    QCoro::Task<bool> setString(const QString& key, const QString& value);
    QCoro::Task<bool> setBool(const QString& key, bool value);
    QCoro::Task<bool> setInt(const QString& key, qint64 value);
    QCoro::Task<bool> setDouble(const QString& key, double value);
    QCoro::Task<bool> setStringList(const QString& key, const QStringList& value);
    QCoro::Task<bool> setStringMap(const QString& key, const QList<std::pair<QString, QString>>& value);
    QCoro::Task<bool> remove(const QString& key);

    // Keeps `text`, which some reader could not make sense of, in `<name>.bad-<time>` beside
    // the store. It is written by the next write, before the store itself; while it cannot be
    // written, the store is not written either, so the text is never lost.
    void keepAsideBeforeNextWrite(const QString& name, const QByteArray& text);

    // Blocks until every write started so far has finished (used when the program ends).
    void flush();
    // The same for the user's own store, if it was ever opened.
    static void flushUserStore();

    struct LoadResult {
        PreferenceValues values;
        bool unreadable = false;
    };

private:
    QCoro::Task<bool> set(QString key, nlohmann::ordered_json value);
    QCoro::Task<bool> writeValues();
    void apply();
    bool writeKeptAside();  // on the writer thread

    QString _filePath;
    QThreadPool _io;  // one thread: writes land in order
    QFuture<LoadResult> _loading;
    PreferenceValues _values;
    bool _applied = false;
    bool _unreadable = false;
    // Shared with the writer thread.
    std::atomic<bool> _keepAsidePending{false};
    QMutex _asideMutex;
    QList<std::pair<QString, QByteArray>> _asideTexts;
};

// A file name tag for things kept aside: "bad-20240305-140709-120".
QString keptAsideSuffix();

}  // namespace pagora
