#pragma once

#include "data/repositories/archive/archive_repository.h"
#include "domain/models/action/action.h"
#include "domain/models/annotation/annotation.h"
#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <optional>

namespace pagora {

// The start colour of the pen, the shapes and the markups in a new tab, as the user set it (opaque
// ARGB); none: each tool starts with its own.
std::optional<quint32> chosenAnnotationColor();

// The open book's annotations: the only way records are added or removed, so that every change
// is recorded for undo and every view is told. Changes are saved to the notes file about a
// second after the last one, when the view model is disposed of, and when the program ends.
class MarkerViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int saveDelayMs = 1000;

    explicit MarkerViewModel(std::unique_ptr<ArchiveRepository> repository, QObject* parent = nullptr);
    ~MarkerViewModel() override;

    // Null until loadArchive has finished: until then the book shows no annotations.
    const ArchivePtr& archive() const { return _archive; }
    const Action& history() const { return _history; }
    ArchiveRepository& repository() { return *_repository; }

    QCoro::Task<> loadArchive(BookPtr book);
    // The notes file could not be read whole (what could be read is shown, the file as it was is
    // kept aside), or a copy kept from an earlier damage holds more than the file; until the
    // reader chooses (keepRecovered or takeBackKeptCopy), the file is never written but for an
    // edit, and an exported copy lacks what was not read.
    bool notesDamaged() const { return _damage.troubled(); }
    // The trouble is a copy from an earlier damage (the file itself is sound).
    bool earlierCopyOffered() const { return !_damage.damaged() && !_damage.earlierCopyPath.isEmpty(); }
    // For the user: how many records were read, what was lost, and where the file as it was is kept.
    QString damageNotice() const;
    // For an export: what it leaves out; empty when nothing.
    QString omissionNotice() const;
    // The reader keeps the notes shown: written now as the notes file, the copy kept aside stays,
    // and the question is not asked again.
    void keepRecovered();
    // The reader takes back the copy kept aside (repaired by hand, say, or one with more records):
    // it becomes the notes file again (the file it replaces kept aside too) and is read as at
    // opening; the undo history goes.
    QCoro::Task<> takeBackKeptCopy();

    void addMarker(MarkerPtr marker);
    void removeMarker(int pageNumber, const MarkerPtr& marker);
    void addStroke(StrokePtr stroke, int pageNumber);
    void removeStroke(int pageNumber, const StrokePtr& stroke);
    // Each of these is one undo step, however many strokes it touches.
    void addStrokes(int pageNumber, const QList<StrokePtr>& strokes);
    void removeStrokes(int pageNumber, const QList<StrokePtr>& strokes);
    // Strokes of the page were changed in place (moved, resized, turned, restyled); `before` holds
    // each one's state from before, in the same order.
    void strokesEdited(int pageNumber, const QList<StrokePtr>& strokes, const QList<StrokeState>& before);
    // The marker's colour or comment changes, as one undo step; nothing happens when neither does.
    void editMarker(const MarkerPtr& marker, const MarkerState& state);
    // The same for the comment alone, and for the colour alone (its opacity kept).
    void setComment(const MarkerPtr& marker, const QString& comment);
    void recolorMarker(const MarkerPtr& marker, quint32 rgb);
    // A stroke, shape or text box takes a new colour (its opacity kept), as one undo step.
    void recolorStroke(int pageNumber, const StrokePtr& stroke, quint32 rgb);
    // A stroke gives way to pieces of it (a part of it erased).
    void replaceStroke(int pageNumber, const StrokePtr& stroke, const QList<StrokePtr>& pieces);
    // The steps recorded since the undo history was `depth` steps deep become one step (all that
    // one drag of a tool did).
    void joinStepsSince(qsizetype depth);

    // The text selected in the view, page by page; set by the view without notifying.
    QList<PageTextRanges> selectedTextRanges;

    // Markup settings, for markups made from now on; every opened book starts with the defaults.
    const TextHighlighter& highlightSettings() const { return _highlightSettings; }
    const Underline& underlineSettings() const { return _underlineSettings; }
    const Strikethrough& strikethroughSettings() const { return _strikethroughSettings; }

    // One marker, and one undo step, per page of the selection; the selection stays.
    void applyMark(MarkerType type);
    void setMarkupColor(MarkerType type, quint32 color);
    // The underline's or the strikethrough's width (a highlight has none). Tells nobody: the
    // toolbar refreshes its own menu.
    void setMarkupWidth(MarkerType type, double width);
    double getMarkupWidth(MarkerType type) const;
    void setUnderlineStyle(UnderlineStyle style);

    // The view's per-page paint callback: the page's markers over the page shown at `pageRect`.
    // `text` is the page's text when the view has read it (markers over a selection follow it).
    void paintMarkers(QPainter& painter, const QRectF& pageRect, int pageNumber, const pdf::PageGeometry& geometry,
                      const pdf::PageText* text);

    // Tells the listeners again, though nothing changed here (after a menu has closed, say).
    void notifyListeners() { notify(); }

    bool canUndo() const { return !_history.undoStack.isEmpty(); }
    bool canRedo() const { return !_history.redoStack.isEmpty(); }
    void undo();
    void redo();

    // The book's bookmarks, in the reader's order (none until the notes are read). Changes are
    // saved with the notes; they are not undone with Ctrl+Z.
    QList<Bookmark> bookmarks() const { return _archive ? _archive->bookmarks : QList<Bookmark>{}; }
    void addBookmark(int page, const QString& name);
    void renameBookmark(int index, const QString& name);
    void removeBookmark(int index);
    // Moves the bookmark at `from` to `to` (both in the list before the move).
    void moveBookmark(int from, int to);

    // What became of the annotations the PDF itself carries (undecided until the notes are read).
    Archive::PdfAnnotations pdfAnnotations() const {
        return _archive ? _archive->pdfAnnotations : Archive::PdfAnnotations::undecided;
    }
    // Records made of the PDF's own annotations join the notes, and the PDF's are taken as
    // brought in (the pages stop drawing them). One undo step: undone, the records go and the
    // PDF's annotations are undecided again (the pages draw them); redone, both come back.
    void adoptImported(const QList<MarkerPtr>& markers, const QList<StrokePtr>& strokes);
    // The reader does not want the PDF's annotations brought in; it is not asked again.
    void declinePdfAnnotations();

    // Saves at once if anything changed since the last save; a failed save leaves the change
    // unsaved, to be tried again at the next change or the close.
    void saveNow();
    bool hasUnsavedChanges() const { return _unsaved; }
    // The book's tab is closing: save what is left and tell nobody anything any more.
    void dispose();

signals:
    void changed();
    // The notes were read, but not whole, or an earlier copy holds more (see notesDamaged); also
    // after a copy was taken back.
    void damageFound();
    // The notes were read (whole or not): archive() is there from now on.
    void notesLoaded();
    // Strokes of the page changed in place (an edit, or its undoing): pictures of them are stale.
    void strokesReshaped(int pageNumber);

private:
    void notify();
    void archiveChanged();
    void takeNotes(ArchiveRepository::LoadedNotes loaded);
    // Undoes (or, `forward`, redoes) the last step.
    void replay(bool forward);
    // After an undo or a redo: the PDF's annotations are brought in while the records of their
    // import are in the notes.
    void followImport();

    std::unique_ptr<ArchiveRepository> _repository;
    ArchivePtr _archive;
    ArchiveRepository::LoadedNotes _damage;  // without its archive
    BookPtr _book;
    Action _history;
    // One record of the last import (in the undo history), to tell whether it is undone.
    MarkerPtr _importedMarker;
    StrokePtr _importedStroke;
    TextHighlighter _highlightSettings;
    Underline _underlineSettings;
    Strikethrough _strikethroughSettings;
    QTimer _saveTimer;
    bool _unsaved = false;
    bool _disposed = false;
};

}  // namespace pagora
