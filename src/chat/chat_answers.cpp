/*
 * Turns the bytes a chat or embedding service sends back into text or vectors, checking the shape
 * of the JSON before taking values from it. ChatClient passes whole answers to chatReplyText or
 * embeddingVectors, which throw ChatError on one they cannot use. Streamed answers go through
 * ChatEventStream::feed piece by piece; it skips events it cannot read and keeps the unfinished
 * line and the text so far between calls.
 */
#include "chat/chat_answers.h"

#include "platform/json/json_depth.h"

#include <nlohmann/json.hpp>

namespace pagora::chat {

using nlohmann::ordered_json;

QString chatReplyText(const QByteArray& body) {
    // UTF-8, whatever the declared charset.
    const ordered_json json = parseJsonWithin(body.cbegin(), body.cend());
    if (json.is_discarded()) throw ChatError("the chat service's answer is not JSON: " + body.left(200).toStdString());
    if (!json.is_object()) throw ChatError("the chat service's answer is not a JSON object");
    // `ok` is worked out before the call, so each caller must test contains itself: operator[] on
    // a const object is undefined for a missing key.
    const auto require = [&json](const char* key, bool ok) {
        if (!json.contains(key) || !ok) throw ChatError(std::string("the chat service's answer lacks \"") + key + "\"");
    };
    require("choices", json.contains("choices") && json["choices"].is_array());
    require("created", json.contains("created") && json["created"].is_number());
    require("model", json.contains("model") && json["model"].is_string());
    require("object", json.contains("object") && json["object"].is_string());
    const ordered_json& choices = json["choices"];
    // Only the first choice is read below, but one malformed choice anywhere rejects the whole
    // answer.
    for (const ordered_json& choice : choices)
        if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object())
            throw ChatError("a choice of the chat service's answer has no message");
    if (choices.empty()) throw ChatError("the chat service gave no choices");
    const ordered_json& message = choices[0]["message"];
    if (message.contains("refusal") && message["refusal"].is_string() && !message["refusal"].get<std::string>().empty())
        throw ChatError("the chat service refused: " + message["refusal"].get<std::string>());
    if (!message.contains("content") || !message["content"].is_string()) return {};
    return QString::fromStdString(message["content"].get<std::string>());
}

// Cutting only at '\n' keeps characters whole, since that byte is never part of a longer UTF-8
// sequence. A piece ending in `data: {"cho` waits in `pending` until a later one brings the rest
// and the newline.
bool ChatEventStream::feed(const QByteArray& bytes) {
    pending += bytes;
    bool grew = false;
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const QByteArray line = pending.left(end).trimmed();
        // Taken out before it is read, so neither a `continue` nor an exception can meet the same
        // line again.
        pending.remove(0, end + 1);
        if (!line.startsWith("data:")) continue;  // comments, event names, blank separators
        const QByteArray data = line.mid(5).trimmed();
        if (data == "[DONE]") {
            ended = true;
            continue;
        }
        try {
            const ordered_json event = parseJsonWithin(data.cbegin(), data.cend());
            // at() throws on a missing key or an empty list, which the catch below turns into a
            // skipped event.
            const ordered_json& choice = event.at("choices").at(0);
            if (choice.contains("delta") && choice["delta"].contains("content") && choice["delta"]["content"].is_string()) {
                text += QString::fromStdString(choice["delta"]["content"].get<std::string>());
                grew = true;
            }
            // A service that closes without [DONE] has still ended properly if it gave a reason; a
            // null one does not count.
            if (choice.contains("finish_reason") && choice["finish_reason"].is_string()) ended = true;
        } catch (const std::exception&) {
            // An event of another kind (a keep-alive, usage figures): nothing to add.
        }
    }
    return grew;
}

QList<QList<float>> embeddingVectors(const QByteArray& body, qsizetype count) {
    const ordered_json json = parseJsonWithin(body.cbegin(), body.cend());
    if (json.is_discarded()) throw ChatError("the embedding service's answer is not JSON: " + body.left(200).toStdString());
    if (!json.is_object() || !json.contains("data") || !json["data"].is_array() ||
        json["data"].size() != static_cast<size_t>(count))
        throw ChatError("the embedding service's answer has no vector for each text");
    QList<QList<float>> vectors(count);
    size_t at = 0;
    for (const ordered_json& item : json["data"]) {
        // Each vector says which text it is for; without an index they come in order.
        const size_t index = item.contains("index") && item["index"].is_number_unsigned() ? item["index"].get<size_t>() : at;
        ++at;
        if (index >= static_cast<size_t>(count) || !item.contains("embedding") || !item["embedding"].is_array())
            throw ChatError("the embedding service's answer has a malformed vector");
        QList<float> vector;
        vector.reserve(static_cast<qsizetype>(item["embedding"].size()));
        for (const ordered_json& value : item["embedding"]) {
            if (!value.is_number()) throw ChatError("the embedding service's answer has a malformed vector");
            vector << value.get<float>();
        }
        vectors[static_cast<qsizetype>(index)] = std::move(vector);
    }
    // An index given twice leaves another slot empty, since there are exactly `count` items: with
    // two texts both marked 0, slot 1 stays empty and is refused here. With a count of 0 the loop
    // does not run, so first() is not called on an empty list.
    for (const QList<float>& vector : vectors)
        if (vector.isEmpty() || vector.size() != vectors.first().size())
            throw ChatError("the embedding service's answer has a malformed vector");
    return vectors;
}

}  // namespace pagora::chat
