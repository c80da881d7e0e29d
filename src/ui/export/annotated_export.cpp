/*
 * Turns the notes kept for a PDF into annotation marks and has them written into a copy of that
 * PDF. One markOf overload converts a marker, the other a stroke, and annotationMarks gathers
 * their results into the list that pdf::writeAnnotatedCopy takes. An open book goes through
 * exportAnnotatedCopy, which writes on a worker thread and sends progress back. Without a window,
 * exportFromNotes first calls readNotesOfFile to find the book and its archive from the file
 * alone, then does everything on the calling thread. In both cases existingAnnotations decides
 * what becomes of the annotations the PDF already has.
 */
#include "ui/export/annotated_export.h"

#include "data/repositories/archive/archive_repository.h"
#include "platform/pdf/pdf_document.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "utils/file_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace pagora {

using pdf::AnnotationMark;
using Kind = AnnotationMark::Kind;

namespace {

// Gives nothing for a marker without a tool or with fewer than two points. The points stay in PDF
// space, so no page geometry is needed here.
std::optional<AnnotationMark> markOf(const Marker& marker) {
    if (!marker.tool || marker.points.size() < 2) return std::nullopt;
    AnnotationMark mark;
    mark.space = AnnotationMark::Space::pdf;
    mark.pageNumber = marker.pageNumber;
    // The first two points span a box, and importedRecords falls back to that box when a mark has
    // no lines.
    mark.points = {marker.points[0], marker.points[1]};
    // A marker over several lines knows each of them; one line is its box.
    if (marker.points.size() >= 4) mark.lines = marker.pdfBoxes();
    mark.color = marker.paint.color;
    mark.width = marker.paint.strokeWidth;
    mark.comment = marker.comment;
    switch (marker.tool->type()) {
    case MarkerType::highlight: mark.kind = Kind::highlight; break;
    case MarkerType::strikethrough: mark.kind = Kind::strikeOut; break;
    case MarkerType::underline: {
        // Wavy is an annotation kind of its own, while dashed and dotted stay underlines with a
        // dash. A solid style, or a tool that fails the cast, leaves the dash at its default.
        // importedRecords undoes this same mapping.
        const auto* underline = dynamic_cast<const UnderlineMarkerTool*>(marker.tool.get());
        const UnderlineStyle style = underline ? underline->style : UnderlineStyle::solid;
        mark.kind = style == UnderlineStyle::wavy ? Kind::squiggly : Kind::underline;
        if (style == UnderlineStyle::dashed) mark.dash = AnnotationMark::Dash::dashed;
        if (style == UnderlineStyle::dotted) mark.dash = AnnotationMark::Dash::dotted;
        break;
    }
    }
    return mark;
}

// The corners of a shape's outline, as the reader draws it (a circle's as many short sides).
QPolygonF polygonOf(ShapeType type, QPointF a, QPointF b) {
    const QList<QPolygonF> outlines = shapePath(type, a, b).toSubpathPolygons();
    if (outlines.isEmpty()) return {};
    QPolygonF corners = outlines.first();
    // A closed path repeats its first point at the end. A triangle given as four points is cut to
    // three, which is also how shapeOfOutline counts corners when it reads a polygon back.
    if (corners.size() > 1 && corners.first() == corners.last()) corners.removeLast();
    return corners;
}

// The font matters to text boxes only. A stroke that has nothing to show gives no mark, and
// annotationMarks skips it.
std::optional<AnnotationMark> markOf(const Stroke& stroke, const QFont& font) {
    if (!stroke.tool || stroke.points.isEmpty()) return std::nullopt;
    AnnotationMark mark;
    mark.space = AnnotationMark::Space::page;
    mark.pageNumber = stroke.pageNumber;
    mark.color = stroke.paint.color;
    mark.width = stroke.paint.strokeWidth;
    switch (stroke.tool->type()) {
    case ToolType::pen:
    case ToolType::marker:
        // A single point draws nothing in the reader either.
        if (stroke.points.size() < 2) return std::nullopt;
        // Pen and marker strokes both go out as ink, and the mark does not say which tool drew
        // them. On import the colour's alpha alone tells them apart.
        mark.kind = Kind::ink;
        mark.points = stroke.points;
        return mark;
    case ToolType::shape: {
        const auto* shape = dynamic_cast<const Shape*>(stroke.tool.get());
        if (!shape || stroke.points.size() < 2) return std::nullopt;
        const QPointF a = stroke.points.first();
        const QPointF b = stroke.points.last();
        // A turned shape goes out as it is seen: its ends or corners turned with it.
        const QTransform turn = strokeTurn(stroke);
        const bool turned = !turn.isIdentity();
        // Lines and arrows return with these turned ends, before the fill is looked at. The closed
        // shapes below replace the points with their own.
        mark.points = {turn.map(a), turn.map(b)};
        switch (shape->shapeType) {
        case ShapeType::line: mark.kind = Kind::line; return mark;
        case ShapeType::arrow: mark.kind = Kind::arrow; return mark;
        case ShapeType::rectangle:
        case ShapeType::circle:
            if (!turned) {
                mark.points = {a, b};
                mark.kind = shape->shapeType == ShapeType::rectangle ? Kind::square : Kind::circle;
                break;
            }
            // A square or circle annotation cannot be turned: the outline as a polygon.
            mark.kind = Kind::polygon;
            // The outline is built from the unturned ends and then turned. Starting from
            // mark.points would turn it twice.
            mark.points = turn.map(polygonOf(shape->shapeType, a, b));
            break;
        case ShapeType::triangle:
        case ShapeType::star:
            mark.kind = Kind::polygon;
            mark.points = turn.map(polygonOf(shape->shapeType, a, b));
            break;
        }
        // Reached by the closed shapes only, since line and arrow have already returned.
        if (shape->fillPaint) mark.fill = shape->fillPaint->color;
        return mark;
    }
    case ToolType::text: {
        const auto* text = dynamic_cast<const TextTool*>(stroke.tool.get());
        if (!text || text->text.isEmpty()) return std::nullopt;
        mark.kind = Kind::freeText;
        // A text box is placed by its first point alone, and its extent comes from measuring the
        // text. Its colour is the tool's, which replaces the stroke paint's colour set above.
        mark.points = {stroke.points.first()};
        mark.text = text->text;
        mark.fontSize = text->fontSize;
        mark.color = text->color;
        mark.textSize = textExtent(*text, font);
        return mark;
    }
    case ToolType::eraser:
    case ToolType::lasso:
    case ToolType::image: return std::nullopt;  // no tool leaves these on a page
    }
    return std::nullopt;
}

}  // namespace

// Markers come before strokes in the list. Records that give no mark are dropped without a word,
// so the list can be shorter than the archive's record count.
QList<AnnotationMark> annotationMarks(const Archive& archive, const QFont& font) {
    QList<AnnotationMark> marks;
    for (const auto& [page, list] : archive.markers.entries())
        for (const MarkerPtr& marker : list)
            if (marker)
                if (auto mark = markOf(*marker)) marks.append(std::move(*mark));
    for (const auto& [page, list] : archive.strokes.entries())
        for (const StrokePtr& stroke : list)
            if (stroke)
                if (auto mark = markOf(*stroke, font)) marks.append(std::move(*mark));
    return marks;
}

// Once imported, the PDF's annotations are also records in the archive. Keeping the file's own as
// well would put each of those into the copy twice.
pdf::SourceAnnotations existingAnnotations(const Archive& archive) {
    return archive.pdfAnnotations == Archive::PdfAnnotations::imported ? pdf::SourceAnnotations::replaceReadable
                                                                       : pdf::SourceAnnotations::keep;
}

QString proposedExportPath(const Book& book) {
    // A book without a name takes its file's base name. One ".pdf" ending is cut in any letter
    // case, so that the extension added below does not double it.
    QString name = book.name.isEmpty() ? QFileInfo(book.path).completeBaseName() : book.name;
    if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) name.chop(4);
    // A slash in the name would be read as a folder by filePath. A book called "1/2.pdf" is
    // proposed as "1_2（注释）.pdf".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    //: Added to a book's file name to name its copy with the annotations.
    const QString suffix = QCoreApplication::translate("pagora::AnnotatedExport", "（注释）");
    return QFileInfo(book.path).absoluteDir().filePath(name + suffix + QStringLiteral(".pdf"));
}

// Progress is queued to the thread of `context`, so that thread must run an event loop for the
// calls to arrive. A null `context` or an empty `progress` means no reports, while the copy is
// still written.
QCoro::Task<pdf::AnnotatedCopyResult> exportAnnotatedCopy(QString source, QString target, QList<AnnotationMark> marks,
                                                          QByteArray password, QObject* context,
                                                          std::function<void(int, int)> progress,
                                                          pdf::SourceAnnotations existing) {
    QPointer<QObject> receiver(context);
    auto report = [receiver, progress](int done, int total) {
        if (!progress || !receiver) return;
        QMetaObject::invokeMethod(receiver.data(), [receiver, progress, done, total] {
            if (receiver) progress(done, total);
        }, Qt::QueuedConnection);
    };
    // The paths, marks and password are moved into the worker's closure, so the coroutine must not
    // use them after this statement.
    QFuture<pdf::AnnotatedCopyResult> writing = QtConcurrent::run(
        [source = std::move(source), target = std::move(target), marks = std::move(marks), password = std::move(password),
         report, existing] { return pdf::writeAnnotatedCopy(source, target, marks, password, report, existing); });
    co_return co_await writing;
}

// On failure `archive` stays null and `error` is set; on success `archive` is set. Callers
// therefore test `archive` to tell the two apart.
NotesOfFile readNotesOfFile(const QString& source, bool whatCanBeRead) {
    NotesOfFile read;
    const pdf::OpenError problem = pdf::PdfDocument::checkFile(source);
    if (problem != pdf::OpenError::none) {
        read.error = pdf::openErrorMessage(problem);
        return read;
    }
    QString digest;
    try {
        // The whole file is read for the hash. A read that fails ends in the same message as a
        // file that cannot be opened.
        digest = FileUtils::fileHashBlocking(source);
    } catch (const FileError&) {
        read.error = pdf::openErrorMessage(pdf::OpenError::unreadable);
        return read;
    }
    read.book = std::make_shared<Book>(digest, QFileInfo(source).completeBaseName(), source, QString());
    const ArchiveRepository::LoadResult notes = ArchiveRepository::readNotes(ArchiveRepository().notesPath(*read.book));
    // Import leaves `whatCanBeRead` false because it saves the archive back, and saving a partly
    // read one would lose the skipped records. The exports only read the notes, so they accept
    // what is there.
    if (notes.damaged() && !whatCanBeRead) {
        read.error = QCoreApplication::translate("pagora::AnnotatedExport", "无法读取笔记文件（%1）")
                         .arg(notes.error.isEmpty() ? notes.skipped.join(QStringLiteral("; ")) : notes.error);
        return read;
    }
    read.archive = notes.archive ? notes.archive : Archive::empty();
    read.notice = ArchiveRepository::omissionNotice(notes);
    // An omission notice takes precedence: damaged notes with no readable record must not be
    // reported as a book without annotations.
    if (read.notice.isEmpty() && read.archive->recordCount() == 0)
        read.notice = QCoreApplication::translate("pagora::AnnotatedExport", "这本书没有注释。");
    return read;
}

pdf::AnnotatedCopyResult exportFromNotes(const QString& source, const QString& target, const QFont& font,
                                         QString* notice) {
    const NotesOfFile notes = readNotesOfFile(source, true);
    // Handed over before the error check, so the caller's string is overwritten on failure too,
    // with an empty notice.
    if (notice) *notice = notes.notice;
    if (!notes.archive) {
        pdf::AnnotatedCopyResult result;
        result.error = notes.error;
        return result;
    }
    // No password and no progress callback are passed on this path.
    return pdf::writeAnnotatedCopy(source, target, annotationMarks(*notes.archive, font), {}, {},
                                   existingAnnotations(*notes.archive));
}

}  // namespace pagora
