/*
 * Loads a settings file on a single worker thread, answers getters from memory and rewrites the
 * whole file after each change. The constructor queues the read; `ready` waits for it and lets
 * `apply` move the result in. Setters and `remove` wait for `ready`, change `_values` and call
 * `writeValues`, which queues a snapshot for the worker. Before replacing the file, the worker
 * sets aside an unreadable old one and any texts handed to `keepAsideBeforeNextWrite`. The state
 * for this is shared between the threads through an atomic flag and a mutex.
 */
#include "platform/preferences/preferences.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace pagora {

using nlohmann::ordered_json;

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A missing file is a normal first start with empty values. One that does not open or parse is
// flagged, so that `apply` can arrange for it to be kept.
Preferences::LoadResult readStore(const QString& path) {
    Preferences::LoadResult result;
    QFile file(path);
    if (!file.exists()) return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.unreadable = true;
        return result;
    }
    std::optional<PreferenceValues> values = PreferenceValues::parse(file.readAll());
    if (!values) {
        result.unreadable = true;
        return result;
    }
    result.values = std::move(*values);
    return result;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and `commit` renames it over the old one, so a failed
    // write leaves the old content in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Set before the rename, so that the file is never readable by others, not even briefly.
    file.setPermissions(ownerOnly);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool keepFileAside(const QString& path) {
    if (!QFile::exists(path)) return true;
    return QFile::rename(path, path + QLatin1Char('.') + keptAsideSuffix());
}

}  // namespace

QString keptAsideSuffix() {
    return QStringLiteral("bad-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

Preferences::Preferences(const QString& filePath, QObject* parent) : QObject(parent), _filePath(filePath) {
    // One thread runs the jobs in the order they were queued: the load first, then each write, so
    // the last successful write is the one left on disk.
    _io.setMaxThreadCount(1);
    _io.setExpiryTimeout(-1);
    _loading = QtConcurrent::run(&_io, readStore, _filePath);
}

// Write jobs use `this`, so they must end before the members go. `_io` is declared before the
// mutex and the texts and would otherwise be destroyed after them.
Preferences::~Preferences() { _io.waitForDone(); }

QString Preferences::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.json"));
}

namespace {

Preferences* userStore = nullptr;

}  // namespace

QCoro::Task<Preferences*> Preferences::instance() {
    // Never destroyed: the store outlives every screen that holds it.
    if (!userStore) userStore = new Preferences(defaultFilePath());
    // `userStore` is set before the first wait, so callers that come while the file loads share
    // one store.
    Preferences* store = userStore;
    co_await store->ready();
    co_return store;
}

void Preferences::flushUserStore() {
    if (userStore) userStore->flush();
}

QCoro::Task<> Preferences::ready() {
    if (_applied) co_return;
    co_await _loading;
    apply();
}

void Preferences::apply() {
    // Several callers may wait in `ready` at once, and each then calls this. Running twice would
    // put the loaded values over any set in between.
    if (_applied) return;
    LoadResult result = _loading.result();
    _values = std::move(result.values);
    _unreadable = result.unreadable;
    _keepAsidePending.store(result.unreadable);
    _applied = true;
}

void Preferences::flush() { _io.waitForDone(); }

// Until `apply` has run, `_values` is empty and the getters find nothing.
bool Preferences::containsKey(const QString& key) const { return _values.containsKey(key); }
std::optional<QString> Preferences::getString(const QString& key) const { return _values.getString(key); }
std::optional<QByteArray> Preferences::jsonText(const QString& key) const { return _values.jsonText(key); }
std::optional<bool> Preferences::getBool(const QString& key) const { return _values.getBool(key); }
std::optional<qint64> Preferences::getInt(const QString& key) const { return _values.getInt(key); }
std::optional<double> Preferences::getDouble(const QString& key) const { return _values.getDouble(key); }
std::optional<QStringList> Preferences::getStringList(const QString& key) const { return _values.getStringList(key); }
std::optional<QList<std::pair<QString, QString>>> Preferences::getStringMap(const QString& key) const {
    return _values.getStringMap(key);
}

QCoro::Task<bool> Preferences::setString(const QString& key, const QString& value) {
    return set(key, value.toStdString());
}

QCoro::Task<bool> Preferences::setBool(const QString& key, bool value) { return set(key, value); }

QCoro::Task<bool> Preferences::setInt(const QString& key, qint64 value) { return set(key, value); }

QCoro::Task<bool> Preferences::setDouble(const QString& key, double value) { return set(key, value); }

QCoro::Task<bool> Preferences::setStringList(const QString& key, const QStringList& value) {
    ordered_json list = ordered_json::array();
    for (const QString& item : value) list.push_back(item.toStdString());
    return set(key, std::move(list));
}

QCoro::Task<bool> Preferences::setStringMap(const QString& key, const QList<std::pair<QString, QString>>& value) {
    ordered_json map = ordered_json::object();
    // A name given twice keeps its first place and takes the last text.
    for (const auto& [name, item] : value) map[name.toStdString()] = item.toStdString();
    return set(key, std::move(map));
}

QCoro::Task<bool> Preferences::remove(const QString& key) {
    co_await ready();
    _values.remove(key);
    const bool written = co_await writeValues();
    co_return written;
}

// Key and value are taken by copy because the coroutine may suspend before it uses them.
QCoro::Task<bool> Preferences::set(QString key, ordered_json value) {
    // Values set before the file has been read would be lost when it arrives.
    co_await ready();
    _values.set(key, std::move(value));
    const bool written = co_await writeValues();
    co_return written;
}

QCoro::Task<bool> Preferences::writeValues() {
    // The text is made here, not in the job, so the worker never touches `_values`.
    const QByteArray bytes = _values.text();
    // The job is queued before this coroutine first suspends, so `flush()` right after a
    // setter always waits for it.
    // (GCC 12 destroys temporaries of `co_return co_await` twice: keep the future in a variable.)
    QFuture<bool> writing = QtConcurrent::run(&_io, [this, bytes] {
        // Until what could not be read is safely aside, nothing may replace it.
        if (!writeKeptAside()) return false;
        return writeFileAtomically(_filePath, bytes);
    });
    const bool written = co_await writing;
    co_return written;
}

void Preferences::keepAsideBeforeNextWrite(const QString& name, const QByteArray& text) {
    QMutexLocker lock(&_asideMutex);
    _asideTexts.append({name, text});
}

// A failure leaves the flag or the remaining texts in place, and the next write tries again.
bool Preferences::writeKeptAside() {
    if (_keepAsidePending.load()) {
        if (!keepFileAside(_filePath)) return false;
        _keepAsidePending.store(false);
    }
    QMutexLocker lock(&_asideMutex);
    while (!_asideTexts.isEmpty()) {
        const auto& [name, text] = _asideTexts.constFirst();
        const QString path = QFileInfo(_filePath).dir().filePath(name + QLatin1Char('.') + keptAsideSuffix());
        if (!writeFileAtomically(path, text)) return false;
        // Removed only once written. `name` and `text` refer into this first entry and must not be
        // used afterwards.
        _asideTexts.removeFirst();
    }
    return true;
}

}  // namespace pagora

#include "moc_preferences.cpp"
