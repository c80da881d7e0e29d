#include "domain/models/book/book.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pagora {

using nlohmann::ordered_json;

namespace {

// A key whose value is null counts as absent.
const ordered_json* field(const ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void fail(const char* key, const char* expected) {
    throw BookFormatError(std::string("book key \"") + key + "\" must be " + expected);
}

QString requiredString(const ordered_json& json, const char* key) {
    const ordered_json* value = field(json, key);
    if (!value) fail(key, "present");
    if (!value->is_string()) fail(key, "a string");
    return QString::fromStdString(value->get<std::string>());
}

QString optionalString(const ordered_json& json, const char* key) {
    const ordered_json* value = field(json, key);
    if (!value) return {};
    if (!value->is_string()) fail(key, "a string");
    return QString::fromStdString(value->get<std::string>());
}

int optionalInt(const ordered_json& json, const char* key) {
    const ordered_json* value = field(json, key);
    if (!value) return 0;
    if (!value->is_number_integer()) fail(key, "an integer");
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            fail(key, "a 32-bit integer");
        return static_cast<int>(value->get<std::uint64_t>());
    }
    const std::int64_t number = value->get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        fail(key, "a 32-bit integer");
    return static_cast<int>(number);
}

double optionalNumber(const ordered_json& json, const char* key) {
    const ordered_json* value = field(json, key);
    if (!value) return 0;
    if (!value->is_number()) fail(key, "a number");
    const double number = value->get<double>();
    return std::isfinite(number) ? number : 0;
}

LocalDateTime optionalDateTime(const ordered_json& json, const char* key) {
    const ordered_json* value = field(json, key);
    if (!value) return LocalDateTime::now();
    if (!value->is_string()) fail(key, "a string");
    const auto parsed = LocalDateTime::parse(QString::fromStdString(value->get<std::string>()));
    if (!parsed) fail(key, "an ISO-8601 date-time");
    return *parsed;
}

}  // namespace

Book::Book(QString md5, QString name, QString path, QString image)
    : md5(std::move(md5)), name(std::move(name)), path(std::move(path)), image(std::move(image)),
      lastReadTime(LocalDateTime::now()), addedTime(lastReadTime) {}

BookPtr Book::fromJson(const ordered_json& json) {
    if (!json.is_object()) throw BookFormatError("a book must be a JSON object");
    auto book = std::make_shared<Book>(requiredString(json, "md5"), requiredString(json, "name"),
                                       requiredString(json, "path"), requiredString(json, "image"));
    book->lastReadPage = optionalInt(json, "lastReadPage");
    book->lastReadZoom = std::max(0.0, optionalNumber(json, "lastReadZoom"));
    book->lastReadOffset = optionalNumber(json, "lastReadOffset");
    const int rotation = optionalInt(json, "rotation");
    book->rotation = rotation % 90 == 0 ? (rotation % 360 + 360) % 360 : 0;
    // A mode this program does not know is none: the book opens as the settings say.
    const QString mode = optionalString(json, "readingMode");
    if (mode == singlePage || mode == doublePage || mode == continuous) book->readingMode = mode;
    book->lastReadTime = optionalDateTime(json, "lastReadTime");
    book->addedTime = optionalDateTime(json, "addedTime");
    book->author = optionalString(json, "author");
    book->description = optionalString(json, "description");
    book->totalPages = optionalInt(json, "totalPages");
    if (const ordered_json* value = field(json, "readProgress")) {
        if (!value->is_number_float()) fail("readProgress", "a real number");
        book->readProgress = value->get<double>();
    }
    if (const ordered_json* value = field(json, "tags")) {
        if (!value->is_array()) fail("tags", "an array of strings");
        for (const ordered_json& tag : *value) {
            if (!tag.is_string()) fail("tags", "an array of strings");
            book->tags << QString::fromStdString(tag.get<std::string>());
        }
    }
    book->fileSize = optionalString(json, "fileSize");
    book->fileFormat = optionalString(json, "fileFormat");
    return book;
}

ordered_json Book::toJson() const {
    ordered_json tagList = ordered_json::array();
    for (const QString& tag : tags) tagList.push_back(tag.toStdString());
    ordered_json json = ordered_json::object();
    json["md5"] = md5.toStdString();
    json["name"] = name.toStdString();
    json["path"] = path.toStdString();
    json["image"] = image.toStdString();
    json["lastReadPage"] = lastReadPage;
    // Written once set, so that a book never moved inside its page keeps its record as it was.
    if (lastReadZoom > 0) json["lastReadZoom"] = lastReadZoom;
    if (lastReadOffset != 0) json["lastReadOffset"] = lastReadOffset;
    if (rotation != 0) json["rotation"] = rotation;
    if (!readingMode.isEmpty()) json["readingMode"] = readingMode.toStdString();
    json["lastReadTime"] = lastReadTime.toIsoString().toStdString();
    json["addedTime"] = addedTime.toIsoString().toStdString();
    json["author"] = author.toStdString();
    json["description"] = description.toStdString();
    json["totalPages"] = totalPages;
    json["readProgress"] = readProgress;  // a double: always written with a fraction part
    json["tags"] = std::move(tagList);
    json["fileSize"] = fileSize.toStdString();
    json["fileFormat"] = fileFormat.toStdString();
    return json;
}

}  // namespace pagora
