#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace pagora::test {

// Collects what the code under test prints on the console while the object lives.
class CaptureStdout {
public:
    CaptureStdout() {
        _file.open();
        std::fflush(stdout);
        _saved = dup(STDOUT_FILENO);
        dup2(_file.handle(), STDOUT_FILENO);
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
        std::fflush(stdout);
        dup2(_saved, STDOUT_FILENO);
        close(_saved);
        _saved = -1;
    }

    QTemporaryFile _file;
    int _saved = -1;
};

}  // namespace pagora::test
