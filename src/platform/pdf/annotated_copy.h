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

// One mark to be written into a copy of a PDF as a standard annotation.
struct AnnotationMark {
    enum class Kind { highlight, underline, squiggly, strikeOut, ink, square, circle, line, arrow, polygon, freeText };
    // Where `points` are: PDF page space, or page space as displayed (see PageGeometry).
    enum class Space { pdf, page };
    enum class Dash { solid, dashed, dotted };

    Kind kind = Kind::ink;
    int pageNumber = 1;
    Space space = Space::page;
    // Text markup: two opposite corners of the marked text's box; ink: the stroke; square and
    // circle: two opposite corners of the shape; line and arrow: the two ends; polygon: the
    // vertices; free text: the text's top-left corner.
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
};

struct AnnotatedCopyResult {
    bool written = false;
    QString error;  // for the user, when not written
};

// Called with the pages done and the pages in all (the last step, writing the file, counts as one).
using AnnotatedCopyProgress = std::function<void(int done, int total)>;

// Writes a copy of `source` with `marks` added as annotations (with appearance streams) to
// `target`, atomically: either the whole file is there or nothing is. The source is only read; a
// target naming the source (also through a link) is refused. Blocks: call it off the UI thread.
AnnotatedCopyResult writeAnnotatedCopy(const QString& source, const QString& target, const QList<AnnotationMark>& marks,
                                       const QByteArray& password = {}, const AnnotatedCopyProgress& progress = {});

}  // namespace pagora::pdf
