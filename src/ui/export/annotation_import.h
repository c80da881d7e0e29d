#pragma once

#include "domain/models/archive/archive.h"
#include "platform/pdf/annotated_copy.h"
#include "platform/pdf/pdf_types.h"

#include <QList>
#include <QString>

#include <functional>

namespace pagora {

// The reader's own records for annotations read from a PDF, to be edited like any other: text
// markups become markers (a squiggly line a wavy underline), ink a pen stroke (a see-through one
// the marker pen's), squares, circles, lines and arrows shapes, a polygon the shape it outlines
// when it is one of the reader's (triangle, star) and else a closed pen line, free text a text
// box, and a sticky note a text box holding its note.
struct ImportedRecords {
    QList<MarkerPtr> markers;
    QList<StrokePtr> strokes;
    int count() const { return static_cast<int>(markers.size() + strokes.size()); }
};
ImportedRecords importedRecords(const QList<pdf::AnnotationMark>& marks,
                                const std::function<pdf::PageGeometry(int page)>& geometryOf);

// The same without a window: the annotations of the PDF at `source` brought into its notes file,
// once (a book whose annotations were brought in, or refused, is left as it is). The count
// brought in, or an error for the user. Blocks.
struct ImportResult {
    int imported = 0;
    bool alreadyDecided = false;
    QString error;
};
ImportResult importAnnotationsOfFile(const QString& source);

}  // namespace pagora
