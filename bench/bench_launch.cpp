// From starting `pagora pgfmanual.pdf` to its first page on screen, against `mutool draw` of page 1
// started the same way. Prints "ratio NAME VALUE" and "figure NAME VALUE UNIT" lines.

#include "bench_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using pagora::bench::findDocument;
using pagora::bench::median;
using pagora::bench::millisecondsOf;

// Returns 1 when the manual is missing; otherwise it prints one ratio, one figure and a readable
// summary. The two programs take turns within a run, so a slow spell of the machine touches both
// sides.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString pgf = pagora::bench::requireDocument(QStringLiteral("pgfmanual.pdf"));
    if (pgf.isEmpty()) return 1;
    const QString pagora = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/pagora");
    std::vector<double> ours, mutool, reported;
    for (int run = 0; run < 7; ++run) {
        // Fresh user folders every time: nothing known about the book, no shelf, no covers.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        // Qt's offscreen platform needs no display server, so the program can start on a machine
        // without a screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(env);
        QByteArray said;
        ours.push_back(millisecondsOf([&] {
            program.start(pagora, {QStringLiteral("--trace-first-page"), pgf});
            // The clock stops when the marker text has come. The state check ends the loop when
            // the program could not start or exited early, which would otherwise wait forever.
            while (!said.contains("first page shown") && program.state() != QProcess::NotRunning) {
                program.waitForReadyRead(50);
                said += program.readAllStandardOutput();
            }
        }));
        // Outside the timing, so what the program does after showing the page is not counted.
        program.waitForFinished(10000);
        // Takes the word after "after ": output holding "after 41.5 ms" gives "41.5". This is the
        // program's own count, shown beside ours and used in no ratio.
        const QByteArray number = said.mid(said.indexOf("after ") + 6).split(' ').first();
        reported.push_back(number.toDouble());

        QProcess draw;
        mutool.push_back(millisecondsOf([&] {
            draw.start(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                  QStringLiteral("-r"), QStringLiteral("96"), pgf, QStringLiteral("1")});
            draw.waitForFinished(30000);
        }));
    }
    // A ratio of medians, not a median of ratios: 300 ms against 200 ms prints 1.500.
    std::printf("ratio launch_to_first_page %.3f\n", median(ours) / median(mutool));
    std::printf("figure launch_to_first_page_ms %.1f ms\n", median(ours));
    std::fprintf(stderr, "  pagora: %.1f ms from the process's start to page 1 on screen (%.1f ms of them after main "
                         "began); mutool draw: %.1f ms\n",
                 median(ours), median(reported), median(mutool));
    return 0;
}
