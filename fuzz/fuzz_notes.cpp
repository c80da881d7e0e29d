// The notes file's two readers: the streaming one the reader uses and the JSON tree one. They must
// take and refuse the same texts with the same message, read the same archive, and what they take
// must write back to a text that reads again to itself.

#include "domain/models/archive/archive.h"
#include "domain/models/archive/archive_text.h"
#include "domain/models/json_fields.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pagora;

namespace {

struct Reading {
    ArchivePtr archive;
    std::string error;
};

template <typename Read>
Reading attempt(Read read) {
    Reading reading;
    try {
        reading.archive = read();
    } catch (const std::exception& error) {
        reading.error = error.what();
    }
    return reading;
}

// The archive's text, but for the strokes' times: a stroke read is stamped with the time it was read.
QByteArray canonical(const Archive& archive) {
    for (const auto& [page, strokes] : archive.strokes.entries())
        for (const StrokePtr& stroke : strokes) stroke->timestamp = 0;
    return archive.toJsonText();
}

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void compare(const Reading& streaming, const Reading& tree, const char* how) {
    if (static_cast<bool>(streaming.archive) != static_cast<bool>(tree.archive))
        broken(how, "one reader took the text, the other refused it: " + streaming.error + tree.error);
    if (!streaming.archive) {
        if (streaming.error != tree.error) broken(how, "refused with different messages: " + streaming.error + " / " + tree.error);
        return;
    }
    const QByteArray a = canonical(*streaming.archive);
    const QByteArray b = canonical(*tree.archive);
    if (a != b) broken(how, "the readers read different archives:\n" + a.toStdString() + "\n" + b.toStdString());
    // What is written reads again to the same text.
    const Reading again = attempt([&] { return Archive::fromJsonText(a); });
    if (!again.archive) broken(how, "a written file is refused: " + again.error);
    if (canonical(*again.archive) != a) broken(how, "a written file reads back to another text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto tree = [&](QStringList* skipped) {
        // The streaming reader refuses nesting deeper than 128 when it comes to it, before any later
        // syntax error: the tree is built with the same limit, counted the same way.
        const nlohmann::ordered_json::parser_callback_t within =
            [](int enclosing, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json&) {
                const bool opens = event == nlohmann::ordered_json::parse_event_t::object_start ||
                                   event == nlohmann::ordered_json::parse_event_t::array_start;
                if (opens && enclosing + 1 > 128) throw FormatError(notesNestedTooDeeply);
                return true;
            };
        return Archive::fromJson(nlohmann::ordered_json::parse(text.cbegin(), text.cend(), within), skipped);
    };
    compare(attempt([&] { return Archive::fromJsonText(text); }), attempt([&] { return tree(nullptr); }), "whole");
    // Reading what can be read: the same again, and the same records left out.
    QStringList skippedStreaming, skippedTree;
    const Reading streaming = attempt([&] { return Archive::fromJsonText(text, &skippedStreaming); });
    const Reading byTree = attempt([&] { return tree(&skippedTree); });
    compare(streaming, byTree, "what can be read");
    if (streaming.archive && skippedStreaming != skippedTree)
        broken("what can be read", "different records left out: " + skippedStreaming.join(QStringLiteral("; ")).toStdString() +
                                       " / " + skippedTree.join(QStringLiteral("; ")).toStdString());
    // The recovering reader (a damaged file): the same as the streaming one wherever that one
    // reads the text, and what it takes writes back to a text the strict reader takes whole and
    // reads to itself.
    QStringList skippedRecovering;
    Reading recovering;
    try {
        recovering.archive = recoverArchiveText(text, skippedRecovering);
    } catch (const std::exception& error) {
        recovering.error = error.what();
    }
    if (streaming.archive) {
        if (!recovering.archive || canonical(*recovering.archive) != canonical(*streaming.archive) ||
            skippedRecovering != skippedStreaming)
            broken("recovering", "a text the streaming reader takes is read otherwise: " + recovering.error);
    }
    if (recovering.archive) {
        const QByteArray written = canonical(*recovering.archive);
        const Reading again = attempt([&] { return Archive::fromJsonText(written); });
        if (!again.archive) broken("recovering", "what was recovered is written to a text refused: " + again.error);
        if (canonical(*again.archive) != written) broken("recovering", "what was recovered reads back to another text");
    }
    return 0;
}
