// The page-range syntax of the tools: a range that parses names pages within the document, in
// the order written: each item a run of neighbouring pages, up or down, and the items one after
// the other.

#include "platform/pdf/pdf_tools.h"

#include <cstdio>
#include <cstdlib>

using namespace pagora::pdf::tools;

namespace {

[[noreturn]] void broken(const char* what, const QString& text, int pageCount) {
    std::fprintf(stderr, "property broken: %s\nrange \"%s\", %d pages\n", what, text.toUtf8().constData(), pageCount);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes: the document's page count (1 to 65,536).
    const int pageCount = 1 + (data[0] | (data[1] << 8));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const RangeParse parse = parseRanges(text, pageCount);
    if (parse.error != ToolError::none) {
        if (parse.message.isEmpty()) broken("refused without a message", text, pageCount);
        if (!parse.pages.isEmpty()) broken("refused, yet pages were named", text, pageCount);
        return 0;
    }
    QList<int> all;
    for (const QList<int>& group : parse.groups) {
        if (group.isEmpty()) broken("an item names no page", text, pageCount);
        const int step = group.size() > 1 ? group[1] - group[0] : 1;
        if (step != 1 && step != -1) broken("an item is not a run of pages", text, pageCount);
        for (qsizetype i = 0; i < group.size(); ++i) {
            if (group[i] < 1 || group[i] > pageCount) broken("a page outside the document", text, pageCount);
            if (i > 0 && group[i] - group[i - 1] != step) broken("an item is not a run of pages", text, pageCount);
        }
        all += group;
    }
    if (all != parse.pages) broken("the pages are not the items one after the other", text, pageCount);
    return 0;
}
