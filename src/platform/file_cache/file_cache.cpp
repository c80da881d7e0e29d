#include "platform/file_cache/file_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace pagora {

namespace {

QMutex& trimMutex() {
    static QMutex mutex;
    return mutex;
}

}  // namespace

FileCache::FileCache(QString directory, qint64 maxBytes, int maxAgeDays)
    : _directory(std::move(directory)), _maxBytes(maxBytes), _maxAgeDays(maxAgeDays) {}

FileCache& FileCache::covers() {
    static FileCache* cache = new FileCache(
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("covers")));
    return *cache;
}

QString FileCache::pathFor(const QString& key) const {
    // A key that is not a plain name (it could hold a path separator) is stored under its digest.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    const QString name = plain.match(key).hasMatch()
                             ? key
                             : QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex());
    return QDir(_directory).filePath(name + QStringLiteral(".cache"));
}

std::optional<QString> FileCache::find(const QString& key) const {
    const QString path = pathFor(key);
    QFile file(path);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    // The modification time is the last use: trimming lets recently used entries stay.
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return path;
}

std::optional<QByteArray> FileCache::read(const QString& key) const {
    const std::optional<QString> path = find(key);
    if (!path) return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

bool FileCache::put(const QString& key, const QByteArray& bytes) {
    if (!QDir().mkpath(_directory)) return false;
    QSaveFile file(pathFor(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return false;
    trim();
    return true;
}

void FileCache::trim() {
    QMutexLocker lock(&trimMutex());
    QFileInfoList entries = QDir(_directory).entryInfoList({QStringLiteral("*.cache")}, QDir::Files);
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-_maxAgeDays);
    qint64 total = 0;
    for (const QFileInfo& entry : entries) {
        total += entry.size();
        if (entry.lastModified() < oldest || total > _maxBytes) QFile::remove(entry.filePath());
    }
}

}  // namespace pagora
