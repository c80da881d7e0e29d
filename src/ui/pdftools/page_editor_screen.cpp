/*
 * Lets the user turn, delete, reorder and pad the pages of one PDF on a grid of thumbnails, then
 * writes the outcome to a new file or over the original. The page list, the selection and the undo
 * history live in PageEditModel, and the PDF itself stays untouched until a save. Clicks, drags,
 * buttons and shortcuts call the model, whose changed signal repaints the grid and refreshes the
 * screen's controls. Opening a file is asynchronous: the grid gets the document first, then the
 * model is reset to its page count. Saving turns the list into PageEdits and runs them in a
 * ToolJob; when replacing, the same job also swaps the files.
 */
#include "ui/pdftools/page_editor_screen.h"

#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/open_dialog.h"
#include "ui/common/tint.h"
#include "ui/pdftools/pdf_tool_forms.h"
#include "ui/pdftools/tool_job.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace pagora {

using pdf::tools::PageEdits;
using pdf::tools::ToolError;
using pdf::tools::ToolResult;

namespace {

// Texts of the worker's part, in the screen's catalogue.
QString text(const char* source) { return QCoreApplication::translate("pagora::PageEditorScreen", source); }

// The staged file takes the original's place; the original is kept beside it as "<name>.bak".
// Runs on the job's worker, after the engine wrote `staged`.
ToolResult putInPlace(const QString& staged, const QString& original, const std::atomic<bool>* cancel, ToolResult result) {
    // The suffix goes after the full name: "report.pdf" is kept as "report.pdf.bak".
    const QString backup = original + QStringLiteral(".bak");
    // Shared exit for the failures below: it drops the staged file and empties the list of written
    // files, so the caller is not told of an output that is gone.
    const auto fail = [&](ToolError error, const QString& message) {
        QFile::remove(staged);
        result.error = error;
        result.message = message;
        result.written.clear();
        return result;
    };
    // Cancelling is honoured only here, before the first rename. Once the swap has begun it runs
    // to its end or is rolled back, so a cancel cannot leave the original under its backup name.
    if (cancel && cancel->load()) return fail(ToolError::cancelled, QString());
    // QFile::rename does not overwrite an existing file, so a backup from an earlier save has to
    // go first.
    if (QFileInfo::exists(backup) && !QFile::remove(backup))
        return fail(ToolError::notWritable, text(QT_TRANSLATE_NOOP("pagora::PageEditorScreen", "无法替换旧的备份文件“%1”")).arg(QFileInfo(backup).fileName()));
    if (!QFile::rename(original, backup))
        return fail(ToolError::notWritable, text(QT_TRANSLATE_NOOP("pagora::PageEditorScreen", "无法将原文件改名为“%1”")).arg(QFileInfo(backup).fileName()));
    if (!QFile::rename(staged, original)) {
        // The original already bears the backup name at this point. Without this rename the user
        // would find no file at the path they opened.
        QFile::rename(backup, original);
        return fail(ToolError::notWritable, text(QT_TRANSLATE_NOOP("pagora::PageEditorScreen", "无法写入“%1”")).arg(QFileInfo(original).fileName()));
    }
    // The permissions are read from the backup because that is the original file itself, only
    // renamed; the staged file was newly created.
    QFile::setPermissions(original, QFile::permissions(backup));  // the file keeps who may read and write it
    result.written = {original};
    result.message = text(QT_TRANSLATE_NOOP("pagora::PageEditorScreen", "原文件已保留为“%1”")).arg(QFileInfo(backup).fileName());
    return result;
}

// The input page whose size a blank page takes: the page before it, else the one after.
int anchorOf(const QList<EditedPage>& pages, int index) {
    // The search starts at the index itself, which a blank page simply falls through. In the list
    // blank, 3, blank, 1 both blanks get page 3: the first by looking ahead, the second by looking
    // back. edits() ties blanks to the same pages. If the list has only blanks the result is 0,
    // which is no page number.
    for (int i = index; i >= 0; --i)
        if (!pages[i].isBlank()) return pages[i].source;
    for (int i = index; i < pages.size(); ++i)
        if (!pages[i].isBlank()) return pages[i].source;
    return 0;
}

}  // namespace

// ---- The model

PageEditModel::PageEditModel(QObject* parent) : QObject(parent) {}

// Input pages are numbered from 1 while positions in the list start at 0, so an untouched list
// holds page i + 1 at position i; isEdited() relies on this. The history is dropped because its
// snapshots name pages of the previous input.
void PageEditModel::reset(int inputPageCount) {
    _inputPageCount = inputPageCount;
    _state = {};
    for (int page = 1; page <= inputPageCount; ++page) _state.pages.append({page, 0});
    _undo.clear();
    _redo.clear();
    _anchor = -1;
    emit changed();
}

// Works out the new selection from the modifiers and hands it to setSelection. A range runs from
// the anchor, which stays put, so repeated range clicks measure from the same page: with the
// anchor at 2, a range click on 5 selects 2 to 5, and a following one on 0 selects 0 to 2. With
// toggle as well, the range is added to the present selection. A range without a usable anchor
// acts as a toggle or a plain click.
void PageEditModel::click(int index, bool toggle, bool range) {
    if (index < 0 || index >= _state.pages.size()) return;
    QList<int> selection = toggle ? _state.selection : QList<int>();
    if (range && _anchor >= 0 && _anchor < _state.pages.size()) {
        for (int i = std::min(_anchor, index); i <= std::max(_anchor, index); ++i)
            if (!selection.contains(i)) selection.append(i);
    } else if (toggle) {
        if (!selection.removeOne(index)) selection.append(index);
        _anchor = index;
    } else {
        selection = {index};
        _anchor = index;
    }
    setSelection(selection);
}

// Keeps the selection in range, ascending and without duplicates. Other methods index the pages
// with it unchecked and take its first entry as the lowest. Selecting is no undo step of its own,
// and an unchanged selection emits nothing.
void PageEditModel::setSelection(QList<int> indices) {
    indices.removeIf([this](int i) { return i < 0 || i >= _state.pages.size(); });
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (indices == _state.selection) return;
    _state.selection = indices;
    emit changed();
}

void PageEditModel::selectAll() {
    QList<int> all;
    for (int i = 0; i < _state.pages.size(); ++i) all.append(i);
    setSelection(all);
}

// True if at least one selected page comes from the input; rotating has no effect on blanks, so a
// selection of blanks alone does not count.
bool PageEditModel::hasSelectedPages() const {
    return std::any_of(_state.selection.begin(), _state.selection.end(), [this](int i) { return !_state.pages[i].isBlank(); });
}

// Single way in for edits that can be undone: the whole present state, selection included, goes on
// the undo stack. Redo is emptied, since its states followed from a list that is now replaced.
// Callers build a full new state and check for no-ops first, as a commit adds a step even for an
// equal state.
void PageEditModel::commit(State next) {
    _undo.append(_state);
    _redo.clear();
    _state = std::move(next);
    emit changed();
}

// Turns are added to the rotation each page already has and brought back into 0 to 270. The second
// + 360 is for negative remainders in C++: 0 - 90 gives -90, then 270, while 270 + 90 gives 0.
// Blanks in a mixed selection are passed over.
bool PageEditModel::rotateSelected(int degrees) {
    if (!hasSelectedPages() || degrees % 90 != 0) return false;
    State next = _state;
    for (const int i : std::as_const(next.selection))
        if (!next.pages[i].isBlank()) next.pages[i].rotation = ((next.pages[i].rotation + degrees) % 360 + 360) % 360;
    commit(next);
    return true;
}

// The new state starts with an empty selection, as the selected pages are gone, and the anchor
// goes with them. Removing all pages is allowed here; refresh() then disables saving until an undo
// brings some back.
bool PageEditModel::removeSelected() {
    if (_state.selection.isEmpty()) return false;
    State next;
    for (int i = 0; i < _state.pages.size(); ++i)
        if (!_state.selection.contains(i)) next.pages.append(_state.pages[i]);
    _anchor = -1;
    commit(next);
    return true;
}

// A gap is a place between pages: 0 is before the first, the page count is after the last. The
// selected pages are gathered there as one block in their present order. For pages A B C D E with
// B and D selected and gap 4, the rest is A C E, two selected pages lie before the gap, so the
// block goes in at 4 - 2 = 2 and gives A C B D E.
bool PageEditModel::moveSelected(int gap) {
    if (_state.selection.isEmpty() || gap < 0 || gap > _state.pages.size()) return false;
    QList<EditedPage> moved;
    QList<EditedPage> rest;
    for (int i = 0; i < _state.pages.size(); ++i) (_state.selection.contains(i) ? moved : rest).append(_state.pages[i]);
    // The gap counts the moved pages before it, which leave.
    const int at = gap - static_cast<int>(std::count_if(_state.selection.begin(), _state.selection.end(), [gap](int i) { return i < gap; }));
    State next;
    next.pages = rest.mid(0, at) + moved + rest.mid(at);
    // Dropping a block where it already stands must not add an undo step or clear the redo stack.
    if (next.pages == _state.pages) return false;
    for (int i = 0; i < moved.size(); ++i) next.selection.append(at + i);
    _anchor = at;
    commit(next);
    return true;
}

// Adds one blank per run of neighbouring selected pages, not one per page. With pages 1 2 3 4 and
// positions 0, 1 and 3 selected, inserting after gives 1 2 blank 3 4 blank. The selection stays on
// the original pages, here at positions 0, 1 and 4, so pressing the button again adds another
// blank at the same places.
bool PageEditModel::insertBlank(bool after) {
    if (_state.selection.isEmpty()) return false;
    State next;
    const QList<int>& selected = _state.selection;
    for (int i = 0; i < _state.pages.size(); ++i) {
        const bool in = selected.contains(i);
        if (in && !after && !selected.contains(i - 1)) next.pages.append(EditedPage{});
        // Taken before the page is appended, so the size is the position the page is about to get,
        // with the blanks added so far counted in.
        if (in) next.selection.append(static_cast<int>(next.pages.size()));
        next.pages.append(_state.pages[i]);
        if (in && after && !selected.contains(i + 1)) next.pages.append(EditedPage{});
    }
    _anchor = next.selection.first();
    commit(next);
    return true;
}

// Swaps the present state with the last snapshot, so redo() can return to it. The selection comes
// back as it was when the undone edit was made, and the anchor is set from it, because the old
// anchor may point at another page or past the end.
void PageEditModel::undo() {
    if (_undo.isEmpty()) return;
    _redo.append(_state);
    _state = _undo.takeLast();
    _anchor = _state.selection.isEmpty() ? -1 : _state.selection.first();
    emit changed();
}

void PageEditModel::redo() {
    if (_redo.isEmpty()) return;
    _undo.append(_state);
    _state = _redo.takeLast();
    _anchor = _state.selection.isEmpty() ? -1 : _state.selection.first();
    emit changed();
}

// Compares the list with the untouched one instead of looking at the history: four right turns of
// a page, or an undo, make it unedited again.
bool PageEditModel::isEdited() const {
    if (_state.pages.size() != _inputPageCount) return true;
    for (int i = 0; i < _state.pages.size(); ++i)
        if (_state.pages[i] != EditedPage{i + 1, 0}) return true;
    return false;
}

// Translates the list into instructions in terms of input page numbers. For a three-page input and
// the list blank, 3 turned by 90, blank, 1 the result is blankBefore 3, order 3 1, rotation 90 for
// 3, blankAfter 3 and deletion 2. Two blanks in a row after page 3 put 3 into blankAfter twice.
PageEdits PageEditModel::edits() const {
    PageEdits edits;
    // One element more than there are pages, so that it can be indexed by the page number itself;
    // element 0 stays unused.
    QList<bool> present(_inputPageCount + 1, false);
    int last = 0;     // the input page placed last
    int leading = 0;  // blank pages before any input page
    for (const EditedPage& page : _state.pages) {
        if (page.isBlank()) {
            if (last) edits.blankAfter.append(last);
            else ++leading;
            continue;
        }
        for (; leading > 0; --leading) edits.blankBefore.append(page.source);
        edits.order.append(page.source);
        if (page.source >= 1 && page.source <= _inputPageCount) present[page.source] = true;
        if (page.rotation) edits.rotations.append({page.source, page.rotation});
        last = page.source;
    }
    // What the walk above did not meet has been removed from the list.
    for (int page = 1; page <= _inputPageCount; ++page)
        if (!present[page]) edits.deletions.append(page);
    return edits;
}

// ---- The grid

PageGridView::PageGridView(PageEditModel* model, QWidget* parent) : QAbstractScrollArea(parent), _model(model) {
    setObjectName(QStringLiteral("pageGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    // An edit can change the number of rows, so the scroll range is worked out anew before the
    // repaint.
    connect(_model, &PageEditModel::changed, this, [this] {
        updateRange();
        viewport()->update();
        setAccessibleName(tr("共 %1 页").arg(_model->pages().size()));
    });
    // The labels are painted: the count is the view's name, for what reads the screen.
    followLook(this, [this] { setAccessibleName(tr("共 %1 页").arg(_model->pages().size())); });
}

PageGridView::~PageGridView() { dropRenders(); }

// Renders are keyed by page number alone. Those asked of one document must not linger when another
// takes its place, or their pictures would stand for pages of the new one with the same numbers.
void PageGridView::dropRenders() {
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
    _pending.clear();
}

// Also takes null, which empties the picture store and stops further requests. The images have to
// go for the same reason as the pending renders: their keys are bare page numbers.
void PageGridView::setDocument(pdf::PdfDocumentPtr document) {
    dropRenders();
    _images.clear();
    _document = std::move(document);
    updateRange();
    viewport()->update();
}

// At least one column, even in a very narrow viewport, because the callers divide by this. The 16
// is the margin of 8 on both sides that cellRect() leaves.
int PageGridView::columns() const { return std::max(1, (viewport()->width() - 16) / cellWidth); }

// Gives viewport coordinates, with the scroll offset already taken off. The columns share the full
// width, so cells grow beyond cellWidth until one more fits: were cellWidth 150, a viewport of 716
// would hold 4 columns of 175 each. gapAt() repeats this arithmetic backwards and has to change
// along with it.
QRect PageGridView::cellRect(int index) const {
    const int cols = columns();
    const int width = (viewport()->width() - 16) / cols;
    return {8 + (index % cols) * width, 8 + (index / cols) * cellHeight - verticalScrollBar()->value(), width, cellHeight};
}

// The cell is shrunk first, so a point in the space between two cells hits neither and gives -1,
// which a plain press takes as clearing the selection.
int PageGridView::indexAt(QPoint point) const {
    for (int i = 0; i < _model->pages().size(); ++i)
        if (cellRect(i).adjusted(8, 6, -8, -6).contains(point)) return i;
    return -1;
}

// Picks the gap nearest to the point: left of a cell's middle is the gap before it, right of it
// the gap after. With 4 columns of 150, an x of 400 inside the margin is in column 2, 100 from its
// left edge and so past 75, which gives row * 4 + 3. Points beyond the last page end up at the
// page count, a valid gap for moveSelected().
int PageGridView::gapAt(QPoint point) const {
    const int count = static_cast<int>(_model->pages().size());
    const int cols = columns();
    const int width = (viewport()->width() - 16) / cols;
    const int row = (point.y() + verticalScrollBar()->value() - 8) / cellHeight;
    if (point.y() + verticalScrollBar()->value() < 8) return 0;
    const int x = point.x() - 8;
    const int col = std::clamp(x / std::max(1, width), 0, cols - 1);
    const int index = row * cols + col + (x - col * width > width / 2 ? 1 : 0);
    return std::clamp(index, 0, count);
}

QString PageGridView::pageLabel(const EditedPage& page) {
    return page.isBlank() ? tr("空白页") : tr("第 %1 页").arg(page.source);
}

// Rounds the rows up: 7 pages in 4 columns are (7 + 3) / 4 = 2 rows. Columns depend on the
// viewport's width and rows on the model, so this has to run after a resize as well as after an
// edit.
void PageGridView::updateRange() {
    const int rows = (static_cast<int>(_model->pages().size()) + columns() - 1) / columns();
    verticalScrollBar()->setRange(0, std::max(0, rows * cellHeight + 16 - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void PageGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

// Cells are placed from the scroll bar's value while painting, so a repaint is all a scroll needs.
// It also requests the pages that have just come into view.
void PageGridView::scrollContentsBy(int, int) { viewport()->update(); }

namespace {

// The page box inside a cell, its label under it.
QRectF boxIn(const QRect& cell) { return QRectF(cell).adjusted(10, 8, -10, -30); }

}  // namespace

// Asks for the pictures of the input pages in view that are neither stored nor on their way.
// Pictures are kept by input page and unturned, so moving or rotating a page needs no new render;
// the turn is applied while painting.
void PageGridView::requestVisible() {
    if (!_document) return;
    const QList<EditedPage>& pages = _model->pages();
    QSet<int> wanted;
    for (int i = 0; i < pages.size(); ++i)
        if (!pages[i].isBlank() && cellRect(i).intersects(viewport()->rect())) wanted.insert(pages[i].source);
    // Pages that left the grid's sight stop drawing.
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (!wanted.contains(it.key())) {
            it->cancel();
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    const qreal ratio = viewport()->devicePixelRatioF();
    // Measured on a cell of the nominal size, not the stretched one on screen, so the requested
    // zoom does not change with the window's width.
    const QRectF box = boxIn(QRect(0, 0, cellWidth, cellHeight));
    for (const int page : std::as_const(wanted)) {
        // The document's own page count is checked too, because the numbers come from the model,
        // which is set separately from the document.
        if (_images.contains(page) || _pending.contains(page) || page > _document->pageCount()) continue;
        const QSizeF size = _document->geometry(page).size();
        // Large enough for the page standing or lying.
        const qreal zoom = std::max(box.width(), box.height()) / std::max(size.width(), size.height());
        pdf::RenderRequest request{page, zoom, ratio, QRect(), pdf::Priority::thumbnail};
        request.keep = false;
        // The page number is captured by value, as the answer may come after this loop has ended.
        // The repaint it asks for is what puts the picture on screen.
        pdf::RenderTicket ticket = _document->render(request, this, [this, page](const QImage& image) {
            _pending.remove(page);
            if (!image.isNull()) _images.insert(page, new QImage(image));
            viewport()->update();
        });
        if (ticket.isValid()) _pending.insert(page, ticket);
    }
}

void PageGridView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), themeColor("surface"));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<EditedPage>& pages = _model->pages();
    const QColor primary = themeColor("primary");
    QFont label = painter.font();
    label.setPixelSize(12);
    painter.setFont(label);
    for (int i = 0; i < pages.size(); ++i) {
        const QRect cell = cellRect(i);
        if (!cell.intersects(viewport()->rect())) continue;
        const EditedPage& page = pages[i];
        const bool selected = _model->selection().contains(i);
        const QRectF box = boxIn(cell);
        if (selected) {
            QPainterPath tint;
            tint.addRoundedRect(QRectF(cell).adjusted(4, 2, -4, -2), 8, 8);
            painter.fillPath(tint, themeTint("primary", 0.1));
        }
        // The page as it will be: its size from the document, turned.
        const int source = page.isBlank() ? anchorOf(pages, i) : page.source;
        QSizeF size = _document && source >= 1 && source <= _document->pageCount() ? _document->geometry(source).size()
                                                                                  : QSizeF(595, 842);
        // Width and height change places for 90 and 270, where the remainder is 90, but not for 0
        // and 180.
        if (page.rotation % 180) size.transpose();
        const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF sheet(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.fillRect(sheet.translated(0, 2), QColor(0, 0, 0, 12));
        painter.fillRect(sheet, pdf::pagePaper(pdf::PageTone::normal));  // pages stay white in any theme
        if (page.isBlank()) {
            painter.setPen(QPen(themeColor("outline"), 1, Qt::DashLine));
            painter.drawRect(sheet.adjusted(4, 4, -4, -4));
        } else if (const QImage* image = _images.object(page.source)) {
            painter.save();
            painter.translate(sheet.center());
            painter.rotate(page.rotation);
            // The painter is already turned, so the picture is laid out in its unturned shape. A
            // sheet of 120 by 85 for a page turned by 90 is drawn as 85 by 120, which the rotation
            // makes cover the sheet exactly.
            const QSizeF drawn = page.rotation % 180 ? fitted.transposed() : fitted;
            painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), *image);
            painter.restore();
        }
        painter.setPen(selected ? QPen(primary, 2) : QPen(themeColor("outlineVariant"), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(sheet);
        painter.setPen(selected ? primary : themeColor("onSurfaceVariant"));
        QString caption = pageLabel(page);
        if (page.rotation) caption += QStringLiteral(" · %1°").arg(page.rotation);
        painter.drawText(QRectF(cell.left(), box.bottom() + 4, cell.width(), 20), Qt::AlignHCenter | Qt::AlignTop, caption);
    }
    if (_dragging && _dropGap >= 0 && !pages.isEmpty()) {
        // The gap after the last page has no cell of its own, so the mark goes on the right edge
        // of the last cell instead of the left edge of the next.
        const bool end = _dropGap >= pages.size();
        const QRect cell = cellRect(end ? static_cast<int>(pages.size()) - 1 : _dropGap);
        const int x = end ? cell.right() : cell.left();
        painter.fillRect(QRectF(x - 1.5, cell.top() + 6, 3, cell.height() - 12), primary);
    }
    // Done on each paint, so scrolling, resizing and editing need no request of their own: they
    // cause a repaint, and that one finds out what is missing.
    requestVisible();
}

// Decides what the press means and leaves the rest to move and release through _pressed: -1 is a
// press on no page, 0 or more a page whose click waits for the release, and -2 a click already
// carried out.
void PageGridView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    _pressAt = event->position().toPoint();
    _pressed = indexAt(_pressAt);
    _dragging = false;
    const bool toggle = event->modifiers() & Qt::ControlModifier;
    const bool range = event->modifiers() & Qt::ShiftModifier;
    if (_pressed < 0) {
        if (!toggle && !range) _model->setSelection({});
        return;
    }
    // A plain press on a selected page may start dragging them all: it selects only that page once
    // released without a drag.
    if (!toggle && !range && _model->selection().contains(_pressed)) return;
    _model->click(_pressed, toggle, range);
    _pressed = -2;  // handled; a drag moves the selection
}

void PageGridView::mouseMoveEvent(QMouseEvent* event) {
    // Only -1 rules out a drag. The value -2 passes, so a page can be selected and dragged off in
    // a single gesture.
    if (_pressed == -1 || !(event->buttons() & Qt::LeftButton) || _model->selection().isEmpty()) return;
    const QPoint at = event->position().toPoint();
    if (!_dragging && (at - _pressAt).manhattanLength() < QApplication::startDragDistance()) return;
    _dragging = true;
    // Near the top or bottom edge each move scrolls the grid by 20. This comes before gapAt(),
    // which reads the scroll value, so that the mark fits the new position.
    if (at.y() < 24) verticalScrollBar()->setValue(verticalScrollBar()->value() - 20);
    else if (at.y() > viewport()->height() - 24) verticalScrollBar()->setValue(verticalScrollBar()->value() + 20);
    _dropGap = gapAt(at);
    viewport()->update();
}

void PageGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The gap is taken from the point of release, not from the last move. A drop that changes
    // nothing is turned down by moveSelected().
    if (_dragging) _model->moveSelected(gapAt(event->position().toPoint()));
    else if (_pressed >= 0) _model->click(_pressed);
    _pressed = -1;
    _dragging = false;
    _dropGap = -1;
    viewport()->update();
}

// ---- The screen

PageEditorScreen::PageEditorScreen(QWidget* parent)
    : QWidget(parent), _grid(new PageGridView(&_model, this)), _panel(new ToolJobPanel(this)),
      _fileBox(valueBox(QStringLiteral("fileBox"), this)), _locationBox(valueBox(QStringLiteral("locationBox"), this)),
      _status(new QLabel(this)), _outputName(new QLineEdit(this)), _asNew(new QRadioButton(this)),
      _replace(new QRadioButton(this)), _replaceNote(new QLabel(this)) {
    setObjectName(QStringLiteral("pageEditorScreen"));
    QHBoxLayout* halves = formHalves(this, QStringLiteral("auto_awesome_motion"), [] { return tr("页面编辑"); });
    QWidget* panel = halves->parentWidget();

    // Left: the tools over the pages.
    auto* left = new QVBoxLayout();
    left->setSpacing(10);
    left->addWidget(withText(formHeading(QString(), panel), [] { return tr("页面"); }));
    auto* tools = new QHBoxLayout();
    tools->setSpacing(6);
    // The label is kept as a pointer and translated inside the inner lambda; that is sound only
    // because the callers pass string literals, which live as long as the program.
    const auto tool = [&](const char* name, const char* label, auto action) {
        QPushButton* button = withText(outlinedButton(QString(), panel), [label] { return tr(label); });
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, action);
        tools->addWidget(button);
        return button;
    };
    // The order counts: refresh() addresses the first two entries as the rotate buttons. Undo and
    // redo stay out of this list because they do not depend on a selection.
    _pageButtons << tool("rotateLeft", QT_TR_NOOP("左转"), [this] { _model.rotateSelected(-90); })
                 << tool("rotateRight", QT_TR_NOOP("右转"), [this] { _model.rotateSelected(90); })
                 << tool("deletePages", QT_TR_NOOP("删除"), [this] { _model.removeSelected(); })
                 << tool("blankBefore", QT_TR_NOOP("前插空白页"), [this] { _model.insertBlank(false); })
                 << tool("blankAfter", QT_TR_NOOP("后插空白页"), [this] { _model.insertBlank(true); });
    tools->addStretch(1);
    _undoButton = tool("undoButton", QT_TR_NOOP("撤销"), [this] { _model.undo(); });
    _redoButton = tool("redoButton", QT_TR_NOOP("重做"), [this] { _model.redo(); });
    left->addLayout(tools);
    _status->setObjectName(QStringLiteral("loadStatus"));
    _status->setWordWrap(true);
    left->addWidget(_status);
    left->addWidget(_grid, 1);
    halves->addLayout(left, 2);

    // Right: the file, where the result goes, and the buttons.
    auto* right = new QVBoxLayout();
    right->setSpacing(10);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("选择文件"); }));
    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(_fileBox, 1);
    QPushButton* browseFile = withText(outlinedButton(QString(), panel), [] { return tr("浏览"); });
    browseFile->setObjectName(QStringLiteral("browseFile"));
    connect(browseFile, &QPushButton::clicked, this, [this] {
        const QString path = chooseFileToOpen(this, tr("选择 PDF 文件"), tr("PDF 文件 (*.pdf)"));
        if (!path.isEmpty()) setInputFile(path);
    });
    fileRow->addWidget(browseFile);
    right->addLayout(fileRow);
    right->addSpacing(14);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("保存方式"); }));
    _asNew->setObjectName(QStringLiteral("saveAsNew"));
    _replace->setObjectName(QStringLiteral("replaceOriginal"));
    // Checked before toggled is connected below. That signal runs refresh(), which uses _save, and
    // the button is not created until further down.
    _asNew->setChecked(true);
    right->addWidget(_asNew);
    right->addWidget(_replace);
    _replaceNote->setObjectName(QStringLiteral("replaceNote"));
    _replaceNote->setWordWrap(true);
    right->addWidget(_replaceNote);
    // Listening to one button is enough: radio buttons under the same parent exclude each other,
    // so choosing the other one toggles this one too.
    connect(_asNew, &QRadioButton::toggled, this, &PageEditorScreen::refresh);
    right->addSpacing(14);
    addOutputFields(right, _outputName, _locationBox, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("选择保存位置"), _folder);
        if (!folder.isEmpty()) {
            _folder = folder;
            refresh();
        }
    }, panel);
    right->addStretch(1);
    right->addWidget(_panel);
    _save = withText(filledButton(QString(), panel), [] { return tr("保存"); });
    _save->setObjectName(QStringLiteral("startButton"));
    connect(_save, &QPushButton::clicked, this, &PageEditorScreen::save);
    addFormFooter(right, this, _save, panel);
    halves->addLayout(right, 1);

    connect(&_model, &PageEditModel::changed, this, &PageEditorScreen::refresh);
    connect(_panel, &ToolJobPanel::jobFinished, this, [this](const ToolResult&) { refresh(); });
    // Placed after the widgets have been made, because refresh() at its end touches nearly all of
    // them.
    followLook(this, [this] {
        _asNew->setText(tr("另存为新文件"));
        _replace->setText(tr("替换原文件"));
        _undoButton->setToolTip(tr("撤销 (Ctrl+Z)"));
        _redoButton->setToolTip(tr("重做 (Ctrl+Y)"));
        // The indicator drawn from roles: the style's own is dark on dark.
        const QString radio = QStringLiteral("QRadioButton { color: %1; spacing: 8px; }"
                                             "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 8px;"
                                             " border: 2px solid %2; background: transparent; }"
                                             "QRadioButton::indicator:checked { border: 2px solid %3; background: %3; }")
                                  .arg(themeColor("onSurface").name(), themeColor("outline").name(), themeColor("primary").name());
        _asNew->setStyleSheet(radio);
        _replace->setStyleSheet(radio);
        _replaceNote->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("onSurfaceVariant").name()));
        _outputName->setPlaceholderText(tr("请输入输出文件名"));
        refresh();
    });
}

PageEditorScreen::~PageEditorScreen() = default;

// Starts over with another file: suggests a name and folder for the result, forgets the old
// password and error, and empties grid and model before loading. The request is dropped without a
// message while a job is running.
void PageEditorScreen::setInputFile(const QString& path) {
    if (_panel->isBusy()) return;
    _input = QFileInfo(path).absoluteFilePath();
    _folder = QFileInfo(_input).absolutePath();
    // Only the last suffix is cut off, so "report.v2.pdf" suggests "report.v2-编辑.pdf".
    _outputName->setText(tr("%1-编辑.pdf").arg(QFileInfo(_input).completeBaseName()));
    _password.clear();
    _error.clear();
    _grid->setDocument(nullptr);
    _model.reset(0);
    load(_input);
}

// Opens the file without blocking the window and calls itself again with what the user typed if a
// password is needed. The parameters are taken by value, since the coroutine outlives the call
// that started it and references could dangle.
QCoro::Task<> PageEditorScreen::load(QString path, QByteArray password) {
    // The screen may be destroyed while the file is being opened, so this is tested before members
    // are touched after the wait.
    QPointer<PageEditorScreen> self(this);
    const int generation = ++_loading;
    refresh();
    pdf::PdfDocument::OpenResult result = co_await pdf::PdfDocument::open(path, password);
    if (!self || generation != _loading) co_return;
    if (result.error == pdf::OpenError::passwordRequired || result.error == pdf::OpenError::wrongPassword) {
        const std::optional<QByteArray> given = askPassword(this, path, result.error == pdf::OpenError::wrongPassword);
        if (!self || generation != _loading) co_return;
        // Without an answer the code goes on below, where the missing document makes the password
        // error the one that is shown.
        if (given) {
            load(path, *given);
            co_return;
        }
    }
    // Zero also tells refresh() that nothing is being read, so it has to be set before the status
    // is worked out again.
    _loading = 0;
    if (!result.document) {
        _error = pdf::openErrorMessage(result.error);
        refresh();
        co_return;
    }
    _password = password;
    // The document comes before the reset: the model's changed signal runs refresh(), which
    // enables the controls only if the grid already has one.
    _grid->setDocument(result.document);
    _model.reset(result.document->pageCount());
    emit inputLoaded();
}

QString PageEditorScreen::loadError() const { return _error; }

// Makes a usable path from whatever is in the name field: an empty name falls back to the
// suggested one, "out" becomes "out.pdf", and "out.PDF" is left alone because the suffix is
// compared without regard to case.
QString PageEditorScreen::outputPath() const {
    QString name = _outputName->text().trimmed();
    if (name.isEmpty()) name = tr("%1-编辑.pdf").arg(QFileInfo(_input).completeBaseName());
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");
    return QDir(_folder).filePath(name);
}

void PageEditorScreen::setOutputPath(const QString& path) {
    _folder = QFileInfo(path).absolutePath();
    _outputName->setText(QFileInfo(path).fileName());
    refresh();
}

void PageEditorScreen::setReplaceOriginal(bool replace) { (replace ? _replace : _asNew)->setChecked(true); }

// Derives the state of the controls and texts from the model, the grid, the job panel and the
// fields. It does not change the model, so it can be connected to the model's changed signal
// without going round in circles.
void PageEditorScreen::refresh() {
    const bool ready = _grid->document() && !_panel->isBusy();
    const bool selected = ready && !_model.selection().isEmpty();
    for (QPushButton* button : std::as_const(_pageButtons)) button->setEnabled(selected);
    // Turning asks for a page that is not blank.
    _pageButtons[0]->setEnabled(selected && _model.hasSelectedPages());
    _pageButtons[1]->setEnabled(selected && _model.hasSelectedPages());
    _undoButton->setEnabled(ready && _model.canUndo());
    _redoButton->setEnabled(ready && _model.canRedo());
    // Asks for pages, not for edits, so an unchanged document can be saved under a new name.
    _save->setEnabled(ready && !_model.pages().isEmpty());
    const bool replacing = _replace->isChecked();
    _outputName->setEnabled(!replacing);
    _locationBox->setEnabled(!replacing);
    showValue(_fileBox, QDir::toNativeSeparators(_input), tr("请选择 PDF 文件"));
    showValue(_locationBox, QDir::toNativeSeparators(_folder), tr("选择保存位置"));
    _replaceNote->setText(_input.isEmpty() ? tr("原文件将改名保留为 .bak 备份")
                                           : tr("原文件将改名保留为“%1”").arg(QFileInfo(_input).fileName() + QStringLiteral(".bak")));
    QString status;
    QString role = QStringLiteral("onSurfaceVariant");
    // The first case that fits wins: no file, then reading, then an error, then the page count.
    if (_input.isEmpty()) status = tr("选择一个 PDF 文件，在这里编辑它的页面");
    else if (_loading) status = tr("正在读取…");
    else if (!_error.isEmpty()) {
        status = _error;
        role = QStringLiteral("error");
    } else if (_grid->document())
        status = tr("共 %1 页，已选 %2 页。拖动页面可调整顺序").arg(_model.pages().size()).arg(_model.selection().size());
    _status->setText(status);
    _status->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor(role.toLatin1().constData()).name()));
}

void PageEditorScreen::save() {
    // Goes by the button, so a call from code is held to the same conditions as a click.
    if (!_save->isEnabled()) return;
    if (!_replace->isChecked()) {
        start(outputPath(), false);
        return;
    }
    const QString name = QFileInfo(_input).fileName();
    QMessageBox box(QMessageBox::Question, tr("替换原文件"),
                    tr("编辑后的页面将替换“%1”。\n原文件会先改名为“%2”，保留在同一文件夹中。").arg(name, name + QStringLiteral(".bak")),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("replaceConfirmation"));
    QPushButton* yes = box.addButton(tr("替换"), QMessageBox::AcceptRole);
    box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.exec();
    // Closing the box in any other way counts as a no and leaves the file alone.
    if (box.clickedButton() == yes) start(_input, true);
}

// Collects all that the job needs as copies beforehand. The worker runs on its own thread and must
// not read the model or the widgets, which belong to the window's thread.
void PageEditorScreen::start(const QString& target, bool replacing) {
    const pdf::tools::Input input{_input, _password, {}};
    const PageEdits edits = _model.edits();
    // In place of the original: written beside it under a name of its own, then swapped in.
    const QString written = replacing ? QDir(_folder).filePath(QStringLiteral(".%1.%2.pdf")
                                                                   .arg(QFileInfo(_input).completeBaseName(),
                                                                        QUuid::createUuid().toString(QUuid::Id128).left(8)))
                                      : target;
    auto* job = new ToolJob(
        [input, edits, written, replacing](const std::atomic<bool>* cancel, const pdf::tools::Progress& progress) {
            ToolResult result = pdf::tools::editPages(input, written, edits, cancel, progress);
            // The swap is tried only after a successful edit, so a failed or cancelled one leaves
            // the original where it is.
            if (!replacing || !result.ok()) return result;
            return putInPlace(written, input.path, cancel, result);
        },
        this);
    _panel->track(job);
    // The list still speaks of the old file's page numbers. Kept after a replacement, it would
    // apply the same moves and turns a second time at the next save. After a failure the edits
    // stay, so the user can try again.
    if (replacing)
        connect(job, &ToolJob::finished, this, [this](const ToolResult& result) {
            // The file is now the edited one: its pages are the new input.
            if (result.ok()) setInputFile(_input);
        });
    refresh();
}

// Receives the keys that the focused child leaves unhandled, so a Backspace used by the name field
// edits the text and deletes no pages. No button state is checked, because the model's methods do
// nothing on an empty selection or history.
void PageEditorScreen::keyPressEvent(QKeyEvent* event) {
    if (!_grid->document() || _panel->isBusy()) return QWidget::keyPressEvent(event);
    if (event->matches(QKeySequence::Undo)) _model.undo();
    else if (event->matches(QKeySequence::Redo) || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier))
        _model.redo();
    else if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) _model.removeSelected();
    else if (event->matches(QKeySequence::SelectAll)) _model.selectAll();
    else return QWidget::keyPressEvent(event);
}

}  // namespace pagora

#include "moc_page_editor_screen.cpp"
