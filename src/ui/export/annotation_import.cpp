/*
 * Turns annotations read from a PDF into the reader's own markers and strokes and adds them to the
 * book's notes. importedRecords does the conversion without touching a file, choosing a record by
 * the mark's kind and using shapeOfOutline to recognise polygons. importAnnotationsOfFile wraps
 * it: it loads the notes, reads the annotations, opens the document for its page geometry, appends
 * the records and saves. The archive's pdfAnnotations state is set along with the records, which
 * stops a second import and makes a later export replace the annotations brought in here.
 */
#include "ui/export/annotation_import.h"

#include "data/repositories/archive/archive_repository.h"
#include "platform/pdf/pdf_document.h"
#include "ui/export/annotated_export.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_canvas/vm/handlers/stroke_handler.h"

#include <QCoreApplication>

namespace pagora {

namespace {

using Kind = pdf::AnnotationMark::Kind;


// The reader's shape whose outline these corners are, with the two points it was drawn between;
// none when no shape of the reader's draws them. An unturned shape's corners are the same mix of
// its two points whatever they are, so the points follow from the corners furthest apart in that
// mix, and every other corner must then fall where the shape puts it.
std::optional<std::tuple<ShapeType, QPointF, QPointF>> shapeOfOutline(const QPolygonF& corners) {
    for (const ShapeType type : {ShapeType::triangle, ShapeType::star}) {
        // Drawn between (0, 0) and (1, 1), each coordinate of a corner is its share t in a + (b -
        // a) * t. The number of corners has to match before any position is compared.
        const QList<QPolygonF> outlines = shapePath(type, QPointF(0, 0), QPointF(1, 1)).toSubpathPolygons();
        if (outlines.isEmpty()) continue;
        QPolygonF unit = outlines.first();
        if (unit.size() > 1 && unit.first() == unit.last()) unit.removeLast();
        if (unit.size() != corners.size() || unit.size() < 3) continue;
        // Per axis: corner = a + (b - a) * unit, from the two corners with the unit's least and greatest value.
        const auto axis = [&](auto get) -> std::optional<std::pair<qreal, qreal>> {
            // The extremes are looked up in the unit outline and their indexes then used on
            // `corners`. Both lists must therefore start at the same corner and run the same way
            // round; otherwise the redraw below does not match.
            qsizetype low = 0, high = 0;
            for (qsizetype i = 1; i < unit.size(); ++i) {
                if (get(unit[i]) < get(unit[low])) low = i;
                if (get(unit[i]) > get(unit[high])) high = i;
            }
            const qreal span = get(unit[high]) - get(unit[low]);
            // An axis on which the unit outline has no extent would mean dividing by zero.
            if (span <= 0) return std::nullopt;
            // For example, unit values 0.25 and 0.75 with corners at 100 and 160 give d = 60 / 0.5
            // = 120, so a = 100 - 120 * 0.25 = 70 and b = 190. A negative d is kept: it belongs to
            // a shape drawn from right to left or upwards.
            const qreal d = (get(corners[high]) - get(corners[low])) / span;
            return std::make_pair(get(corners[low]) - d * get(unit[low]), d);
        };
        const auto x = axis([](QPointF p) { return p.x(); });
        const auto y = axis([](QPointF p) { return p.y(); });
        // With no extent on an axis the polygon is flat, and no shape is taken from it.
        if (!x || !y || x->second == 0 || y->second == 0) continue;
        const QPointF a(x->first, y->first);
        const QPointF b(x->first + x->second, y->first + y->second);
        // Only two corners per axis went into a and b. Drawing the shape again tests all of them,
        // and a polygon that merely has the right number of corners fails here.
        const QList<QPolygonF> drawn = shapePath(type, a, b).toSubpathPolygons();
        if (drawn.isEmpty()) continue;
        QPolygonF again = drawn.first();
        if (again.size() > 1 && again.first() == again.last()) again.removeLast();
        if (again.size() != corners.size()) continue;
        // Leaves room for rounding in the stored coordinates: 0.05 for small shapes, a thousandth
        // of the longer side for large ones. A side of 30 gives 0.05, a side of 200 gives 0.2.
        const qreal tolerance = std::max(0.05, std::max(std::abs(x->second), std::abs(y->second)) * 1e-3);
        bool same = true;
        for (qsizetype i = 0; i < again.size() && same; ++i)
            same = std::abs(again[i].x() - corners[i].x()) <= tolerance && std::abs(again[i].y() - corners[i].y()) <= tolerance;
        if (same) return std::make_tuple(type, a, b);
    }
    return std::nullopt;
}

}  // namespace

// Marks that cannot become a record are skipped, so count() can be smaller than the number of
// marks. Markers and strokes each keep the order of the marks they came from.
ImportedRecords importedRecords(const QList<pdf::AnnotationMark>& marks,
                                const std::function<pdf::PageGeometry(int page)>& geometryOf) {
    ImportedRecords records;
    for (const pdf::AnnotationMark& mark : marks) {
        if (mark.points.isEmpty()) continue;
        const int page = mark.pageNumber;
        const pdf::PageGeometry geometry = geometryOf(page);
        // Marks come in PDF page space; the drawn records live in page space.
        const auto toPage = [&](QPointF point) {
            return mark.space == pdf::AnnotationMark::Space::pdf ? geometry.pdfToPage(point) : point;
        };
        QList<QPointF> points;
        // These converted points serve the strokes. The text markups below work from mark.points
        // and mark.lines instead, because markers stay in PDF space.
        for (const QPointF& point : mark.points) points << toPage(point);
        // A line without a positive width is drawn 1.0 wide.
        const StrokePaint line = linePaint(mark.color, mark.width > 0 ? mark.width : 1.0);
        std::optional<StrokePaint> fill;
        if (mark.fill) {
            fill = StrokePaint();
            fill->color = *mark.fill;
            fill->style = PaintingStyle::fill;
        }
        switch (mark.kind) {
        case Kind::highlight:
        case Kind::underline:
        case Kind::squiggly:
        case Kind::strikeOut: {
            // A marker's boxes are in PDF space and nothing here converts page space back, so such
            // a mark is skipped.
            if (mark.space != pdf::AnnotationMark::Space::pdf) continue;
            std::shared_ptr<MarkerTool> tool;
            if (mark.kind == Kind::highlight) tool = std::make_shared<HighlightMarkerTool>();
            else if (mark.kind == Kind::strikeOut) tool = std::make_shared<StrikethroughMarkerTool>();
            else {
                UnderlineStyle style = UnderlineStyle::solid;
                if (mark.kind == Kind::squiggly) style = UnderlineStyle::wavy;
                else if (mark.dash == pdf::AnnotationMark::Dash::dashed) style = UnderlineStyle::dashed;
                else if (mark.dash == pdf::AnnotationMark::Dash::dotted) style = UnderlineStyle::dotted;
                tool = std::make_shared<UnderlineMarkerTool>(style);
            }
            QList<QRectF> lines = mark.lines;
            // The two points may be any opposite corners, and normalized() makes width and height
            // positive.
            if (lines.isEmpty() && mark.points.size() >= 2) lines << QRectF(mark.points[0], mark.points[1]).normalized();
            if (lines.isEmpty()) continue;
            StrokePaint paint;
            paint.color = mark.color;
            paint.strokeWidth = mark.kind == Kind::highlight ? 0.0 : mark.width;
            // The marker's time is that of the import, not one taken from the PDF.
            auto marker = std::make_shared<Marker>(LocalDateTime::now(), paint, page, Marker::pointsOfLines(lines), std::move(tool));
            marker->comment = mark.comment;
            records.markers << marker;
            continue;
        }
        case Kind::ink: {
            if (points.size() < 2) continue;
            // A see-through line is the marker pen's.
            std::shared_ptr<Tool> tool;
            // A colour of 0x80FFFF00 has alpha 128 and takes this branch; 0xFFFFFF00 has 255 and
            // becomes a pen stroke.
            if (qAlpha(mark.color) < 255) tool = std::make_shared<MTool>();
            else tool = std::make_shared<Pen>();
            records.strokes << std::make_shared<Stroke>(points, page, line, std::move(tool));
            continue;
        }
        case Kind::square:
        case Kind::circle:
        case Kind::line:
        case Kind::arrow: {
            if (points.size() < 2) continue;
            const ShapeType type = mark.kind == Kind::square   ? ShapeType::rectangle
                                   : mark.kind == Kind::circle ? ShapeType::circle
                                   : mark.kind == Kind::line   ? ShapeType::line
                                                               : ShapeType::arrow;
            // Two points define each of these shapes, so anything between the first and the last
            // is dropped.
            records.strokes << std::make_shared<Stroke>(QList<QPointF>{points.first(), points.last()}, page,
                                                        line, std::make_shared<Shape>(type, fill));
            continue;
        }
        case Kind::polygon: {
            if (points.size() < 2) continue;
            // Only triangles and stars are recognised. A rectangle or circle that was turned, and
            // so exported as a polygon, comes back as a pen outline.
            if (const auto shape = shapeOfOutline(QPolygonF(points))) {
                const auto& [type, a, b] = *shape;
                records.strokes << std::make_shared<Stroke>(QList<QPointF>{a, b}, page, line,
                                                            std::make_shared<Shape>(type, fill));
            } else {
                // No shape of the reader's: its outline, closed, by hand.
                QList<QPointF> closed = points;
                // A polygon's points do not repeat the first, but a pen stroke ends at its last
                // point. Four corners therefore become five points. The fill is not carried over,
                // as the pen takes none.
                closed << points.first();
                records.strokes << std::make_shared<Stroke>(closed, page, line, std::make_shared<Pen>());
            }
            continue;
        }
        case Kind::freeText:
        case Kind::note: {
            const QString text = mark.kind == Kind::note ? mark.comment : mark.text;
            if (text.trimmed().isEmpty()) continue;
            // A sticky note's own colour is not used for its text, which is opaque black at size
            // 12. Free text keeps its colour and size.
            const quint32 colour = mark.kind == Kind::note ? 0xFF000000u : mark.color;
            const double size = mark.kind == Kind::note ? 12.0 : mark.fontSize;
            StrokePaint paint;
            paint.color = colour;
            records.strokes << std::make_shared<Stroke>(QList<QPointF>{points.first()}, page, paint,
                                                        std::make_shared<TextTool>(text, size, colour));
            continue;
        }
        }
    }
    return records;
}

// Damaged notes end the import with an error, since the archive read here is saved back at the
// end.
ImportResult importAnnotationsOfFile(const QString& source) {
    ImportResult result;
    const NotesOfFile notes = readNotesOfFile(source);
    if (!notes.archive) {
        result.error = notes.error;
        return result;
    }
    // Not an error: the caller sees `alreadyDecided` with nothing imported.
    if (notes.archive->pdfAnnotations != Archive::PdfAnnotations::undecided) {
        result.alreadyDecided = true;
        return result;
    }
    const pdf::ReadAnnotations read = pdf::readAnnotations(source);
    if (!read.error.isEmpty()) {
        result.error = read.error;
        return result;
    }
    // Returns without saving, so the book stays undecided and a later import looks at the file
    // again.
    if (read.marks.isEmpty()) return result;
    const pdf::PdfDocument::OpenResult opened = pdf::PdfDocument::openBlocking(source);
    if (!opened.document) {
        result.error = pdf::openErrorMessage(opened.error);
        return result;
    }
    const pdf::PdfDocumentPtr document = opened.document;
    const ImportedRecords records =
        importedRecords(read.marks, [&document](int page) { return document->geometry(page); });
    Archive& archive = *notes.archive;
    for (const MarkerPtr& marker : records.markers) archive.markers.append(marker->pageNumber, marker);
    for (const StrokePtr& stroke : records.strokes) archive.strokes.append(stroke->pageNumber, stroke);
    // Set before the save so that the records and the state are written together. Records saved
    // without it would be added again by the next import.
    archive.pdfAnnotations = Archive::PdfAnnotations::imported;
    ArchiveRepository repository;
    // result() waits for the save to finish.
    if (!repository.saveArchive(*notes.book, archive).result()) {
        result.error = QCoreApplication::translate("pagora::AnnotationImport", "无法写入笔记文件 %1")
                           .arg(repository.notesPath(*notes.book));
        return result;
    }
    // Filled in only after the save has succeeded, so a failed import reports zero.
    result.imported = records.count();
    return result;
}

}  // namespace pagora
