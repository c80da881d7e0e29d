/*
 * Fills the left side bar with the panel that the side view model names, and draws the book's
 * outline as a list of rows. LeftExpandedSideBar follows the side model and replaces its single
 * content widget when the panel code differs from the one shown. OutlineView flattens the expanded
 * part of the outline tree into a list of entries, then turns that list into row widgets batch by
 * batch as the scroll bar nears the end. A click on a title goes to the reader's viewer
 * controller, a click on an arrow to the outline model, and the rows are made afresh whenever that
 * model reports a change.
 */
#include "ui/viewer/widgets/lsb/left_expanded_sidebar.h"

#include "ui/viewer/widgets/lsb/annotation_list.h"
#include "ui/viewer/widgets/lsb/bookmark_panel.h"

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/viewer/vm/outline.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/lsb/search_panel.h"
#include "ui/viewer/widgets/lsb/side_panel_look.h"
#include "ui/viewer/widgets/lsb/thumbnail_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

// An outline entry's title: pressing it goes to the entry's destination.
class TitleLabel : public QLabel {
public:
    // Copies the title and the destination out of the node, so the label no longer needs the node
    // once it is made.
    TitleLabel(const pdf::OutlineNode& node, QPointer<ReaderViewModel> reader, QWidget* parent)
        : QLabel(node.title, parent), _dest(node.dest), _reader(std::move(reader)) {
        // This name and the property below are what the selectors in OutlineView's style sheet
        // match; change them together.
        setObjectName(QStringLiteral("outlineTitle"));
        // Coloured by the outline's style sheet: an entry that leads nowhere is drawn lighter.
        setProperty("linked", _dest.has_value());
        // A long title wraps, so rows differ in height and a scroll position cannot be turned into
        // an exact row number.
        setWordWrap(true);
        if (_dest) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The reader is held weakly and may be gone by the time of the click, so it is checked
        // along with the destination.
        if (event->button() == Qt::LeftButton && _dest && _reader) _reader->viewerController.goToDest(*_dest);
    }

private:
    std::optional<pdf::PdfDest> _dest;
    QPointer<ReaderViewModel> _reader;
};

}  // namespace

OutlineView::OutlineView(OutlineViewModel* outline, ReaderViewModel* reader, QWidget* parent)
    : QWidget(parent), _outline(outline), _reader(reader), _scroll(new QScrollArea(this)) {
    setObjectName(QStringLiteral("outlineView"));
    // One style sheet for every row, however many: a change of theme restyles them at once.
    followLook(this, [this] {
        // %1 colours the titles that lead somewhere, %2 both the unlinked titles and the arrows.
        setStyleSheet(QStringLiteral("QLabel#outlineTitle { font-size: 14px; color: %1; }"
                                     "QLabel#outlineTitle[linked=\"false\"] { color: %2; }"
                                     "QToolButton#outlineToggle { color: %2; border: none; }")
                          .arg(themeColor("onSurface").name(), themeColor("outline").name()));
    });
    _scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the view's width, so long titles wrap instead of running out of sight; no
    // horizontal scroll bar is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
    connect(outline, &OutlineViewModel::changed, this, &OutlineView::rebuild);
    // Near the end of the rows made so far, the next ones.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (_built < static_cast<qsizetype>(_entries.size()) && value >= _scroll->verticalScrollBar()->maximum() - height())
            buildRows(_built + rowsAtOnce);
    });
    rebuild();
}

// Makes the list anew from the model: first the flat list of entries, then an empty column, then
// the first rows. Does nothing once the model is gone.
void OutlineView::rebuild() {
    if (!_outline) return;
    // Read before the column is replaced, since it decides the size of the first batch: 3000
    // pixels down gives 200 + 3000 / 30 = 300 rows.
    const int scrolled = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    // The entries in sight when scrolled through: depth first, without recursion (the outline may
    // be deep), children only under an expanded entry.
    _entries.clear();
    // The entries point into the model's own outline and buildRows() reads through them later, so
    // those nodes must stay in place until the next rebuild.
    std::vector<std::pair<const pdf::OutlineNode*, int>> stack;
    const QList<pdf::OutlineNode>& top = _outline->outline();
    // Pushed in reverse so that the first entry is popped first. With A (expanded, child A1) and
    // B: B and A are pushed, A is taken and A1 pushed, then A1 is taken, then B.
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({&*it, 0});
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        _entries.push_back({node, depth});
        // The key has to be made as in buildRows(), from the title and 20 per level, or an arrow
        // would toggle another key than the one asked about here.
        if (node->children.isEmpty() || !_outline->isExpanded(OutlineViewModel::nodeKey(node->title, 20.0 * depth))) continue;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back({&*it, depth + 1});
    }
    auto* column = new QWidget();
    column->setAutoFillBackground(false);
    _rows = new QVBoxLayout(column);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _rows->addStretch();
    // The rows counted so far belong to the old column, so the count starts again with the new
    // one.
    _built = 0;
    // The scroll area deletes the old column and its rows here. It must happen before buildRows(),
    // which takes the parent of new rows from the scroll area.
    _scroll->setWidget(column);
    // Rows are made as they come near: an outline of 200,000 entries costs its first screenful.
    // As far as the list was scrolled (rows are at least 30 high), and a batch beyond.
    buildRows(rowsAtOnce + scrolled / 30);
    _scroll->verticalScrollBar()->setValue(scrolled);
}

// Makes rows until there are `upTo` in all, not `upTo` more: it goes on from the last row made,
// stops at the number of entries, and does nothing when that many exist already.
void OutlineView::buildRows(qsizetype upTo) {
    upTo = std::min(upTo, static_cast<qsizetype>(_entries.size()));
    QWidget* column = _scroll->widget();
    for (; _built < upTo; ++_built) {
        const auto [node, depth] = _entries[static_cast<size_t>(_built)];
        const qreal indent = 20.0 * depth;
        const QString key = OutlineViewModel::nodeKey(node->title, indent);
        auto* row = new QWidget(column);
        auto* line = new QHBoxLayout(row);
        // An entry two levels down has an indent of 40, so its row begins 56 from the left.
        line->setContentsMargins(static_cast<int>(indent) + 16, 8, 16, 8);
        line->setSpacing(0);
        const bool hasChildren = !node->children.isEmpty();
        const bool expanded = hasChildren && _outline->isExpanded(key);
        if (hasChildren) {
            auto* toggle = new QToolButton(row);
            toggle->setObjectName(QStringLiteral("outlineToggle"));
            toggle->setText(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"));
            toggle->setFont(iconFont(12));
            toggle->setAutoRaise(true);
            toggle->setFixedSize(14, 14);
            // The key is copied into the handler, so the arrow does not depend on the node; the
            // model as context ends the connection when it goes.
            connect(toggle, &QToolButton::clicked, _outline, [outline = _outline, key] { outline->toggleOutlineNode(key); });
            line->addWidget(toggle, 0, Qt::AlignTop);
        }
        // Without an arrow, 20 of space stands in for the 14 of the arrow and its gap of 8, so
        // titles of one level begin at nearly the same place.
        line->addSpacing(hasChildren ? 8 : 20);
        line->addWidget(new TitleLabel(*node, _reader, row), 1);
        _rows->insertWidget(_rows->count() - 1, row);  // before the stretch
    }
}

LeftExpandedSideBar::LeftExpandedSideBar(SideViewModel* side, OutlineViewModel* outline, ReaderViewModel* reader,
                                         MarkerViewModel* markers, QWidget* parent)
    : QWidget(parent), _side(side), _outline(outline), _reader(reader), _markers(markers), _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("leftExpandedSideBar"));
    setFixedWidth(panelWidth);
    _layout->setContentsMargins(0, 0, 1, 0);
    connect(side, &SideViewModel::changed, this, &LeftExpandedSideBar::rebuild);
    rebuild();
}

// Visibility is set on every call, the content only when the panel differs. Closing the side and
// opening it on the same panel therefore keeps the widget, with its scroll position and typed
// text.
void LeftExpandedSideBar::rebuild() {
    if (!_side) return;
    setVisible(_side->isLeftOpen());
    // An empty optional equals no code, so the first call always goes on and makes a panel.
    if (_side->leftPanel() == _shown) return;
    _shown = _side->leftPanel();
    // Deleting the widget also takes it out of the layout; on the first call it is null and
    // nothing happens.
    delete _content;
    _content = nullptr;
    switch (*_shown) {
    case LeftPanel::outline:
        _content = new OutlineView(_outline, _reader, this);
        break;
    case LeftPanel::bookmarks: {
        _content = new BookmarkPanel(_markers, _outline, _reader, this);
        break;
    }
    case LeftPanel::annotations: {
        auto* list = new AnnotationListPanel(_markers, _reader, this);
        // Asked for when the command is given: a list made with the bar comes before the screen sets it.
        list->importAnnotations = [this] {
            if (importAnnotations) importAnnotations();
        };
        _content = list;
        break;
    }
    case LeftPanel::thumbnails:
        _content = new ThumbnailView(_reader, this);
        break;
    case LeftPanel::search:
        _content = new SearchPanel(_reader, this);
        break;
    // A code without a panel here gets an empty widget, so the layout below is handed a real one
    // in every case.
    default:
        _content = new QWidget(this);
        break;
    }
    _layout->addWidget(_content);
}

void LeftExpandedSideBar::paintEvent(QPaintEvent*) { paintSidePanel(this); }

}  // namespace pagora

#include "moc_left_expanded_sidebar.cpp"
