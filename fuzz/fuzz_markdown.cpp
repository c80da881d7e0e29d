// The Markdown the split view shows (and chat replies): any file renders, and raw HTML in it is
// shown as text, never passed on as markup.

#include "ui/viewer/widgets/split/markdown_render.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

using namespace pagora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_markdown";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);  // image readers and fonts
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString html = renderMarkdown(text, QStringLiteral("/nonexistent"));
    for (const char* tag : {"<script", "<iframe", "<object", "<style", "<form"}) {
        if (html.contains(QLatin1String(tag), Qt::CaseInsensitive)) {
            std::fprintf(stderr, "property broken: raw HTML passed through as markup: %s\n", tag);
            std::abort();
        }
    }
    return 0;
}
