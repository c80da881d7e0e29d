#pragma once

#include "domain/models/archive/archive.h"
#include "platform/pdf/pdf_document.h"
#include "ui/export/open_link.h"

#include <QFuture>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>

namespace pagora {

// The book's notes as Markdown: its title, then page by page, in order, each marked text as a
// quote with its kind and colour, then each text box, every one with a link that opens the book
// at its page. `textUnder` gives the text a markup covers (see markedText).
QString notesMarkdown(const QString& title, const QString& bookPath, const Archive& archive,
                      const std::function<QString(int page, const Marker& marker)>& textUnder);

// The letters a markup covers, as the annotation list shows them: those its text ranges name
// when it was made in this session, else those under its boxes.
QString markedText(const pdf::PageText& text, const Marker& marker);

// The same without a window: the notes of the book's content, written to `target` as Markdown.
// An error for the user otherwise. Blocks.
struct NotesExportResult {
    bool written = false;
    QString error;
    QString notice;  // what the notes file left out, or that it holds none (see readNotesOfFile)
};
NotesExportResult exportNotesMarkdown(const QString& source, const QString& target);

// The notes of an open book written to `target` as Markdown, off the UI thread: `archive` is read
// there (pass a snapshot), the marked texts come from `document`. The future gives an error for
// the user, or nothing when the file was written.
QFuture<QString> writeNotesMarkdown(QString title, QString bookPath, ArchivePtr archive, pdf::PdfDocumentPtr document,
                                    QString target);

}  // namespace pagora
