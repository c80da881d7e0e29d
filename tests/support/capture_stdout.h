#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace pagora::test {

// Collects what the code under test prints on the console while the object lives.
class CaptureStdout {
public:
    // `fd` 2 collects the error stream (where the logger writes) instead.
    explicit CaptureStdout(int fd = STDOUT_FILENO) : _fd(fd) {
        _file.open();
        std::fflush(nullptr);
        _saved = dup(_fd);
        dup2(_file.handle(), _fd);
    }
    ~CaptureStdout() { restore(); }

    QByteArray text() {
        restore();
        _file.seek(0);
        return _file.readAll();
    }

private:
    void restore() {
        if (_saved < 0) return;
        std::fflush(nullptr);
        dup2(_saved, _fd);
        close(_saved);
        _saved = -1;
    }

    QTemporaryFile _file;
    int _fd;
    int _saved = -1;
};

}  // namespace pagora::test
