/*
 * Lists a book's annotations as painted rows under page headings, with filters, and lets the user
 * go to, recolour, comment on, delete or export them. annotationEntries() flattens the archive
 * into entries, the model filters these into rows and serves texts and pictures by role, and the
 * delegate paints them. The panel connects this to the marker view model and the reader: a change
 * of the markers comes back through follow(), which replaces the entries. Marked text is read page
 * by page, asynchronously, for the rows in sight or for a text search, and is cached.
 */
#include "ui/viewer/widgets/lsb/annotation_list.h"

#include "theme/app_theme.h"
#include "ui/common/colour_menu.h"
#include "ui/common/glyph_button.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/notice.h"
#include "ui/common/rounded_menu.h"
#include "ui/export/notes_markdown.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/overlay_marker/widgets/comment_editor.h"
#include "ui/viewer/vm/reader_vm.h"
#include "utils/when_ready.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

using Kind = AnnotationEntry::Kind;

constexpr int headingHeight = 30;
// The card inside a row loses 3 above and 3 below, which leaves 52. The places in paint() that use
// entryHeight - 6 rely on that.
constexpr int entryHeight = 58;
constexpr int commentHeight = 20;
constexpr QSize pictureSize(56, 40);

// A stroke without a tool, or with a tool type not named here, counts as pen.
Kind kindOf(const Stroke& stroke) {
    switch (stroke.tool ? stroke.tool->type() : ToolType::pen) {
    case ToolType::marker: return Kind::marker;
    case ToolType::shape: return Kind::shape;
    case ToolType::text: return Kind::text;
    case ToolType::image: return Kind::image;
    default: return Kind::pen;
    }
}

QString glyphOf(Kind kind) {
    switch (kind) {
    case Kind::highlight: return markupIcon(MarkerType::highlight);
    case Kind::underline: return markupIcon(MarkerType::underline);
    case Kind::strikethrough: return markupIcon(MarkerType::strikethrough);
    case Kind::pen: return QStringLiteral("edit");
    case Kind::marker: return QStringLiteral("brush");
    case Kind::shape: return QStringLiteral("category");
    case Kind::text: return QStringLiteral("text_fields");
    case Kind::image: return QStringLiteral("image");
    }
    // Reached only by a value outside the enum; without a default case the compiler can still warn
    // when a new kind is not handled.
    return {};
}

// The order of the kinds in the filter box, after its entry for all kinds.
const Kind allKinds[] = {Kind::highlight, Kind::underline, Kind::strikethrough, Kind::pen,
                         Kind::marker,    Kind::shape,     Kind::text,          Kind::image};

// A small picture of a stroke, fitted to the row's picture box.
QPixmap pictureOf(const Stroke& stroke, qreal ratio) {
    // Sized in device pixels but painted in logical units: at ratio 2 the pixmap has 112 × 80
    // pixels while the painter still works in 56 × 40.
    QPixmap pixmap(pictureSize * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // At least 2 on each side, and the full stroke width for thicker lines, so that edges are not
    // cut off. It also gives a dot or a straight line a box with some area.
    const qreal margin = std::max(2.0, stroke.paint.strokeWidth);
    const QRectF bounds = strokeBounds(stroke).adjusted(-margin, -margin, margin, margin);
    if (bounds.isEmpty() && bounds.width() <= 0 && bounds.height() <= 0) return pixmap;
    // The tighter side decides: bounds of 112 × 40 give min(0.5, 1) = 0.5, drawn 56 × 20. Small
    // strokes are enlarged in the same way, and the floor of 1 keeps tiny bounds from giving a
    // huge scale.
    const qreal scale = std::min(pictureSize.width() / std::max(bounds.width(), 1.0),
                                 pictureSize.height() / std::max(bounds.height(), 1.0));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter transforms act on the stroke in reverse order: its top left is moved to the origin,
    // then it is scaled, then centred. In the 56 × 20 case the last shift is (0, 10).
    painter.translate((pictureSize.width() - bounds.width() * scale) / 2, (pictureSize.height() - bounds.height() * scale) / 2);
    painter.scale(scale, scale);
    painter.translate(-bounds.topLeft());
    drawStroke(painter, stroke);
    return pixmap;
}

// Rows drawn by hand: thousands of them cost no widgets, and a row's height is known without
// laying out its text.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A kind's glyph in a colour, drawn once: shaping an icon font's ligature for every row of
    // every frame would cost more than the rest of the row.
    QPixmap glyphPixmap(const QString& glyph, const QColor& colour, int size, qreal ratio) const {
        // Colour, size and ratio belong to the key, so a new theme or another screen gets its own
        // pixmap instead of a stale one.
        const QString key = QStringLiteral("%1/%2/%3/%4").arg(glyph).arg(colour.rgba()).arg(size).arg(ratio);
        auto found = _glyphs.constFind(key);
        if (found == _glyphs.cend())
            found = _glyphs.insert(key, glyphIcon(glyph, colour, size, ratio).pixmap(QSize(size, size), ratio));
        return *found;
    }

    // Has to agree with what paint() draws: 30 for a heading, 58 for an entry, 78 for a markup
    // with a comment line.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(AnnotationListModel::headingRole).toBool()) return {option.rect.width(), headingHeight};
        const auto* entry = static_cast<const AnnotationEntry*>(index.data(AnnotationListModel::entryRole).value<const void*>());
        const bool commented = entry && entry->marker && !entry->marker->comment.isEmpty();
        return {option.rect.width(), entryHeight + (commented ? commentHeight : 0)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect box = option.rect;
        if (index.data(AnnotationListModel::headingRole).toBool()) {
            QFont font = option.font;
            font.setPixelSize(12);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(themeColor("onSurfaceVariant"));
            painter->drawText(box.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                              index.data(Qt::DisplayRole).toString());
            painter->restore();
            return;
        }
        const auto* entry = static_cast<const AnnotationEntry*>(index.data(AnnotationListModel::entryRole).value<const void*>());
        if (!entry) {
            painter->restore();
            return;
        }
        // The gaps between cards come from this inset; the rows themselves touch each other.
        const QRect card = box.adjusted(8, 3, -8, -3);
        painter->setRenderHint(QPainter::Antialiasing);
        const bool chosen = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        painter->setPen(Qt::NoPen);
        painter->setBrush(chosen ? themeColor("surfaceContainerHighest") : hovered ? themeColor("surfaceContainerHigh")
                                                                                  : themeColor("surfaceContainerLowest"));
        painter->drawRoundedRect(card, 6, 6);
        QColor colour = QColor::fromRgba(entry->colour);
        // Annotation colours may be translucent; the stripe and the glyph are drawn solid so that
        // they stay readable.
        colour.setAlpha(255);
        painter->setBrush(colour);
        painter->drawRoundedRect(QRect(card.left(), card.top(), 4, card.height()), 2, 2);

        const QRect glyph(card.left() + 10, card.top() + 6, 18, 18);
        const qreal ratio = painter->device()->devicePixelRatioF();
        // Very light colours, above 200 of 255 in lightness, are darkened for the glyph only; the
        // stripe keeps the annotation's own colour.
        painter->drawPixmap(glyph.topLeft(), glyphPixmap(glyphOf(entry->kind), colour.lightness() > 200 ? colour.darker(140) : colour, 16, ratio));
        QFont small = option.font;
        small.setPixelSize(11);
        painter->setFont(small);
        painter->setPen(themeColor("onSurfaceVariant"));
        painter->drawText(QRect(glyph.right() + 6, glyph.top(), 120, glyph.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          annotationKindName(entry->kind));

        // Starts 26 below the card's top (6 inset, 18 glyph, and the gap) and is 58 - 6 - 30 = 22
        // high, so it ends 4 above the bottom of a 52 high card.
        const QRect body(card.left() + 12, glyph.bottom() + 3, card.width() - 20, entryHeight - 6 - 30);
        const QPixmap picture = index.data(AnnotationListModel::pictureRole).value<QPixmap>();
        QFont text = option.font;
        text.setPixelSize(13);
        painter->setFont(text);
        painter->setPen(themeColor("onSurface"));
        if (!picture.isNull()) {
            // Centred in the 52 high card: (52 - 40) / 2 = 6 from its top. Rows with a picture are
            // strokes, which have no comment line to make the card taller.
            painter->drawPixmap(QPoint(card.right() - pictureSize.width() - 8, card.top() + (entryHeight - 6 - pictureSize.height()) / 2), picture);
        } else {
            const QString said = index.data(AnnotationListModel::textRole).toString();
            // The lone ellipsis stands both for a markup whose page text has not come yet and for
            // one without any text.
            const QString line = painter->fontMetrics().elidedText(said.isEmpty() ? QStringLiteral("…") : said, Qt::ElideRight, body.width());
            painter->drawText(body, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        }
        const QString comment = index.data(AnnotationListModel::commentRole).toString();
        if (!comment.isEmpty()) {
            painter->setFont(small);
            painter->setPen(themeColor("primary"));
            const QRect under(body.left(), body.bottom() + 2, body.width(), commentHeight);
            painter->drawPixmap(under.topLeft(), glyphPixmap(QStringLiteral("comment"), themeColor("primary"), 12, ratio));
            // simplified() folds line breaks into spaces, so a comment of several lines still fits
            // the one line that sizeHint() reserved.
            painter->drawText(under.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              painter->fontMetrics().elidedText(comment.simplified(), Qt::ElideRight, under.width() - 18));
        }
        painter->restore();
    }

private:
    // Mutable because paint() is const. Nothing is removed from it while the delegate lives; it
    // grows with the number of different glyph, colour, size and ratio combinations.
    mutable QHash<QString, QPixmap> _glyphs;
};

// One undo step, whatever the annotation is.
void removeEntry(MarkerViewModel& markers, const AnnotationEntry& entry) {
    // An entry made by annotationEntries() has either a marker or a stroke set, never both, so
    // testing the marker is enough to tell them apart.
    if (entry.marker) markers.removeMarker(entry.page, entry.marker);
    else markers.removeStroke(entry.page, entry.stroke);
}

QString pageHeading(int page, int count) {
    return AnnotationListPanel::tr("第 %1 页 · %2 条").arg(page).arg(count);
}

}  // namespace

// Translated at every call rather than kept, so a repaint or a refilled filter box picks up the
// language in force.
QString annotationKindName(Kind kind) {
    switch (kind) {
    case Kind::highlight: return AnnotationListPanel::tr("高亮");
    case Kind::underline: return AnnotationListPanel::tr("下划线");
    case Kind::strikethrough: return AnnotationListPanel::tr("删除线");
    case Kind::pen: return AnnotationListPanel::tr("画笔");
    case Kind::marker: return AnnotationListPanel::tr("马克笔");
    case Kind::shape: return AnnotationListPanel::tr("形状");
    case Kind::text: return AnnotationListPanel::tr("文本框");
    case Kind::image: return AnnotationListPanel::tr("图片");
    }
    return {};
}

// Gives the entries in page order, on each page first the markups and then the strokes. The model
// depends on a page's entries standing together: it starts a new heading wherever the page
// changes.
QList<AnnotationEntry> annotationEntries(const Archive& archive) {
    QList<int> pages;
    for (const auto& [page, list] : archive.markers.entries()) pages << page;
    for (const auto& [page, list] : archive.strokes.entries()) pages << page;
    // A page with both markups and strokes is in the list twice. std::unique only drops equal
    // neighbours, so the sort has to come first: 3, 1, 3 becomes 1, 3, 3 and then 1, 3.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    QList<AnnotationEntry> entries;
    for (const int page : pages) {
        for (const MarkerPtr& marker : archive.markers.value(page)) {
            // A markup without a tool is listed as a highlight.
            const MarkerType type = marker->tool ? marker->tool->type() : MarkerType::highlight;
            const Kind kind = type == MarkerType::underline       ? Kind::underline
                              : type == MarkerType::strikethrough ? Kind::strikethrough
                                                                  : Kind::highlight;
            entries.append({kind, page, marker->paint.color, marker, nullptr});
        }
        for (const StrokePtr& stroke : archive.strokes.value(page)) {
            const Kind kind = kindOf(*stroke);
            quint32 colour = stroke->paint.color;
            // For a text box the tool's own colour is listed instead of the stroke's paint, and
            // the colour filter goes by it too.
            if (const auto* text = dynamic_cast<const TextTool*>(stroke->tool.get())) colour = text->color;
            entries.append({kind, page, colour, nullptr, stroke});
        }
    }
    return entries;
}

// ---- the model ----------------------------------------------------------------------------------

AnnotationListModel::AnnotationListModel(QObject* parent) : QAbstractListModel(parent) {
    // Each arriving page starts these 30 ms again, so pages that come close together are handled
    // in one go instead of one update each.
    _arrivals.setSingleShot(true);
    _arrivals.setInterval(30);
    connect(&_arrivals, &QTimer::timeout, this, [this] {
        // Taken out and emptied before any signal is sent, so a page that arrives later counts for
        // the next round.
        const QSet<int> pages = std::exchange(_arrivedPages, {});
        if (!_filter.text.isEmpty()) {
            // With a text filter, new texts can let more entries through, so the set of rows
            // itself may change and repainting is not enough.
            rebuildRows();
        } else {
            // Only the rows of the pages that came: the rest are as they were.
            for (int row = 0; row < _rows.size(); ++row) {
                if (!pages.contains(_rows[row].page)) continue;
                // Rows of one page are neighbours, so one signal covers the run with its heading.
                // If rows 4 to 9 belong to page 12, the signal spans 4 to 9 and the loop goes on
                // at 10.
                int last = row;
                while (last + 1 < _rows.size() && _rows[last + 1].page == _rows[row].page) ++last;
                emit dataChanged(index(row), index(last));
                row = last;
            }
        }
    });
}

void AnnotationListModel::setEntries(QList<AnnotationEntry> entries) {
    // The rows hold indexes into this list and are out of date from here until rebuildRows() has
    // run. Pointers handed out by entryAt() or entryRole end here as well.
    _entries = std::move(entries);
    // Texts and pictures of what may have changed are made again when shown.
    _markedTexts.clear();
    // Both caches are keyed by the address of a marker or stroke. An edited one may keep its
    // address, and a new one may get the address of one that is gone, so neither cache can outlive
    // the entries. The page texts stay, since they depend only on the document.
    _pictures.clear();
    rebuildRows();
}

void AnnotationListModel::setDocument(pdf::PdfDocumentPtr document) {
    // The same document reported again keeps the texts already read.
    if (document == _document) return;
    _document = std::move(document);
    _texts.clear();
    // Must be emptied along with the texts: a page still marked as asked would never be read from
    // the new document.
    _asked.clear();
    _markedTexts.clear();
    rebuildRows();
}

void AnnotationListModel::setFilter(const Filter& filter) {
    // An unchanged filter does no reset, which would cost the list its selection.
    if (filter == _filter) return;
    _filter = filter;
    // A search reads the text of every page with markups; the list fills in as they come.
    if (!_filter.text.isEmpty())
        for (const AnnotationEntry& entry : std::as_const(_entries))
            if (entry.marker) askText(entry.page);
    // Shows at once what matches in comments and in the texts already known; the arrivals timer
    // adds the rest.
    rebuildRows();
}

bool AnnotationListModel::passes(const AnnotationEntry& entry) const {
    if (_filter.kind && entry.kind != *_filter.kind) return false;
    // Alpha is left out on both sides, so 0x80FFEE00 and 0xFFFFEE00 are the same colour to the
    // filter.
    if (_filter.colour && (entry.colour & 0xFFFFFFu) != (*_filter.colour & 0xFFFFFFu)) return false;
    if (_filter.text.isEmpty()) return true;
    const QString comment = entry.marker ? entry.marker->comment : QString();
    // textOf() is empty for a page not read yet, so a markup can fail here now and pass at a later
    // rebuild. Its comment needs no page text and matches straight away.
    return textOf(entry).contains(_filter.text, Qt::CaseInsensitive) || comment.contains(_filter.text, Qt::CaseInsensitive);
}

// Makes the rows from the entries that pass the filter. A heading is added only with the first
// passing entry of its page, so no heading stands alone. If entries 0 and 1 are on page 1, entry 2
// is on page 3 and entry 1 is filtered out, the rows are {1, -1}, {1, 0}, {3, -1}, {3, 2}, where
// -1 marks a heading.
void AnnotationListModel::rebuildRows() {
    beginResetModel();
    _rows.clear();
    int heading = -1;
    for (int i = 0; i < _entries.size(); ++i) {
        const AnnotationEntry& entry = _entries[i];
        if (!passes(entry)) continue;
        if (heading < 0 || _rows[heading].page != entry.page) {
            heading = static_cast<int>(_rows.size());
            _rows.append({entry.page, -1});
        }
        _rows.append({entry.page, i});
    }
    endResetModel();
}

int AnnotationListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

const AnnotationEntry* AnnotationListModel::entryAt(int row) const {
    // Headings and rows out of range give null, including the -1 of an invalid index, so callers
    // can pass an index's row unchecked. The pointer returned holds only until the next
    // setEntries().
    if (row < 0 || row >= _rows.size() || _rows[row].entry < 0) return nullptr;
    return &_entries[_rows[row].entry];
}

// Colours without alpha, in the order in which they first appear. They are taken from all the
// entries rather than the filtered rows, so choosing one colour does not empty the box of the
// others.
QList<quint32> AnnotationListModel::colours() const {
    QList<quint32> found;
    for (const AnnotationEntry& entry : _entries)
        if (!found.contains(entry.colour & 0xFFFFFFu)) found << (entry.colour & 0xFFFFFFu);
    return found;
}

// The range may run past either end of the rows. Headings and strokes are passed over because they
// need no page text, and several markups on one page lead to one request.
void AnnotationListModel::wantTexts(int firstRow, int lastRow) {
    for (int row = std::max(0, firstRow); row <= lastRow && row < _rows.size(); ++row)
        if (const AnnotationEntry* entry = entryAt(row); entry && entry->marker) askText(entry->page);
}

void AnnotationListModel::askText(int page) {
    if (!_document || _asked.contains(page) || page < 1 || page > _document->pageCount()) return;
    // Marked before the answer comes, so scrolling past the page again while it is being read does
    // not ask a second time.
    _asked.insert(page);
    AnnotationListModel* self = this;
    const pdf::PdfDocumentPtr document = _document;
    whenReady(_document->pageText(page), self, [self, page, document](std::shared_ptr<const pdf::PageText> text) {
        // The document may have been replaced in the meantime; its text must not be stored under
        // the new document's page number.
        if (document != self->_document) return;
        // A null text is stored too. textOf() then takes the page as read and gives an empty
        // string, and the page is not asked for again.
        self->_texts.insert(page, text);
        // The page's marked texts now, between frames, rather than while a row is painted.
        for (const AnnotationEntry& entry : std::as_const(self->_entries))
            if (entry.page == page && entry.marker) self->textOf(entry);
        self->_arrivedPages.insert(page);
        // Restarts the timer when it is already running; the rows are updated once no page has
        // come for its interval.
        self->_arrivals.start();
    });
}

// The words an annotation stands for: a text box's own text, the marked text of a markup, and
// nothing for other strokes. It never asks for a page itself, so it can be called while painting.
QString AnnotationListModel::textOf(const AnnotationEntry& entry) const {
    if (entry.stroke) {
        const auto* box = dynamic_cast<const TextTool*>(entry.stroke->tool.get());
        return box ? box->text.simplified() : QString();
    }
    if (!entry.marker) return {};
    const auto known = _markedTexts.constFind(entry.marker.get());
    if (known != _markedTexts.cend()) return *known;
    const auto text = _texts.constFind(entry.page);
    if (text == _texts.cend()) return {};  // asked for by the rows in sight (see wantTexts)
    QString said;
    if (*text) {
        // The ranges of a markup made in this session name its letters; a markup read from the
        // notes has only its boxes.
        if (entry.marker->textRanges && !entry.marker->textRanges->ranges.isEmpty())
            for (const TextRange& range : entry.marker->textRanges->ranges) said += (*text)->textOf(range.start, range.end);
        else
            said = (*text)->textInPdfBoxes(entry.marker->pdfBoxes());
    }
    said = said.simplified();
    // Reached only once the page's text is there, so an empty result stored here is final for this
    // marker and not a text still on its way.
    _markedTexts.insert(entry.marker.get(), said);
    return said;
}

QVariant AnnotationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const Row& row = _rows[index.row()];
    if (row.entry < 0) {
        if (role == headingRole) return true;
        if (role == pageRole) return row.page;
        if (role == Qt::DisplayRole) {
            int count = 0;
            // Counts up to the next heading, so the number shown is that of the entries passing
            // the filter, not of all those on the page.
            for (int i = index.row() + 1; i < _rows.size() && _rows[i].entry >= 0; ++i) ++count;
            return pageHeading(row.page, count);
        }
        return {};
    }
    const AnnotationEntry& entry = _entries[row.entry];
    switch (role) {
    case headingRole: return false;
    case pageRole: return entry.page;
    // Points into _entries and is not owned by the variant. The delegate uses it only within one
    // call; kept longer, it would dangle after the next setEntries().
    case entryRole: return QVariant::fromValue(static_cast<const void*>(&entry));
    case textRole:
    case Qt::DisplayRole: return textOf(entry);
    case Qt::ToolTipRole: {
        const QString said = textOf(entry);
        const QString comment = entry.marker ? entry.marker->comment : QString();
        // The tooltip gives text and comment in full, where the row cuts them to one line each.
        return comment.isEmpty() ? said : said + QStringLiteral("\n\n") + comment;
    }
    case commentRole: return entry.marker ? entry.marker->comment : QString();
    case pictureRole: {
        // Text boxes show their words instead, and markups have no stroke to draw; the empty
        // variant makes the delegate draw text.
        if (!entry.stroke || entry.kind == Kind::text) return {};
        const void* key = entry.stroke.get();
        auto known = _pictures.constFind(key);
        // Drawn at ratio 2 whatever the screen, because the model knows no screen, and kept until
        // the entries are replaced.
        if (known == _pictures.cend()) known = _pictures.insert(key, pictureOf(*entry.stroke, 2.0));
        return *known;
    }
    default: return {};
    }
}

// ---- the panel ----------------------------------------------------------------------------------

AnnotationListPanel::AnnotationListPanel(MarkerViewModel* markers, ReaderViewModel* reader, QWidget* parent)
    : QWidget(parent), _markers(markers), _reader(reader), _model(new AnnotationListModel(this)),
      _list(new QListView(this)), _search(new QLineEdit(this)), _kinds(new QComboBox(this)),
      _colours(new QComboBox(this)), _more(glyphButton(QStringLiteral("annotationMenu"), QStringLiteral("more_vert"), QString(), this)),
      _count(new QLabel(this)), _empty(new QLabel(this)) {
    setObjectName(QStringLiteral("annotationListPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(12, 0, 4, 0);
    auto* title = new QLabel(this);
    header->addWidget(title);
    header->addWidget(_count);
    header->addStretch(1);
    header->addWidget(_more);
    column->addLayout(header);
    _search->setObjectName(QStringLiteral("annotationSearch"));
    _search->setClearButtonEnabled(true);
    auto* filters = new QHBoxLayout();
    filters->setContentsMargins(8, 0, 8, 0);
    filters->setSpacing(6);
    _kinds->setObjectName(QStringLiteral("annotationKinds"));
    _colours->setObjectName(QStringLiteral("annotationColours"));
    filters->addWidget(_kinds, 1);
    filters->addWidget(_colours, 1);
    auto* field = new QHBoxLayout();
    field->setContentsMargins(8, 0, 8, 0);
    field->addWidget(_search);
    column->addLayout(field);
    column->addLayout(filters);
    _empty->setObjectName(QStringLiteral("noAnnotations"));
    _empty->setWordWrap(true);
    _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _empty->setContentsMargins(12, 12, 12, 0);
    column->addWidget(_empty);
    column->addWidget(_list, 1);

    _list->setObjectName(QStringLiteral("annotationList"));
    _list->setModel(_model);
    _list->setItemDelegate(new EntryDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setMouseTracking(true);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key presses arrive at the list itself but resizes at its viewport, so eventFilter() has to
    // watch both.
    _list->installEventFilter(this);
    _list->viewport()->installEventFilter(this);
    _list->viewport()->setAutoFillBackground(false);

    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { showEntry(index.row()); });
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) { showEntry(index.row()); });
    connect(_list, &QListView::customContextMenuRequested, this, &AnnotationListPanel::showMenu);
    // The marked texts of the rows in sight are read once the list rests: a fling through a long
    // list does not set the workers reading every page it passes.
    _settle.setSingleShot(true);
    _settle.setInterval(120);
    connect(&_settle, &QTimer::timeout, this, &AnnotationListPanel::wantVisibleTexts);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _settle.start(); });
    // A reset can bring rows of other pages into sight without any scrolling, so it starts the
    // wait as well.
    connect(_model, &QAbstractItemModel::modelReset, this, [this] { _settle.start(); });
    _typing.setSingleShot(true);
    // The filter runs 150 ms after the last change to the field, so a word typed quickly costs one
    // pass instead of one per letter.
    _typing.setInterval(150);
    connect(&_typing, &QTimer::timeout, this, &AnnotationListPanel::applyFilter);
    connect(_search, &QLineEdit::textChanged, this, [this] { _typing.start(); });
    connect(_kinds, &QComboBox::currentIndexChanged, this, &AnnotationListPanel::applyFilter);
    connect(_colours, &QComboBox::currentIndexChanged, this, &AnnotationListPanel::applyFilter);
    connect(_more, &QToolButton::clicked, this, [this] {
        QMenu* menu = roundedMenu(this);
        menu->setObjectName(QStringLiteral("annotationListMenu"));
        // A new menu is made at every click; without this, closed menus would pile up as children
        // of the panel.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("导出笔记为 Markdown…"), this, &AnnotationListPanel::exportMarkdown);
        QAction* import = menu->addAction(tr("导入此 PDF 中的注释"), this, [this] {
            if (importAnnotations) importAnnotations();
        });
        import->setEnabled(static_cast<bool>(importAnnotations));
        menu->popup(_more->mapToGlobal(QPoint(0, _more->height())));
    });
    if (markers) connect(markers, &MarkerViewModel::changed, this, &AnnotationListPanel::follow);
    if (reader)
        connect(&reader->viewerController, &PdfViewerController::readyChanged, this,
                [this] { _model->setDocument(_reader ? _reader->viewerController.document() : nullptr); });

    // Theme colours and translated words are set in the same place, so running it again renews
    // both together.
    followLook(this, [this, title] {
        title->setText(tr("注释"));
        title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(themeColor("onSurface").name()));
        _count->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("onSurfaceVariant").name()));
        _search->setPlaceholderText(tr("搜索注释的文字和评论"));
        _more->setToolTip(tr("更多"));
        _empty->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(themeColor("onSurfaceVariant").name()));
        _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        // Clearing the box loses the choice, so its index is kept and set again. A box not filled
        // yet reports -1, which becomes 0, the entry for all kinds.
        const int kind = std::max(0, _kinds->currentIndex());
        // Refilling changes the current index; unblocked, that would run applyFilter() on a
        // half-filled box.
        const QSignalBlocker quiet(_kinds);
        _kinds->clear();
        _kinds->addItem(tr("全部类型"));
        for (const Kind each : allKinds) _kinds->addItem(annotationKindName(each), static_cast<int>(each));
        _kinds->setCurrentIndex(kind);
        refreshColours();
        _list->viewport()->update();
    });
    // The document may already be open when the panel is built, and then no readyChanged is due to
    // bring it.
    _model->setDocument(reader ? reader->viewerController.document() : nullptr);
    follow();
}

bool AnnotationListPanel::eventFilter(QObject* watched, QEvent* event) {
    // The list given its size: the rows first in sight read their texts at once, later ones once
    // the list rests.
    if (watched == _list->viewport() && event->type() == QEvent::Resize) {
        if (_model->textsAsked() == 0) wantVisibleTexts();
        else _settle.start();
    }
    // Delete removes the chosen annotation, Enter goes to it.
    if (watched == _list && event->type() == QEvent::KeyPress && _markers) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Without a current row this is -1, entryAt() gives null and the key goes on to the list
        // as usual.
        const int row = _list->currentIndex().row();
        const AnnotationEntry* entry = _model->entryAt(row);
        if (entry && key->key() == Qt::Key_Delete) {
            removeEntry(*_markers, AnnotationEntry(*entry));  // a copy: the list is rebuilt as it goes
            return true;
        }
        if (entry && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            showEntry(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnnotationListPanel::wantVisibleTexts() {
    QModelIndex first = _list->indexAt(QPoint(1, 1));
    if (!first.isValid() && _model->rowCount() > 0) {
        _list->doItemsLayout();  // not laid out yet: the rows in sight are wanted now
        first = _list->indexAt(QPoint(1, 1));
    }
    // Still no row at the top: the list is empty and there is nothing to read.
    if (!first.isValid()) return;
    int last = first.row();
    const int bottom = _list->viewport()->height();
    while (last + 1 < _model->rowCount() && _list->visualRect(_model->index(last + 1)).top() < bottom) ++last;
    // The range ends with the last row whose top is above the viewport's bottom, so a row only
    // partly in sight is read too.
    _model->wantTexts(first.row(), last);
}

// Brings the panel in line with the archive after any change to the markers, and once when it is
// built. A missing view model or archive counts as a book without annotations.
void AnnotationListPanel::follow() {
    const ArchivePtr archive = _markers ? _markers->archive() : nullptr;
    // Read before setEntries() resets the model, since the view may lose its place in the reset,
    // and put back afterwards.
    const int scrolled = _list->verticalScrollBar()->value();
    _model->setEntries(archive ? annotationEntries(*archive) : QList<AnnotationEntry>{});
    _list->verticalScrollBar()->setValue(scrolled);
    refreshColours();
    _count->setText(QString::number(_model->entryCount()));
    // One label serves two cases, a book without annotations and a filter that lets none through;
    // this flag chooses the wording.
    const bool none = _model->entryCount() == 0;
    _empty->setVisible(none || _model->rowCount() == 0);
    _empty->setText(none ? tr("这本书还没有注释。选中文字后高亮、划线，或用画笔和形状标注，它们都会列在这里。")
                         : tr("没有符合条件的注释。"));
}

// Refills the colour box only when the set of colours has changed, and keeps the chosen colour if
// it is still in use.
void AnnotationListPanel::refreshColours() {
    const QList<quint32> colours = _model->colours();
    QList<quint32> listed;
    // Starts at 1 because item 0 is the entry for all colours, which carries no data.
    for (int i = 1; i < _colours->count(); ++i) listed << _colours->itemData(i).toUInt();
    // A box never filled also equals an empty colour list, so the count is tested too: it still
    // needs its entry for all colours.
    if (listed == colours && _colours->count() > 0) return;
    const QVariant chosen = _colours->currentData();
    const QSignalBlocker quiet(_colours);
    _colours->clear();
    _colours->addItem(tr("全部颜色"));
    for (const quint32 colour : colours) {
        QPixmap swatch(14, 14);
        swatch.fill(Qt::transparent);
        QPainter paint(&swatch);
        paint.setRenderHint(QPainter::Antialiasing);
        paint.setPen(themeColor("outline"));
        paint.setBrush(QColor::fromRgb(colour));
        paint.drawEllipse(QRectF(0.5, 0.5, 13, 13));
        paint.end();
        // Padded to six digits, so 0x0A1B2C reads "#0A1B2C" and keeps its leading zero. The plain
        // number goes along as the item's data, for applyFilter() and findData().
        _colours->addItem(QIcon(swatch), QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0')).toUpper(), colour);
    }
    // An invalid variant means the entry for all colours was chosen. A colour no longer listed
    // gives -1, which the next line also turns into that entry.
    const int again = chosen.isValid() ? _colours->findData(chosen) : 0;
    _colours->setCurrentIndex(std::max(0, again));
    // The box's signals are blocked here, so the model would go on filtering by a colour no longer
    // on offer unless told directly.
    if (chosen.isValid() && again < 0) applyFilter();  // the colour chosen is gone
}

void AnnotationListPanel::applyFilter() {
    AnnotationListModel::Filter filter;
    // Index 0 stands for all kinds, and -1 for an empty box; both leave the filter's kind unset,
    // which lets every kind through.
    if (_kinds->currentIndex() > 0) filter.kind = static_cast<Kind>(_kinds->currentData().toInt());
    if (_colours->currentIndex() > 0) filter.colour = _colours->currentData().toUInt();
    // A search of nothing but spaces becomes empty and so filters nothing.
    filter.text = _search->text().trimmed();
    _model->setFilter(filter);
    _empty->setVisible(_model->entryCount() == 0 || _model->rowCount() == 0);
}

void AnnotationListPanel::showEntry(int row) {
    const AnnotationEntry* entry = _model->entryAt(row);
    // Clicks on headings end here, as do all requests while no document is open.
    if (!entry || !_reader || !_reader->viewerController.document()) return;
    const pdf::PdfDocumentPtr& document = _reader->viewerController.document();
    // Notes may name a page that the open document does not have, and there would be no geometry
    // for it.
    if (entry->page < 1 || entry->page > document->pageCount()) return;
    QRectF area;
    if (entry->marker) {
        const pdf::PageGeometry& geometry = document->geometry(entry->page);
        // Each box is turned from PDF to page coordinates before it is joined. The first union
        // with the null rectangle gives just that box, so the area does not stretch to the page's
        // corner.
        for (const QRectF& box : entry->marker->pdfBoxes()) area |= geometry.pdfToPage(box);
    } else if (entry->stroke) {
        area = strokeBounds(*entry->stroke);
    }
    // With neither width nor height to show, a strip 1 high across the top stands in, which leads
    // to the beginning of the page.
    if (area.isNull()) area = QRectF(0, 0, document->geometry(entry->page).size().width(), 1);
    _reader->viewerController.showArea(entry->page, area);
}

void AnnotationListPanel::showMenu(const QPoint& at) {
    const QModelIndex index = _list->indexAt(at);
    // A click below the last row gives row -1 and one on a heading has no entry; no menu opens for
    // either.
    const AnnotationEntry* found = _model->entryAt(index.row());
    if (!found || !_markers) return;
    const AnnotationEntry entry = *found;  // the model may be rebuilt while the menu is open
    // popup() returns at once, so the actions run later, when the view model may be gone; the
    // QPointer is then null and they do nothing.
    QPointer<MarkerViewModel> markers = _markers;
    QMenu* menu = roundedMenu(this);
    menu->setObjectName(QStringLiteral("annotationEntryMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("转到"), this, [this, row = index.row()] { showEntry(row); });
    if (entry.marker) {
        menu->addAction(entry.marker->comment.isEmpty() ? tr("添加评论") : tr("编辑评论"), this, [this, entry, at] {
            const QPoint where = _list->viewport()->mapToGlobal(at);
            // Holds the marker itself instead of its row, so the comment reaches the right markup
            // even if the list was rebuilt while the editor was open.
            CommentEditor::open(this, where, entry.marker->comment, [markers = _markers, marker = entry.marker](const QString& text) {
                if (markers) markers->setComment(marker, text);
            });
        });
    }
    addColourMenu(menu, QStringLiteral("annotationColours"), [markers, entry](quint32 colour) {
        if (!markers) return;
        if (entry.marker) markers->recolorMarker(entry.marker, colour);
        else markers->recolorStroke(entry.page, entry.stroke, colour);
    });
    menu->addSeparator();
    QAction* remove = menu->addAction(glyphIcon(QStringLiteral("delete"), themeColor("error"), 18, devicePixelRatioF()), tr("删除"),
                                      this, [markers, entry] {
                                          if (markers) removeEntry(*markers, entry);
                                      });
    remove->setObjectName(QStringLiteral("removeAnnotation"));
    menu->popup(_list->viewport()->mapToGlobal(at));
}

void AnnotationListPanel::exportMarkdown() {
    if (!_markers || !_markers->archive() || !_reader || !_reader->currentBook) return;
    const BookPtr book = _reader->currentBook;
    const QFileInfo file(book->path);
    // Proposes a file beside the book. completeBaseName() drops only the last suffix, so "a.b.pdf"
    // becomes "a.b（笔记）.md".
    const QString proposed = file.dir().filePath(tr("%1（笔记）.md").arg(file.completeBaseName()));
    const QString target = chooseMarkdownPath
                               ? chooseMarkdownPath(this, proposed)
                               : QFileDialog::getSaveFileName(this, tr("导出笔记为 Markdown"), proposed, tr("Markdown 文件 (*.md)"));
    // An empty path, from the dialog or from chooseMarkdownPath in its place, means the user
    // cancelled.
    if (target.isEmpty()) return;
    QPointer<AnnotationListPanel> self(this);
    // The result comes later, while the user may go on annotating, so the writer is given a
    // snapshot and not the live archive.
    whenReady(writeNotesMarkdown(book->name, file.absoluteFilePath(), _markers->archive()->snapshot(),
                                 _reader->viewerController.document(), target),
              this, [self, target](QString error) {
                  // The panel may be closed before the file is written; then there is nowhere to
                  // show the notice.
                  if (!self) return;
                  // An empty error string means the notes were written; otherwise the string
                  // itself is what the user reads.
                  showNotice(self, error.isEmpty() ? tr("笔记已导出到 %1").arg(target) : error);
              });
}

}  // namespace pagora

#include "moc_annotation_list.cpp"
