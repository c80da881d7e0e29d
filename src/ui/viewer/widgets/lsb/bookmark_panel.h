#pragma once

#include "domain/models/archive/archive.h"
#include "platform/pdf/pdf_types.h"

#include <QPointer>
#include <QWidget>

class QListWidget;
class QToolButton;

namespace pagora {

class MarkerViewModel;
class OutlineViewModel;
class ReaderViewModel;

// The book's bookmarks, the left panel with code 2: one is added for the page in view (the button
// or Ctrl+D), a click goes to it, its menu renames or deletes it, and dragging reorders them.
class BookmarkPanel : public QWidget {
    Q_OBJECT
public:
    BookmarkPanel(MarkerViewModel* markers, OutlineViewModel* outline, ReaderViewModel* reader, QWidget* parent = nullptr);

    QListWidget* list() const { return _list; }
    QToolButton* addButton() const { return _add; }

    // The name a bookmark on `page` is given: the title of the outline entry that begins on the
    // page, else the entry whose section holds it with the page ("引言 · 第 12 页"), else "第 12 页".
    static QString proposedName(const QList<pdf::OutlineNode>& outline, int page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the bookmarks again when they changed.
    void follow();
    void showMenu(const QPoint& at);

    QPointer<MarkerViewModel> _markers;
    QPointer<OutlineViewModel> _outline;
    QPointer<ReaderViewModel> _reader;
    QListWidget* _list;
    QToolButton* _add;
    QList<Bookmark> _shown;
    bool _filling = false;
};

// Adds a bookmark for the page in view, named as the panel names it; false when there is no page
// yet or the notes are not read.
bool addBookmarkHere(MarkerViewModel& markers, const OutlineViewModel& outline, const ReaderViewModel& reader);

}  // namespace pagora
