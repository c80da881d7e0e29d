#include "utils/file_utils.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace pagora::FileUtils {

namespace {

// Digests already computed this run, by path, size and modification time: a shelf of large books
// is read whole once, not every time a cover or an import asks again.
struct KnownDigests {
    QMutex mutex;
    QHash<QString, QString> byVersion;
};

KnownDigests& knownDigests() {
    static KnownDigests* known = new KnownDigests();  // never destroyed: workers may still ask at exit
    return *known;
}

std::optional<QString> hashOrNothing(const QString& path) {
    const QString version = fileVersion(path);
    if (version.isEmpty()) return std::nullopt;  // no regular file; also keeps a FIFO from blocking the read below
    {
        QMutexLocker lock(&knownDigests().mutex);
        if (const auto found = knownDigests().byVersion.constFind(version); found != knownDigests().byVersion.cend())
            return *found;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Streams the file in blocks, so a large book never sits in memory whole.
    if (!hash.addData(&file)) return std::nullopt;
    const QString digest = QString::fromLatin1(hash.result().toHex());
    QMutexLocker lock(&knownDigests().mutex);
    knownDigests().byVersion.insert(version, digest);
    return digest;
}

}  // namespace

QString fileVersion(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    return path + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

QString fileHashBlocking(const QString& path) {
    if (auto digest = hashOrNothing(path)) return *digest;
    throw FileError("cannot read file: " + path.toStdString());
}

QCoro::Task<QString> calculateFileHash(const QString& path) {
    QFuture<std::optional<QString>> hashing = QtConcurrent::run(hashOrNothing, path);
    const std::optional<QString> digest = co_await hashing;
    if (!digest) throw FileError("cannot read file: " + path.toStdString());
    co_return *digest;
}

}  // namespace pagora::FileUtils
