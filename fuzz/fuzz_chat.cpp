// A chat service's answers: a whole answer gives its text or a ChatError; an /embeddings answer
// gives a vector of one length per text or a ChatError; a streamed answer reads to the same text
// however its bytes are cut into pieces.

#include "chat/chat_answers.h"

#include <cstdio>
#include <cstdlib>

using namespace pagora::chat;

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        try {
            (void)chatReplyText(body);
        } catch (const ChatError&) {
        } catch (const std::exception&) {
            broken("a whole answer failed with an error of another kind");
        }
        break;
    case 1: {
        const qsizetype count = 1 + (data[0] >> 2) % 4;
        try {
            const QList<QList<float>> vectors = embeddingVectors(body, count);
            if (vectors.size() != count) broken("not one vector per text");
            for (const QList<float>& vector : vectors)
                if (vector.isEmpty() || vector.size() != vectors.first().size()) broken("vectors of different lengths");
        } catch (const ChatError&) {
        } catch (const std::exception&) {
            broken("an embeddings answer failed with an error of another kind");
        }
        break;
    }
    default: {
        // The same bytes whole, and cut where the first byte says.
        ChatEventStream whole, cut;
        whole.feed(body + '\n');
        const qsizetype at = body.isEmpty() ? 0 : (data[0] >> 2) * body.size() / 64;
        cut.feed(body.left(at));
        cut.feed(body.mid(at) + '\n');
        if (whole.text != cut.text || whole.ended != cut.ended) broken("a stream read otherwise when cut into pieces");
        break;
    }
    }
    return 0;
}
