// The translation services' answers: whatever a service sends back, its reader gives a text or
// throws WebError (which the panel shows as that service's error), and nothing else.

#include "platform/json/json_depth.h"
#include "translation/services/translation/answers.h"

#include <cstdio>
#include <cstdlib>

using namespace pagora;
using namespace pagora::translation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte: the service, and whether the answer declares itself JSON.
    const auto shape = static_cast<AnswerShape>(data[0] % 10);
    WebResponse response;
    response.status = 200;
    response.body = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 0x80) {
        // As the web client reads an answer that declares JSON (one that is not JSON never gets here).
        response.json = parseJsonWithin(response.body.constBegin(), response.body.constEnd());
        if (response.json->is_discarded()) return 0;
    }
    try {
        (void)translatedText(shape, response);
    } catch (const WebError&) {
    } catch (const std::exception& error) {
        std::fprintf(stderr, "property broken: service %d answered with an error of another kind: %s\n", data[0] % 10,
                     error.what());
        std::abort();
    }
    return 0;
}
