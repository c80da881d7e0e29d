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

using pagora::bench::bigArchive;
using pagora::bench::median;
using pagora::bench::millisecondsOf;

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
