#pragma once

// Shared by the benchmarks: every figure is a median of several timed runs.

#include "domain/models/annotation/marker.h"
#include "domain/models/archive/archive.h"
#include "domain/models/tool/stroke_paint.h"
#include "domain/models/tool/tool.h"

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

// 2,000 strokes of 200 points (pens, rectangles, ovals) and 2,000 markers of every kind over
// pages 1 to 100, the markers on the lines of text where a reader would make them.
inline ArchivePtr bigArchive() {
    auto archive = Archive::empty();
    StrokePaint paint;
    paint.color = 0xFF2196F3;
    paint.style = PaintingStyle::stroke;
    paint.strokeWidth = 2.5;
    StrokePaint fill = paint;
    fill.color = 0x4D2196F3;
    fill.style = PaintingStyle::fill;
    for (int i = 0; i < 2000; ++i) {
        QList<QPointF> points;
        points.reserve(200);
        for (int p = 0; p < 200; ++p) points.append(QPointF(50.25 + p * 1.5 + i % 7, 100.125 + (p * 37 % 300) * 0.75));
        std::shared_ptr<Tool> tool;
        if (i % 3 == 0) tool = std::make_shared<Pen>();
        else tool = std::make_shared<Shape>(i % 3 == 1 ? ShapeType::rectangle : ShapeType::circle, fill);
        const int page = 1 + i % 100;
        archive->strokes.append(page, std::make_shared<Stroke>(std::move(points), page, paint, tool));
    }
    for (int i = 0; i < 2000; ++i) {
        const int page = 1 + i % 100;
        std::shared_ptr<MarkerTool> tool;
        switch (i % 4) {
        case 0: tool = std::make_shared<HighlightMarkerTool>(); break;
        case 1: tool = std::make_shared<UnderlineMarkerTool>(UnderlineStyle::wavy); break;
        case 2: tool = std::make_shared<UnderlineMarkerTool>(UnderlineStyle::dashed); break;
        default: tool = std::make_shared<StrikethroughMarkerTool>(); break;
        }
        // Every marker spans two lines of a text column.
        const double top = 700.25 - (i / 100) * 30;
        archive->markers.append(page, std::make_shared<Marker>(LocalDateTime::now(), paint, page,
                                                               QList<QPointF>{{72.5, top}, {400.75, top - 24}}, tool));
    }
    return archive;
}

}  // namespace pagora::bench
