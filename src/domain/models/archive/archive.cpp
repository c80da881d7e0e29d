#include "domain/models/archive/archive.h"

#include "domain/models/archive/archive_text.h"
#include "domain/models/json_fields.h"

#include <QRegularExpression>

namespace pagora {

using nlohmann::ordered_json;

namespace {

int pageKey(const std::string& key) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = QString::fromStdString(key);
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!decimal.match(text).hasMatch() || !ok) throw FormatError("page key is not an integer: " + key);
    return page;
}

// Strict when `skipped` is null: the first fault throws. Otherwise a record or a page that cannot
// be read is left out and described in `skipped`, and the rest is read.
template <typename Record>
PageMap<Record> readPages(const ordered_json& object, const char* key, QStringList* skipped) {
    const auto fault = [&](const std::string& message) {
        if (!skipped) throw FormatError(message);
        skipped->append(QString::fromStdString(message));
    };
    PageMap<Record> pages;
    if (!object.is_object()) {
        fault(std::string("\"") + key + "\" must be an object");
        return pages;
    }
    for (const auto& [page, list] : object.items()) {
        int number = 0;
        try {
            number = pageKey(page);
        } catch (const FormatError& error) {
            fault(error.what());
            continue;
        }
        if (!list.is_array()) {
            fault(std::string("each page of \"") + key + "\" must be an array");
            continue;
        }
        QList<std::shared_ptr<Record>> records;
        records.reserve(static_cast<qsizetype>(list.size()));
        for (const ordered_json& record : list) {
            if (!skipped) {
                records.append(Record::fromJson(record));
                continue;
            }
            try {
                records.append(Record::fromJson(record));
            } catch (const std::exception& error) {
                fault(std::string(key) + ", page " + page + ": " + error.what());
            }
        }
        if (!records.isEmpty() || !skipped) pages.set(number, std::move(records));
    }
    return pages;
}

template <typename Record>
ordered_json writePages(const PageMap<Record>& pages) {
    ordered_json object = ordered_json::object();
    for (const auto& [page, list] : pages.entries()) {
        ordered_json array = ordered_json::array();
        for (const auto& record : list) array.push_back(record->toJson());
        object[std::to_string(page)] = std::move(array);
    }
    return object;
}

template <typename Record>
PageMap<Record> copyPages(const PageMap<Record>& pages) {
    PageMap<Record> copy;
    for (const auto& [page, list] : pages.entries()) {
        QList<std::shared_ptr<Record>> records;
        records.reserve(list.size());
        for (const auto& record : list) records.append(record->clone());
        copy.set(page, std::move(records));
    }
    return copy;
}

}  // namespace

Archive::Archive(LocalDateTime dateCreated, std::optional<LocalDateTime> dateModified, PageMap<Marker> initialMarkers,
                 PageMap<Stroke> initialStrokes)
    : dateCreated(dateCreated), dateModified(dateModified), markers(std::move(initialMarkers)),
      strokes(std::move(initialStrokes)) {}

ArchivePtr Archive::empty() {
    const LocalDateTime now = LocalDateTime::now();
    return std::make_shared<Archive>(now, now);
}

ordered_json Archive::toJson() const {
    ordered_json json = ordered_json::object();
    json["version"] = version;
    json["dateCreated"] = json::text(dateCreated.toIsoString());
    json["dateModified"] = dateModified ? ordered_json(json::text(dateModified->toIsoString())) : ordered_json(nullptr);
    json["markers"] = writePages(markers);
    json["strokes"] = writePages(strokes);
    if (!bookmarks.isEmpty()) {
        ordered_json list = ordered_json::array();
        for (const Bookmark& bookmark : bookmarks)
            list.push_back(ordered_json{{"page", bookmark.page},
                                        {"name", json::text(bookmark.name)},
                                        {"dateCreated", json::text(bookmark.dateCreated.toIsoString())}});
        json["bookmarks"] = std::move(list);
    }
    if (pdfAnnotations != PdfAnnotations::undecided)
        json["pdfAnnotations"] = pdfAnnotations == PdfAnnotations::imported ? "imported" : "declined";
    if (!settledCopy.isEmpty()) json["settledCopy"] = json::text(settledCopy);
    return json;
}

QByteArray Archive::toJsonText() const { return writeArchiveText(*this); }

namespace {

// The bookmarks in order; one that cannot be read throws, or with `skipped` is left out and told.
QList<Bookmark> readBookmarks(const ordered_json& list, QStringList* skipped) {
    QList<Bookmark> bookmarks;
    const auto fault = [skipped](const std::string& why) {
        if (!skipped) throw FormatError(why);
        skipped->append(QString::fromStdString(why));
    };
    if (!list.is_array()) {
        fault("\"bookmarks\" must be a list");
        return bookmarks;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const ordered_json& item = list[i];
        const std::string where = "bookmark " + std::to_string(i + 1);
        if (!item.is_object()) {
            fault(where + " is not an object");
            continue;
        }
        const ordered_json* page = json::find(item, "page");
        const ordered_json* name = json::find(item, "name");
        const ordered_json* created = json::find(item, "dateCreated");
        if (!page || !page->is_number_integer() || page->get<qint64>() < 1 || page->get<qint64>() > 1'000'000) {
            fault(where + ": \"page\" must be a page number");
            continue;
        }
        if (!name || !name->is_string()) {
            fault(where + ": \"name\" must be a string");
            continue;
        }
        Bookmark bookmark;
        bookmark.page = static_cast<int>(page->get<qint64>());
        bookmark.name = QString::fromStdString(name->get<std::string>());
        const std::optional<LocalDateTime> when =
            created && created->is_string() ? LocalDateTime::parse(QString::fromStdString(created->get<std::string>()))
                                            : std::nullopt;
        if (!when) {
            fault(where + ": unparsable \"dateCreated\"");
            continue;
        }
        bookmark.dateCreated = *when;
        bookmarks << bookmark;
    }
    return bookmarks;
}

}  // namespace

ArchivePtr Archive::fromJson(const ordered_json& json, QStringList* skipped) {
    if (!json.is_object()) throw FormatError("the notes file must hold a JSON object");
    const QString created = json::requireString(json, "dateCreated");
    const std::optional<LocalDateTime> dateCreated = LocalDateTime::parse(created);
    if (!dateCreated) throw FormatError("unparsable \"dateCreated\": " + created.toStdString());
    std::optional<LocalDateTime> dateModified;
    if (const ordered_json* modified = json::find(json, "dateModified")) {
        if (!modified->is_string()) throw FormatError("\"dateModified\" must be a string");
        dateModified = LocalDateTime::parse(QString::fromStdString(modified->get<std::string>()));
        if (!dateModified) throw FormatError("unparsable \"dateModified\"");
    }
    const ordered_json* markers = json::find(json, "markers");
    if (!markers && !skipped) json::require(json, "markers");  // throws the usual message
    auto archive = std::make_shared<Archive>(*dateCreated, dateModified,
                                             markers ? readPages<Marker>(*markers, "markers", skipped) : PageMap<Marker>());
    if (!markers) skipped->append(QStringLiteral("missing \"markers\""));
    if (const ordered_json* strokes = json::find(json, "strokes"))
        archive->strokes = readPages<Stroke>(*strokes, "strokes", skipped);
    if (const ordered_json* bookmarks = json::find(json, "bookmarks")) archive->bookmarks = readBookmarks(*bookmarks, skipped);
    // Another word here than the two known leaves the question open: asked again, nothing lost.
    if (const ordered_json* decided = json::find(json, "pdfAnnotations"); decided && decided->is_string()) {
        if (*decided == "imported") archive->pdfAnnotations = PdfAnnotations::imported;
        else if (*decided == "declined") archive->pdfAnnotations = PdfAnnotations::declined;
    }
    if (const ordered_json* settled = json::find(json, "settledCopy"); settled && settled->is_string())
        archive->settledCopy = QString::fromStdString(settled->get<std::string>());
    return archive;
}

ArchivePtr Archive::fromJsonText(const QByteArray& text, QStringList* skipped) { return readArchiveText(text, skipped); }


ArchivePtr Archive::snapshot() const {
    auto copy = std::make_shared<Archive>(dateCreated, dateModified, copyPages(markers), copyPages(strokes));
    copy->version = version;
    copy->bookmarks = bookmarks;
    copy->pdfAnnotations = pdfAnnotations;
    copy->settledCopy = settledCopy;
    return copy;
}

qsizetype Archive::recordCount() const {
    qsizetype count = bookmarks.size();
    for (const auto& entry : markers.entries()) count += entry.second.size();
    for (const auto& entry : strokes.entries()) count += entry.second.size();
    return count;
}

QString Archive::describe() const {
    qsizetype markerCount = 0;
    qsizetype strokeCount = 0;
    for (const auto& entry : markers.entries()) markerCount += entry.second.size();
    for (const auto& entry : strokes.entries()) strokeCount += entry.second.size();
    return QStringLiteral("Archive(version: %1, dateCreated: %2, dateModified: %3, markers: %4 on %5 pages, "
                          "strokes: %6 on %7 pages)")
        .arg(version)
        .arg(dateCreated.toIsoString(), dateModified ? dateModified->toIsoString() : QStringLiteral("null"))
        .arg(markerCount)
        .arg(markers.pageCount())
        .arg(strokeCount)
        .arg(strokes.pageCount());
}

}  // namespace pagora
