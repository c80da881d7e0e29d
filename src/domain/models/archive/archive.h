#pragma once

#include "domain/models/annotation/marker.h"
#include "domain/models/archive/page_map.h"
#include "domain/models/local_date_time.h"
#include "domain/models/tool/stroke.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace pagora {

// A place in the book the reader named, to come back to.
struct Bookmark {
    int page = 1;
    QString name;
    LocalDateTime dateCreated;
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// One book's annotations: strokes and markers by page, in the order they were added.
class Archive {
public:
    Archive(LocalDateTime dateCreated, std::optional<LocalDateTime> dateModified,
            PageMap<Marker> initialMarkers = {}, PageMap<Stroke> initialStrokes = {});

    // A new archive made now, with nothing in it.
    static std::shared_ptr<Archive> empty();

    int version = 0;
    LocalDateTime dateCreated;
    std::optional<LocalDateTime> dateModified;
    PageMap<Marker> markers;
    PageMap<Stroke> strokes;
    // In the reader's order. Kept under a top-level "bookmarks" key, written only when there are
    // some: readers that do not know it pass it by, and a book without any keeps the file it had.
    QList<Bookmark> bookmarks;
    // What became of the annotations the PDF itself carries: brought into these notes (the reader
    // then draws them, the page renderer does not), or left in the file at the reader's word.
    // Written as "pdfAnnotations" only once decided.
    enum class PdfAnnotations { undecided, imported, declined };
    PdfAnnotations pdfAnnotations = PdfAnnotations::undecided;
    // The file name of the newest copy of a damaged notes file that the reader has settled (kept
    // what could be read of it, or took another copy instead): that copy and older ones are not
    // offered again. Written as "settledCopy" only when there is one.
    QString settledCopy;

    // Markers, strokes and bookmarks together.
    qsizetype recordCount() const;

    nlohmann::ordered_json toJson() const;
    // The notes file's text.
    QByteArray toJsonText() const;
    // Throws FormatError (and nlohmann's parse errors) for anything that is not a valid archive.
    // With `skipped`, only a file that is not an archive at all throws: a record, a page or a
    // list that cannot be read is left out, described in `skipped`, and the rest is read.
    static std::shared_ptr<Archive> fromJson(const nlohmann::ordered_json& json, QStringList* skipped = nullptr);
    static std::shared_ptr<Archive> fromJsonText(const QByteArray& text, QStringList* skipped = nullptr);

    // A copy whose records are copies too, to be written off the UI thread while the original
    // goes on changing.
    std::shared_ptr<Archive> snapshot() const;

    // A short description for the console.
    QString describe() const;
};

using ArchivePtr = std::shared_ptr<Archive>;

}  // namespace pagora
