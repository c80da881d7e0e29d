#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace pagora::pdf {

// One mark to be written into a copy of a PDF as a standard annotation, or read from a PDF's.
struct AnnotationMark {
    // `note`: a sticky note, the icon a comment hangs on.
    enum class Kind {
        highlight, underline, squiggly, strikeOut, ink, square, circle, line, arrow, polygon, freeText, note
    };
    // Where `points` are: PDF page space, or page space as displayed (see PageGeometry).
    enum class Space { pdf, page };
    enum class Dash { solid, dashed, dotted };

    Kind kind = Kind::ink;
    int pageNumber = 1;
    Space space = Space::page;
    // Text markup: two opposite corners of the marked text's box; ink: the stroke; square and
    // circle: two opposite corners of the shape; line and arrow: the two ends (an arrow's head at
    // the second); polygon: the vertices; free text: the text's top-left corner; note: the top-left
    // corner of its icon.
    QList<QPointF> points;
    // Text markup: the boxes of the marked lines, in PDF page space, when the reader knows them;
    // otherwise the box is split over the page's text lines.
    QList<QRectF> lines;
    quint32 color = 0xFF000000;      // ARGB: stroke or text colour, with its opacity
    std::optional<quint32> fill;     // ARGB interior of closed shapes
    double width = 1.0;              // line width in points
    Dash dash = Dash::solid;         // underlines only
    QString text;                    // free text
    double fontSize = 14.0;
    QSizeF textSize;                 // the laid-out text's extent in page space
    // What the reader wrote about the mark; written as the annotation's /Contents, which viewers
    // show as its pop-up note (a free text's /Contents is its text: it has no comment).
    QString comment;
};

struct AnnotatedCopyResult {
    bool written = false;
    QString error;  // for the user, when not written
};

// Called with the pages done and the pages in all (the last step, writing the file, counts as one).
using AnnotatedCopyProgress = std::function<void(int done, int total)>;

// What becomes of the annotations the source holds already.
enum class SourceAnnotations {
    keep,
    // Those readAnnotations turns into marks are left out of the copy, on every page: a book whose
    // annotations were imported into the reader's notes gets them back from `marks`, and would
    // otherwise show each twice. Links, form fields, other kinds (stamps, attachments), hidden
    // annotations and damaged ones (which readAnnotations passes over) stay, and so do pop-ups,
    // except those of the annotations left out.
    replaceReadable,
};

// Writes a copy of `source` with `marks` added as annotations (with appearance streams) to
// `target`, atomically: either the whole file is there or nothing is. The source is only read; a
// target naming the source (also through a link) is refused. Blocks: call it off the UI thread.
AnnotatedCopyResult writeAnnotatedCopy(const QString& source, const QString& target, const QList<AnnotationMark>& marks,
                                       const QByteArray& password = {}, const AnnotatedCopyProgress& progress = {},
                                       SourceAnnotations existing = SourceAnnotations::keep);

// The annotations of a PDF as marks.
struct ReadAnnotations {
    // Page by page, each page's in the file's order; every mark in PDF page space (Space::pdf).
    QList<AnnotationMark> marks;
    // Annotations of kinds no mark stands for (stamps, attachments, sounds, ...). Links, form
    // fields and pop-ups are not counted: no reader drew them.
    int unsupported = 0;
    QString error;  // for the user, when the file could not be read; there are no marks then
};

// Reads the annotations of the PDF at `path` that a reader may have drawn: text markups (with one
// line box per quad), ink (a mark per path), squares, circles, lines, arrows, polygons, free text
// and sticky notes, with colour and opacity, fill, width and /Contents as comment. Marks written
// by writeAnnotatedCopy in PDF page space come back as they were given. Hidden annotations and
// damaged ones (no rectangle, broken coordinates) are passed over; the others are still read.
// Throws nothing: a file that cannot be opened (missing, damaged, password needed or wrong) gives
// `error`. Blocks while it reads every page's annotations; call it off the UI thread (any thread).
ReadAnnotations readAnnotations(const QString& path, const QByteArray& password = {});

}  // namespace pagora::pdf
