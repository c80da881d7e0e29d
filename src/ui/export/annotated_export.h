#pragma once

#include "domain/models/archive/archive.h"
#include "domain/models/book/book.h"
#include "platform/pdf/annotated_copy.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace pagora {

// Every annotation of the archive as a mark for the PDF: markers in PDF page space, strokes in
// page space; text boxes are measured in `font`, the font the reader draws them in.
QList<pdf::AnnotationMark> annotationMarks(const Archive& archive, const QFont& font);

// What a copy keeps of the PDF's own annotations: those brought into the notes are there as the
// notes' own, so the file's are left out; otherwise all are kept.
pdf::SourceAnnotations existingAnnotations(const Archive& archive);

// "{book name}（注释）.pdf" beside the book's file.
QString proposedExportPath(const Book& book);

// Writes the copy on a worker thread; `progress` runs on `context`'s thread with the pages done
// and the steps in all.
QCoro::Task<pdf::AnnotatedCopyResult> exportAnnotatedCopy(QString source, QString target,
                                                          QList<pdf::AnnotationMark> marks, QByteArray password,
                                                          QObject* context, std::function<void(int, int)> progress,
                                                          pdf::SourceAnnotations existing = pdf::SourceAnnotations::keep);

// The notes of a PDF file's content, as the reader keeps them (none yet: an empty archive), with
// its book; an error for the user instead when the file or its notes cannot be read. With
// `whatCanBeRead`, damaged notes give what can be read of them, and `notice` says what is left
// out (as the window says it), or that there are no notes at all. Blocks.
struct NotesOfFile {
    BookPtr book;
    ArchivePtr archive;
    QString error;
    QString notice;
};
NotesOfFile readNotesOfFile(const QString& source, bool whatCanBeRead = false);

// The same without a window: the notes file of the book's content (what can be read of it), the
// copy written; an error for the user otherwise. `notice` as readNotesOfFile's. Blocks.
pdf::AnnotatedCopyResult exportFromNotes(const QString& source, const QString& target, const QFont& font,
                                         QString* notice = nullptr);

}  // namespace pagora
