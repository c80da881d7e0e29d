#pragma once

// The notes file as text, read and written without building a JSON tree of every point: a large
// notes file holds hundreds of thousands of points, and a tree node for each of them costs more
// than the rest of the work together.

#include <QByteArray>
#include <QStringList>

#include <memory>

class QIODevice;

namespace pagora {

class Archive;

// The same text as `Archive::toJson().dump()`.
QByteArray writeArchiveText(const Archive& archive);
// The same, written to `device` piece by piece; false if a write failed.
bool writeArchiveText(const Archive& archive, QIODevice& device);
// The same archive as `Archive::fromJson(parse(text), skipped)`, with the same errors; but a text
// whose arrays and objects nest more than 128 deep is refused (FormatError) with this message.
inline constexpr const char* notesNestedTooDeeply = "the notes file is nested too deeply";
std::shared_ptr<Archive> readArchiveText(const QByteArray& text, QStringList* skipped = nullptr);
// What can be read of a notes file that may be damaged: readArchiveText with `skipped`, but a text
// that stops being JSON (cut short, or broken inside) keeps every record completed before the
// break, a record cut in two left out, and the break is told last in `skipped`. Throws
// FormatError only when not even the archive around the records can be read.
std::shared_ptr<Archive> recoverArchiveText(const QByteArray& text, QStringList& skipped);
// How that last entry of `skipped` begins, followed by the byte count.
inline constexpr const char* notesBreakOff = "the notes file breaks off at byte ";

}  // namespace pagora
