#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace pagora {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace FileUtils {

// Lowercase hexadecimal MD5 of the file's bytes, computed on a worker thread.
// Fails with FileError when the file is missing or cannot be read.
QCoro::Task<QString> calculateFileHash(const QString& path);

// What tells one version of a file from another without reading it: its path, size and modification
// time. Empty when the path is no regular file.
QString fileVersion(const QString& path);
// The same digest, computed on the calling thread while streaming the file.
QString fileHashBlocking(const QString& path);

}  // namespace FileUtils
}  // namespace pagora
