// Exporting a book with its annotations as a PDF against `mutool clean` writing the same document:
// the part of the work that is ours is turning notes into annotations; the rest is MuPDF writing
// the file either way. Prints "ratio export_annotated VALUE", medians of several runs.

#include "platform/pdf/annotated_copy.h"
#include "ui/export/annotated_export.h"

#include "bench_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace pagora;

using pagora::bench::median;
using pagora::bench::millisecondsOf;

namespace {

// 2,000 strokes of 200 points (pens, rectangles, ovals) and 2,000 markers of every kind over
// pages 1 to 100, the markers on the lines of text where a reader would make them.
ArchivePtr bigArchive() {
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

}  // namespace

int main(int argc, char* argv[]) {
    pagora::bench::useFoldersIn(QDir::tempPath() + QStringLiteral("/pagora-bench-home"));
    QGuiApplication app(argc, argv);
    const QString book = pagora::bench::requireDocument(QStringLiteral("pgfmanual.pdf"));
    if (book.isEmpty()) return 1;
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString theirs = dir.filePath(QStringLiteral("clean.pdf"));
    const QList<pdf::AnnotationMark> marks = annotationMarks(*bigArchive(), QGuiApplication::font());
    const int runs = 5;

    std::vector<double> exporting, cleaning;
    for (int run = 0; run < runs; ++run) {
        exporting.push_back(millisecondsOf([&] {
            const pdf::AnnotatedCopyResult result = pdf::writeAnnotatedCopy(book, ours, marks);
            if (!result.written) std::fprintf(stderr, "export failed: %s\n", qPrintable(result.error));
        }));
        cleaning.push_back(millisecondsOf([&] {
            if (QProcess::execute(QStringLiteral("mutool"), {QStringLiteral("clean"), book, theirs}) != 0)
                std::fprintf(stderr, "mutool clean failed\n");
        }));
    }
    std::printf("ratio export_annotated %.3f\n", median(exporting) / median(cleaning));
    std::fprintf(stderr, "  export_annotated: ours %.0f ms (%.1f MB), mutool clean %.0f ms (%.1f MB)\n", median(exporting),
                 QFile(ours).size() / 1e6, median(cleaning), QFile(theirs).size() / 1e6);
    return 0;
}
