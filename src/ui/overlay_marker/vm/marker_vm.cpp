/*
 * Holds a book's bookmarks, markers and strokes while it is open, together with the undo history,
 * the colours and widths for new marks, and the report of what was wrong with the notes file.
 * Notes arrive through loadArchive(). An edit changes the archive, records an undo step unless it
 * concerns a bookmark, and ends in archiveChanged(), which marks the notes unsaved, starts the
 * save delay and emits changed(). saveNow() writes without the delay and also runs on dispose(),
 * at program end and on destruction. After dispose() no signal is emitted.
 */
#include "ui/overlay_marker/vm/marker_vm.h"

#include "platform/preferences/app_settings.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "utils/when_ready.h"

#include "utils/console.h"
#include "utils/logger.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace pagora {

// The alpha is forced to full: #80FF0000 gives 0xFFFF0000. A setting that is no colour gives
// nothing, and the constructor then leaves the default colours alone.
std::optional<quint32> chosenAnnotationColor() {
    const QColor colour = QColor::fromString(AppSettings::instance().annotationColor());
    if (!colour.isValid()) return std::nullopt;
    return colour.rgba() | 0xFF000000u;
}

MarkerViewModel::MarkerViewModel(std::unique_ptr<ArchiveRepository> repository, QObject* parent)
    : QObject(parent), _repository(std::move(repository)) {
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(saveDelayMs);
    connect(&_saveTimer, &QTimer::timeout, this, &MarkerViewModel::saveNow);
    if (const std::optional<quint32> colour = chosenAnnotationColor()) {
        _highlightSettings.color = *colour;
        _underlineSettings.color = *colour;
        _strikethroughSettings.color = *colour;
    }
    // Tabs still open when the program ends keep their annotations too.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MarkerViewModel::saveNow);
}

MarkerViewModel::~MarkerViewModel() { saveNow(); }

// The book is taken by value so that the coroutine keeps it alive while it waits; the repository
// is given a reference to it.
QCoro::Task<> MarkerViewModel::loadArchive(BookPtr book) {
    _book = book;
    QPointer<MarkerViewModel> self(this);
    ArchiveRepository::LoadedNotes loaded = co_await _repository->loadNotes(*book);
    // The view model may be destroyed during the wait, so no member is touched before this test.
    if (!self) co_return;
    // Nothing is written back here, damaged or not: the file changes only with the reader's edits
    // and choices.
    takeNotes(std::move(loaded));
    if (!_disposed) emit notesLoaded();
}

// _damage keeps the report for the notices and for keepRecovered(). Nothing is marked unsaved,
// since these notes have just come from the repository.
void MarkerViewModel::takeNotes(ArchiveRepository::LoadedNotes loaded) {
    _archive = std::move(loaded.archive);
    _damage = std::move(loaded);
    if (_damage.troubled() && !_disposed) emit damageFound();
    notify();
}

// Accepts the notes as they are now: the copy's file name, without its folder, is stored in them
// as settled, the report is cleared and the notes are written without waiting for the timer.
void MarkerViewModel::keepRecovered() {
    if (!_archive || !_damage.troubled()) return;
    const QString copy = _damage.damaged() ? _damage.keptAsidePath : _damage.earlierCopyPath;
    if (!copy.isEmpty()) _archive->settledCopy = QFileInfo(copy).fileName();
    _damage = {};
    _unsaved = true;
    saveNow();
    notify();
}

QCoro::Task<> MarkerViewModel::takeBackKeptCopy() {
    const QString copy = _damage.damaged() ? _damage.keptAsidePath : _damage.earlierCopyPath;
    if (!_book || copy.isEmpty()) co_return;
    saveNow();  // an edit made meanwhile lands first, and is kept aside with the file it is in
    QPointer<MarkerViewModel> self(this);
    ArchiveRepository::LoadedNotes loaded = co_await _repository->takeBackCopy(*_book, copy);
    if (!self) co_return;
    _history = Action();  // its steps name records of the notes replaced
    // followImport() would otherwise look for records that are not in the new notes and set the
    // decision back to undecided.
    _importedMarker = nullptr;
    _importedStroke = nullptr;
    // A save timer still running must find nothing to write: the notes now held come from the copy
    // just taken back.
    _unsaved = false;
    takeNotes(std::move(loaded));
}

// Takes the imported records in as one step, so a single undo removes them together. The group's
// page is 0 because its steps may lie on different pages and each carries its own. With both lists
// empty no step is recorded, but the decision is still stored as imported.
void MarkerViewModel::adoptImported(const QList<MarkerPtr>& markers, const QList<StrokePtr>& strokes) {
    if (!_archive) return;
    DrawAction group{DrawActionType::group, 0};
    for (const MarkerPtr& marker : markers) {
        _archive->markers.append(marker->pageNumber, marker);
        group.steps.push_back({DrawActionType::addMarker, marker->pageNumber, nullptr, marker});
    }
    for (const StrokePtr& stroke : strokes) {
        _archive->strokes.append(stroke->pageNumber, stroke);
        group.steps.push_back({DrawActionType::addStroke, stroke->pageNumber, stroke, nullptr});
    }
    // One record stands for the whole import: the first marker, or the first stroke when there are
    // no markers. followImport() looks for it.
    _importedMarker = markers.value(0);
    _importedStroke = markers.isEmpty() ? strokes.value(0) : nullptr;
    if (!group.steps.empty()) _history.record(std::move(group));
    _archive->pdfAnnotations = Archive::PdfAnnotations::imported;
    archiveChanged();
}

// Keeps the decision in line with the history: undoing the import takes the record away and makes
// the decision undecided again, redoing it brings both back.
void MarkerViewModel::followImport() {
    if (!_archive || (!_importedMarker && !_importedStroke)) return;
    const bool there = _importedMarker ? _archive->markers.value(_importedMarker->pageNumber).contains(_importedMarker)
                                       : _archive->strokes.value(_importedStroke->pageNumber).contains(_importedStroke);
    _archive->pdfAnnotations = there ? Archive::PdfAnnotations::imported : Archive::PdfAnnotations::undecided;
}

// Only an open decision can be declined; an import already made stays recorded as such.
void MarkerViewModel::declinePdfAnnotations() {
    if (!_archive || _archive->pdfAnnotations != Archive::PdfAnnotations::undecided) return;
    _archive->pdfAnnotations = Archive::PdfAnnotations::declined;
    archiveChanged();
}

QString MarkerViewModel::damageNotice() const {
    if (!_book || !_damage.troubled()) return {};
    if (!_damage.damaged())
        return tr("较早的笔记副本中有 %1 条记录，比现在的笔记（%2 条）多，保存在：%3")
            .arg(_damage.earlierCopyRecords)
            .arg(_archive ? _archive->recordCount() : 0)
            .arg(_damage.earlierCopyPath);
    const QString where = _damage.keptAsidePath.isEmpty() ? tr("原文件保留在：%1").arg(_repository->notesPath(*_book))
                                                          : tr("原文件已另存为：%1").arg(_damage.keptAsidePath);
    // The two-argument arg() fills both places in one pass, so a %1 or %2 inside a path or summary
    // is left as it is.
    return tr("%1%2", "two sentences of a notice, one after the other").arg(ArchiveRepository::damageSummary(_damage), where);
}

QString MarkerViewModel::omissionNotice() const {
    if (!_archive || !_damage.troubled()) return {};
    ArchiveRepository::LoadedNotes shown = _damage;
    shown.archive = _archive;  // what an export takes: the notes as they are now
    return ArchiveRepository::omissionNotice(shown);
}

void MarkerViewModel::notify() {
    if (!_disposed) emit changed();
}

void MarkerViewModel::archiveChanged() {
    _unsaved = true;
    _saveTimer.start();  // restarted by every change: one save after a burst of them
    notify();
}

// Pages count from 1. An empty name is accepted here, though not by renameBookmark(). Bookmark
// edits are saved but record no undo step.
void MarkerViewModel::addBookmark(int page, const QString& name) {
    if (!_archive || page < 1) return;
    _archive->bookmarks.append({page, name.trimmed(), LocalDateTime::now()});
    archiveChanged();
}

void MarkerViewModel::renameBookmark(int index, const QString& name) {
    if (!_archive || index < 0 || index >= _archive->bookmarks.size() || name.trimmed().isEmpty()) return;
    if (_archive->bookmarks[index].name == name.trimmed()) return;
    _archive->bookmarks[index].name = name.trimmed();
    archiveChanged();
}

void MarkerViewModel::removeBookmark(int index) {
    if (!_archive || index < 0 || index >= _archive->bookmarks.size()) return;
    _archive->bookmarks.removeAt(index);
    archiveChanged();
}

// The target is the place after the move: with A B C D, moving 0 to 2 gives B C A D.
void MarkerViewModel::moveBookmark(int from, int to) {
    if (!_archive) return;
    const qsizetype count = _archive->bookmarks.size();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    _archive->bookmarks.move(from, to);
    archiveChanged();
}

void MarkerViewModel::addStrokes(int pageNumber, const QList<StrokePtr>& strokes) {
    if (!_archive || strokes.isEmpty()) return;
    DrawAction group{DrawActionType::group, pageNumber};
    for (const StrokePtr& stroke : strokes) {
        _archive->strokes.append(pageNumber, stroke);
        group.steps.push_back({DrawActionType::addStroke, pageNumber, stroke, nullptr});
    }
    _history.record(std::move(group));
    archiveChanged();
}

void MarkerViewModel::removeStrokes(int pageNumber, const QList<StrokePtr>& strokes) {
    if (!_archive) return;
    DrawAction group{DrawActionType::group, pageNumber};
    // Only strokes really found on the page become steps; otherwise undo would bring in strokes
    // that were not there.
    for (const StrokePtr& stroke : strokes)
        if (_archive->strokes.remove(pageNumber, stroke))
            group.steps.push_back({DrawActionType::removeStroke, pageNumber, stroke, nullptr});
    if (group.steps.empty()) return;
    _history.record(std::move(group));
    archiveChanged();
}

// Called when the strokes have already been changed: before holds their earlier states in the same
// order, and the new states are read from the strokes here. Lists of different length are refused,
// since states could not be matched to strokes.
void MarkerViewModel::strokesEdited(int pageNumber, const QList<StrokePtr>& strokes, const QList<StrokeState>& before) {
    if (!_archive || strokes.size() != before.size()) return;
    DrawAction group{DrawActionType::group, pageNumber};
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        if (!strokes[i]) continue;
        DrawAction edit{DrawActionType::editStroke, pageNumber, strokes[i], nullptr};
        edit.before = std::make_shared<const StrokeState>(before[i]);
        edit.after = std::make_shared<const StrokeState>(StrokeState::of(*strokes[i]));
        group.steps.push_back(std::move(edit));
    }
    if (group.steps.empty()) return;
    _history.record(std::move(group));
    if (!_disposed) emit strokesReshaped(pageNumber);
    archiveChanged();
}

// Unlike strokesEdited(), this applies the new state itself, so the marker must still be unchanged
// when it is passed in. A state with the same paint and comment records no step.
void MarkerViewModel::editMarker(const MarkerPtr& marker, const MarkerState& state) {
    if (!_archive || !marker) return;
    const MarkerState before = MarkerState::of(*marker);
    if (before.paint == state.paint && before.comment == state.comment) return;
    DrawAction edit{DrawActionType::editMarker, marker->pageNumber, nullptr, marker};
    edit.markerBefore = std::make_shared<const MarkerState>(before);
    edit.markerAfter = std::make_shared<const MarkerState>(state);
    state.applyTo(*marker);
    _history.record(std::move(edit));
    archiveChanged();
}

void MarkerViewModel::setComment(const MarkerPtr& marker, const QString& comment) {
    if (!marker) return;
    MarkerState state = MarkerState::of(*marker);
    state.comment = comment;
    editMarker(marker, state);
}

// Takes red, green and blue from rgb and keeps the marker's own alpha: 0x0000FF on 0x80FF0000
// gives 0x800000FF.
void MarkerViewModel::recolorMarker(const MarkerPtr& marker, quint32 rgb) {
    if (!marker) return;
    MarkerState state = MarkerState::of(*marker);
    state.paint.color = (rgb & 0x00FFFFFFu) | (marker->paint.color & 0xFF000000u);
    editMarker(marker, state);
}

void MarkerViewModel::recolorStroke(int pageNumber, const StrokePtr& stroke, quint32 rgb) {
    if (!_archive || !stroke) return;
    const StrokeState before = StrokeState::of(*stroke);
    // Each keeps its own opacity: a marker pen stays see-through.
    const auto with = [rgb](quint32 old) { return (rgb & 0x00FFFFFFu) | (old & 0xFF000000u); };
    // A text stroke has its colour in its tool. The tool is replaced by a recoloured copy, not
    // changed in place, so that anything still holding the old one keeps the old colour.
    if (auto* text = dynamic_cast<TextTool*>(stroke->tool.get())) {
        auto recoloured = std::make_shared<TextTool>(*text);
        recoloured->color = with(text->color);
        stroke->tool = recoloured;
    } else {
        stroke->paint.color = with(stroke->paint.color);
    }
    strokesEdited(pageNumber, {stroke}, {before});
}

// One undo puts the stroke back and takes the pieces away. With no pieces this is a plain removal;
// when the stroke is not on the page, nothing is added either.
void MarkerViewModel::replaceStroke(int pageNumber, const StrokePtr& stroke, const QList<StrokePtr>& pieces) {
    if (!_archive || !_archive->strokes.remove(pageNumber, stroke)) return;
    DrawAction group{DrawActionType::group, pageNumber};
    group.steps.push_back({DrawActionType::removeStroke, pageNumber, stroke, nullptr});
    for (const StrokePtr& piece : pieces) {
        _archive->strokes.append(pageNumber, piece);
        group.steps.push_back({DrawActionType::addStroke, pageNumber, piece, nullptr});
    }
    _history.record(std::move(group));
    archiveChanged();
}

// Depth is the size of the undo stack before the first step to be joined: with depth 3 and 6
// steps, steps 3 to 5 become one and the stack ends at 4. A single step is left alone. The notes
// do not change, so nothing is saved or announced.
void MarkerViewModel::joinStepsSince(qsizetype depth) {
    QList<DrawAction>& stack = _history.undoStack;
    if (depth < 0 || stack.size() - depth < 2) return;
    DrawAction group{DrawActionType::group, stack[depth].pageNumber};
    for (qsizetype i = depth; i < stack.size(); ++i) group.steps.push_back(std::move(stack[i]));
    stack.resize(depth);
    stack.append(std::move(group));
}

void MarkerViewModel::addMarker(MarkerPtr marker) {
    // Read first, because the marker is moved into the history below.
    const int page = marker->pageNumber;
    if (_archive) _archive->markers.append(page, marker);
    _history.record({DrawActionType::addMarker, page, nullptr, std::move(marker)});
    archiveChanged();
}

void MarkerViewModel::removeMarker(int pageNumber, const MarkerPtr& marker) {
    if (!_archive || !_archive->markers.remove(pageNumber, marker)) return;
    _history.record({DrawActionType::removeMarker, pageNumber, nullptr, marker});
    archiveChanged();
}

// The stroke is filed under pageNumber; its own page number is only logged.
void MarkerViewModel::addStroke(StrokePtr stroke, int pageNumber) {
    const QString prefix = QStringLiteral("MarkerViewModel - addStroke: ");
    consolePrint(prefix + QStringLiteral("开始添加笔画"));
    consolePrint(prefix + QStringLiteral("目标页码 = %1").arg(pageNumber));
    consolePrint(prefix + QStringLiteral("笔画页码 = %1").arg(stroke->pageNumber));
    consolePrint(prefix + QStringLiteral("笔画点数 = %1").arg(stroke->points.size()));
    if (_archive) {
        if (!_archive->strokes.contains(pageNumber))
            consolePrint(prefix + QStringLiteral("为页码 %1 创建新的笔画列表").arg(pageNumber));
        _archive->strokes.append(pageNumber, stroke);
        consolePrint(prefix + QStringLiteral("笔画添加成功"));
        consolePrint(prefix + QStringLiteral("当前页面笔画总数: %1").arg(_archive->strokes.value(pageNumber).size()));
    } else {
        consolePrint(prefix + QStringLiteral("添加笔画时出错: %1").arg(QStringLiteral("the notes are not loaded yet")));
        consolePrint(QStringLiteral("Stack trace: MarkerViewModel::addStroke"));
    }
    // The step is recorded whatever happened, so that undo stays in step with the user's actions.
    _history.record({DrawActionType::addStroke, pageNumber, std::move(stroke), nullptr});
    archiveChanged();
}

void MarkerViewModel::removeStroke(int pageNumber, const StrokePtr& stroke) {
    if (!_archive || !_archive->strokes.remove(pageNumber, stroke)) return;
    _history.record({DrawActionType::removeStroke, pageNumber, stroke, nullptr});
    archiveChanged();
}

// A selection over several pages gives a marker for each page entry, and each is an undo step of
// its own; joinStepsSince() can make them one.
void MarkerViewModel::applyMark(MarkerType type) {
    if (selectedTextRanges.isEmpty()) return;
    for (const PageTextRanges& entry : std::as_const(selectedTextRanges)) {
        StrokePaint paint;
        std::shared_ptr<MarkerTool> tool;
        switch (type) {
        case MarkerType::highlight:
            // A fixed opacity, whatever the colour's own alpha: the text stays readable.
            paint.color = (_highlightSettings.color & 0x00FFFFFFu) | (quint32(qRound(0.7 * 255)) << 24);
            paint.style = PaintingStyle::fill;
            tool = std::make_shared<HighlightMarkerTool>();
            break;
        case MarkerType::underline:
            paint.color = _underlineSettings.color;
            paint.style = PaintingStyle::stroke;
            paint.strokeWidth = _underlineSettings.width;
            tool = std::make_shared<UnderlineMarkerTool>(_underlineSettings.style);
            break;
        case MarkerType::strikethrough:
            paint.color = _strikethroughSettings.color;
            paint.style = PaintingStyle::fill;
            paint.strokeWidth = _strikethroughSettings.width;
            tool = std::make_shared<StrikethroughMarkerTool>();
            break;
        }
        addMarker(Marker::fromSelection(paint, std::move(tool), entry));
    }
    notify();
}

// Sets the colour for marks made from now on; those already made keep theirs. The casts give the
// conditional one common type to refer to.
void MarkerViewModel::setMarkupColor(MarkerType type, quint32 color) {
    Annotation& settings = type == MarkerType::highlight   ? static_cast<Annotation&>(_highlightSettings)
                           : type == MarkerType::underline ? static_cast<Annotation&>(_underlineSettings)
                                                           : static_cast<Annotation&>(_strikethroughSettings);
    if (settings.color == color) return;  // nothing changed: nobody to tell
    settings.color = color;
    notify();
}

// A highlight has no width here, so that type is ignored. No changed() is emitted, unlike for
// colour and underline style.
void MarkerViewModel::setMarkupWidth(MarkerType type, double width) {
    if (type == MarkerType::underline) _underlineSettings.width = width;
    else if (type == MarkerType::strikethrough) _strikethroughSettings.width = width;
}

double MarkerViewModel::getMarkupWidth(MarkerType type) const {
    switch (type) {
    case MarkerType::underline: return _underlineSettings.width;
    case MarkerType::strikethrough: return _strikethroughSettings.width;
    case MarkerType::highlight: break;
    }
    return 0;
}

void MarkerViewModel::setUnderlineStyle(UnderlineStyle style) {
    if (_underlineSettings.style == style) return;
    _underlineSettings.style = style;
    notify();
}

void MarkerViewModel::paintMarkers(QPainter& painter, const QRectF& pageRect, int pageNumber,
                                   const pdf::PageGeometry& geometry, const pdf::PageText* text) {
    if (!_archive) return;  // nothing is shown before the notes are read
    const QList<MarkerPtr> markers = _archive->markers.value(pageNumber);
    if (markers.isEmpty()) return;
    // The qualifier is needed because this member hides the free function of the same name. The
    // points are written into the markers the archive shares, so the next save includes them.
    if (pagora::paintMarkers(painter, pageRect, markers, geometry, text)) {
        // A marker got its points only now: they belong in the notes file.
        _unsaved = true;
        // archiveChanged() is not called, as its changed() signal would go out in the middle of
        // painting.
        _saveTimer.start();
    }
}

namespace {

// The pages whose strokes a step changes in place.
void reshapedPages(const DrawAction& step, QList<int>& pages) {
    // Steps inside groups are searched too, and a page is listed once however many of its strokes
    // change.
    if (step.type == DrawActionType::editStroke && !pages.contains(step.pageNumber)) pages << step.pageNumber;
    for (const DrawAction& inner : step.steps) reshapedPages(inner, pages);
}

}  // namespace

void MarkerViewModel::undo() { replay(false); }

void MarkerViewModel::redo() { replay(true); }

void MarkerViewModel::replay(bool forward) {
    const QList<DrawAction>& stack = forward ? _history.redoStack : _history.undoStack;
    if (!_archive || stack.isEmpty()) {
        notify();  // listeners hear of it even when there was nothing to undo or redo
        return;
    }
    QList<int> pages;
    // Collected before the replay, because afterwards this step may no longer be the last one on
    // the stack.
    reshapedPages(stack.last(), pages);
    if (forward) _history.redo(*_archive);
    else _history.undo(*_archive);
    followImport();
    for (const int page : pages)
        if (!_disposed) emit strokesReshaped(page);
    archiveChanged();
}

void MarkerViewModel::saveNow() {
    _saveTimer.stop();
    if (!_unsaved || !_archive || !_book) return;
    // Cleared before the write starts, so that an edit made during it sets the flag again. A
    // successful write then leaves the flag alone, and that edit is still saved.
    _unsaved = false;
    // A failed write is not forgotten: the change stays unsaved, for the next change or the close.
    whenReady(_repository->saveArchive(*_book, *_archive), this, [this](bool written) {
        if (written) return;
        logger().e(QStringLiteral("MarkerViewModel: the notes could not be saved; trying again at the next change"));
        _unsaved = true;
    });
}

// Afterwards edits still reach the archive and the save timer, but listeners hear nothing more.
void MarkerViewModel::dispose() {
    logger().i(QStringLiteral("MarkerViewModel dispose"));
    saveNow();
    _disposed = true;
}

}  // namespace pagora

#include "moc_marker_vm.cpp"
