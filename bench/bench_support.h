#pragma once

// Shared by the benchmarks: every figure is a median of several timed runs.

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace pagora::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double millisecondsOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A real-world document from the TeX Live documentation `make bench` installs; empty if missing.
inline QString findDocument(const QString& name) {
    QDirIterator it(QStringLiteral("/usr/share/doc"), {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The same, or a note on what to run when it is missing.
inline QString requireDocument(const QString& name) {
    const QString path = findDocument(name);
    if (path.isEmpty()) std::fprintf(stderr, "benchmark documents are missing: run `make bench`, which installs them\n");
    return path;
}

// The value that `fraction` of the values do not exceed (0.95: the 95th percentile).
inline double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(values.size() * fraction))];
}

// Points the user's folders (home, config, data, cache) into `home`, before the application exists,
// so that a benchmark never touches the real user's files.
inline void useFoldersIn(const QString& home) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the event loop until `done` says so.
inline void waitFor(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

}  // namespace pagora::bench
