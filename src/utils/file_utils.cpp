#include "utils/file_utils.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace pagora::FileUtils {

namespace {

std::optional<QString> hashOrNothing(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Streams the file in blocks, so a large book never sits in memory whole.
    if (!hash.addData(&file)) return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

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
