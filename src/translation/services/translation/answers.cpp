#include "translation/services/translation/answers.h"

#include "platform/json/json_depth.h"
#include "translation/services/translation/json_answer.h"

namespace pagora::translation {

namespace {

// The JSON answer of a response, or an error when there is none.
const nlohmann::ordered_json& jsonOf(const WebResponse& response) {
    if (!response.json) throw WebError("the answer is not JSON");
    return *response.json;
}

QString readAnswer(AnswerShape shape, const WebResponse& response) {
    switch (shape) {
    case AnswerShape::google:
        // Only the first segment: the rest of the answer is not used.
        return textOf(element(element(element(jsonOf(response), 0), 0), 0));
    case AnswerShape::baidu: return joined(member(jsonOf(response), "trans_result"), "dst");
    case AnswerShape::bing:
        return textOf(member(element(member(element(jsonOf(response), 0), "translations"), 0), "text"));
    case AnswerShape::caiyun: return textOf(member(jsonOf(response), "target"));
    case AnswerShape::deeplFree:
        return textOf(member(element(member(member(jsonOf(response), "result"), "texts"), 0), "text"));
    case AnswerShape::niutrans: {
        // The body is read as text and parsed, whatever type the answer declares.
        const auto answer = parseJsonWithin(response.body.constBegin(), response.body.constEnd());
        if (answer.is_discarded()) throw WebError("niutrans: the answer is not JSON");
        return textOf(member(answer, "tgt_text"));
    }
    case AnswerShape::volcengine: return joined(member(jsonOf(response), "TranslationList"), "Translation");
    case AnswerShape::volcengineFree: return textOf(member(jsonOf(response), "translation"));
    case AnswerShape::yandex: return joined(member(jsonOf(response), "text"));
    case AnswerShape::youdao: return joined(member(jsonOf(response), "translation"));
    }
    throw WebError("no such service");
}

}  // namespace

QString translatedText(AnswerShape shape, const WebResponse& response) {
    try {
        return readAnswer(shape, response);
    } catch (const WebError&) {
        throw;
    } catch (const std::exception& error) {
        // A JSON value of a type the reading did not expect, a text that is not UTF-8, and so on.
        throw WebError(std::string("the answer has an unexpected shape: ") + error.what());
    }
}

}  // namespace pagora::translation
