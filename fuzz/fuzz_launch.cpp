// The command line and the single-instance request line: any arguments give a request or a usage
// error, and a request sent as a line is read back as the same request.

#include "app/launch.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace pagora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_launch";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);  // the parser names the program from it
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The arguments: one per line.
    QStringList arguments{QStringLiteral("pagora")};
    for (const QByteArray& part : bytes.split('\n')) arguments << QString::fromUtf8(part);
    const LaunchRequest request = parseArguments(arguments);
    if (request.error.isEmpty() && !request.tool && !request.ask) {
        const std::optional<LaunchRequest> back = decodeRequest(encodeRequest(request));
        if (!back || back->files != request.files || back->page != request.page) {
            std::fprintf(stderr, "property broken: a request sent as a line reads back otherwise\n");
            std::abort();
        }
    }
    // The bytes as a request line from another instance: read, or refused, never more.
    if (const std::optional<LaunchRequest> line = decodeRequest(bytes)) {
        const std::optional<LaunchRequest> again = decodeRequest(encodeRequest(*line));
        if (!again || again->files != line->files || again->page != line->page) {
            std::fprintf(stderr, "property broken: a request line read and sent again reads back otherwise\n");
            std::abort();
        }
    }
    return 0;
}
