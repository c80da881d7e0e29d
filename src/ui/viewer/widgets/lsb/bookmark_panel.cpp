/*
 * Shows an archive's bookmarks in an editable list, where they can be opened, renamed, reordered
 * and removed. The marker view model owns the bookmarks: edits made in the list go to it as row
 * numbers, and its changed signal leads back to follow(), which refills the rows. A row's number
 * is therefore also the bookmark's index, and the two orders must stay the same. While follow()
 * fills the list, _filling keeps the list's own signals from being taken for the user's edits. New
 * bookmarks get a name worked out from the outline and the current page.
 */
#include "ui/viewer/widgets/lsb/bookmark_panel.h"

#include "theme/app_theme.h"
#include "ui/common/glyph_button.h"
#include "ui/common/look.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/viewer/vm/outline.h"
#include "ui/viewer/vm/reader_vm.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace pagora {

namespace {

// The text is looked up through BookmarkPanel::tr because a free function has no translation
// context of its own.
QString pageName(int page) { return BookmarkPanel::tr("第 %1 页").arg(page); }

// The list, telling whether a name is being edited in it.
class BookmarkList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // state() is protected in QAbstractItemView, so it takes a subclass to ask for it from
    // outside.
    bool isRenaming() const { return state() == QAbstractItemView::EditingState; }
};

}  // namespace

// An entry that starts on the page itself gives its title alone. Otherwise the nearest entry
// before the page is joined with the page's name, and with no such entry, or one with a blank
// title, the page's name stands alone.
QString BookmarkPanel::proposedName(const QList<pdf::OutlineNode>& outline, int page) {
    // The entries in reading order, without recursion (an outline may be deep).
    const pdf::OutlineNode* section = nullptr;
    // The stack gives back the last entry pushed, so siblings go on in reverse to come off in
    // order. With A (child A1) and B, B and A are pushed; A comes off, A1 goes on top, and the
    // visit runs A, A1, B.
    std::vector<const pdf::OutlineNode*> stack;
    for (auto it = outline.crbegin(); it != outline.crend(); ++it) stack.push_back(&*it);
    while (!stack.empty()) {
        const pdf::OutlineNode* node = stack.back();
        stack.pop_back();
        // The first match in reading order wins, so of a chapter and its first section on one page
        // the chapter gives the name.
        if (node->dest && node->dest->pageNumber == page) return node->title.simplified();
        // With >= a later entry on the same page replaces an earlier one. For page 12 and entries
        // on pages 3, 10 and 10, the second entry on page 10 is kept. Entries without a
        // destination are passed over here, but their children are still visited, and section
        // always has a destination to compare with.
        if (node->dest && node->dest->pageNumber < page && (!section || node->dest->pageNumber >= section->dest->pageNumber))
            section = node;
        for (auto it = node->children.crbegin(); it != node->children.crend(); ++it) stack.push_back(&*it);
    }
    if (section && !section->title.trimmed().isEmpty())
        return QStringLiteral("%1 · %2").arg(section->title.simplified(), pageName(page));
    return pageName(page);
}

// Returns false, adding nothing, when the viewer has no current page or no archive is there.
bool addBookmarkHere(MarkerViewModel& markers, const OutlineViewModel& outline, const ReaderViewModel& reader) {
    const std::optional<int> page = reader.viewerController.pageNumber();
    if (!page || !markers.archive()) return false;
    markers.addBookmark(*page, BookmarkPanel::proposedName(outline.outline(), *page));
    return true;
}

BookmarkPanel::BookmarkPanel(MarkerViewModel* markers, OutlineViewModel* outline, ReaderViewModel* reader, QWidget* parent)
    : QWidget(parent), _markers(markers), _outline(outline), _reader(reader), _list(new BookmarkList(this)),
      _add(glyphButton(QStringLiteral("addBookmark"), QStringLiteral("bookmark_add"), QString(), this)) {
    setObjectName(QStringLiteral("bookmarkPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(4, 0, 0, 0);
    auto* title = new QLabel(this);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(_add);
    column->addLayout(header);
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("noBookmarks"));
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(empty);
    column->addWidget(_list, 1);

    _list->setFrameShape(QFrame::NoFrame);
    _list->setDragDropMode(QAbstractItemView::InternalMove);
    _list->setDefaultDropAction(Qt::MoveAction);
    // A click already goes to the page, so clicks are left out of the triggers that open the name
    // editor.
    _list->setEditTriggers(QAbstractItemView::EditKeyPressed);  // F2; the menu's 重命名 too
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    _list->setWordWrap(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->installEventFilter(this);

    connect(_add, &QToolButton::clicked, this, [this] {
        if (_markers && _outline && _reader) addBookmarkHere(*_markers, *_outline, *_reader);
    });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (_reader) _reader->viewerController.goToPage(item->data(Qt::UserRole).toInt(), Travel::jump);
    });
    connect(_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Filling the rows raises this signal too; without the check each refill would be written
        // back as renames.
        if (_filling || !_markers) return;
        const int index = _list->row(item);
        if (item->text().trimmed().isEmpty()) {
            follow();  // an empty name is not a name: the old one comes back
            return;
        }
        _markers->renameBookmark(index, item->text());
    });
    connect(_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (_filling || !_markers) return;
                // Qt gives the destination as the row to insert before, counted while the moved
                // row is still in its old place. Moving row 1 to the end of four rows reports 4,
                // and the bookmark's new index is 3; moving row 3 up to row 1 reports 1, which is
                // right as it is.
                _markers->moveBookmark(start, row > start ? row - 1 : row);
            });
    connect(_list, &QListWidget::customContextMenuRequested, this, &BookmarkPanel::showMenu);
    if (markers) connect(markers, &MarkerViewModel::changed, this, &BookmarkPanel::follow);

    followLook(this, [this, title, empty] {
        title->setText(tr("书签"));
        title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(themeColor("onSurface").name()));
        empty->setText(tr("还没有书签。按 Ctrl+D 或上面的按钮为当前页添加书签。"));
        empty->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(themeColor("onSurfaceVariant").name()));
        _add->setToolTip(tr("为当前页添加书签 (Ctrl+D)"));
        _list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; font-size: 14px; }"
                                            "QListWidget::item { padding: 6px 4px; }")
                                 .arg(themeColor("onSurface").name()));
        // follow() leaves the rows alone when the bookmarks equal _shown, so _shown is emptied to
        // have them built again.
        _shown.clear();  // the page numbers' words follow the language
        follow();
    });
}

// Runs on every change the view model reports. Rows are rebuilt only if the bookmarks differ from
// those last shown, since clearing the list also drops its current row and any open editor.
// Without a view model the list is treated as empty.
void BookmarkPanel::follow() {
    const QList<Bookmark> bookmarks = _markers ? _markers->bookmarks() : QList<Bookmark>{};
    if (auto* empty = findChild<QLabel*>(QStringLiteral("noBookmarks"))) empty->setVisible(bookmarks.isEmpty());
    if (bookmarks == _shown && _list->count() == bookmarks.size()) return;
    _shown = bookmarks;
    // Each item joins the list as it is constructed, so the setters below already raise
    // itemChanged.
    _filling = true;
    _list->clear();
    for (const Bookmark& bookmark : bookmarks) {
        auto* item = new QListWidgetItem(bookmark.name.isEmpty() ? pageName(bookmark.page) : bookmark.name, _list);
        // The page is kept apart from the text, so a renamed bookmark still leads to the same
        // page.
        item->setData(Qt::UserRole, bookmark.page);
        item->setToolTip(pageName(bookmark.page));
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    }
    _filling = false;
}

void BookmarkPanel::showMenu(const QPoint& at) {
    QListWidgetItem* item = _list->itemAt(at);
    if (!item || !_markers) return;
    QMenu menu(this);
    QAction* go = menu.addAction(tr("转到"));
    QAction* rename = menu.addAction(tr("重命名"));
    QAction* remove = menu.addAction(tr("删除"));
    // The position is in the viewport's coordinates, so the viewport maps it. A menu closed
    // without a choice gives null, which matches none of the actions.
    const QAction* chosen = menu.exec(_list->viewport()->mapToGlobal(at));
    // Raising the list's own signal sends the menu, the Enter key and a mouse click through the
    // same handler.
    if (chosen == go) emit _list->itemClicked(item);
    else if (chosen == rename) _list->editItem(item);
    else if (chosen == remove) _markers->removeBookmark(_list->row(item));
}

bool BookmarkPanel::eventFilter(QObject* watched, QEvent* event) {
    // Delete removes the chosen bookmark, Enter goes to it. While a name is edited the keys are
    // the editor's: the Enter that keeps the name comes on here too, and goes nowhere.
    const bool renaming = static_cast<BookmarkList*>(_list)->isRenaming();
    // Returning true below keeps the list from handling the key as well; other keys, and Delete or
    // Enter with no current item, pass on to it.
    if (watched == _list && event->type() == QEvent::KeyPress && !renaming) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QListWidgetItem* item = _list->currentItem();
        if (item && key->key() == Qt::Key_Delete && _markers) {
            _markers->removeBookmark(_list->row(item));
            return true;
        }
        if (item && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            emit _list->itemClicked(item);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pagora

#include "moc_bookmark_panel.cpp"
