// Loading and saving a large notes file against nlohmann doing only its own part (parsing or
// dumping the same text). Prints "ratio NAME VALUE" lines, medians of several runs.

#include "data/repositories/archive/archive_repository.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace pagora;

using pagora::bench::bigArchive;
using pagora::bench::median;
using pagora::bench::millisecondsOf;

namespace {


// Turns the asynchronous load into a blocking call: a small coroutine awaits the repository,
// stores the archive and ends the local event loop.
ArchivePtr load(ArchiveRepository& repository, const Book& book) {
    ArchivePtr result;
    QEventLoop loop;
    // The lambda is kept in a variable because the coroutine reaches its captures through it. A
    // temporary would be gone by the time the coroutine resumes.
    auto run = [&]() -> QCoro::Task<> {
        result = co_await repository.loadArchive(book);
        loop.quit();
    };
    run();
    // A load that finished without suspending has already called quit, which does nothing to a
    // loop not yet running. Entering exec then would never return.
    if (!result) loop.exec();
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ArchiveRepository repository(dir.path());
    const Book book(QStringLiteral("00000000000000000000000000000000"), QStringLiteral("bench"), QStringLiteral("/b.pdf"), {});
    ArchivePtr archive = bigArchive();
    const int runs = 5;

    std::vector<double> save, dump;
    for (int run = 0; run < runs; ++run) {
        // Waiting inside the timing makes the whole save count, not just the call that starts it.
        save.push_back(millisecondsOf([&] { repository.saveArchive(book, *archive).waitForFinished(); }));
        // Built outside the timing, so nlohmann's side is charged for dumping alone.
        const nlohmann::ordered_json tree = archive->toJson();
        dump.push_back(millisecondsOf([&] {
            const std::string text = tree.dump();
            if (text.empty()) std::fprintf(stderr, "empty\n");
        }));
    }
    // Needs the saves above, which wrote this file. Its text is read once, so the parse below
    // works from memory.
    QFile file(repository.notesPath(book));
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    std::fprintf(stderr, "  notes file: %.1f MB\n", text.size() / 1e6);

    std::vector<double> loadTimes, parse;
    for (int run = 0; run < runs; ++run) {
        ArchivePtr loaded;
        loadTimes.push_back(millisecondsOf([&] { loaded = load(repository, book); }));
        // A wrong page count is reported on stderr but does not stop the run.
        if (loaded->strokes.pageCount() != 100) std::fprintf(stderr, "load failed\n");
        parse.push_back(millisecondsOf([&] {
            const auto tree = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd());
            if (tree.empty()) std::fprintf(stderr, "empty\n");
        }));
    }
    std::printf("ratio notes_load %.3f\n", median(loadTimes) / median(parse));
    std::fprintf(stderr, "  notes_load: ours %.1f ms, nlohmann parse %.1f ms\n", median(loadTimes), median(parse));
    std::printf("ratio notes_save %.3f\n", median(save) / median(dump));
    std::fprintf(stderr, "  notes_save: ours %.1f ms, nlohmann dump %.1f ms\n", median(save), median(dump));
    return 0;
}
