/*
 * Searches the book's text from a field and lists the matches under a header for each page.
 * SearchPanel hands the typed text to the reader; the reader's text searcher collects matches and
 * signals `changed`, upon which TextSearchView appends rows for the new ones. Rows are painted by
 * hand at one fixed height, so row numbers and scroll positions convert into each other by that
 * height. Only pages with a match in sight hold their text, through the counting PdfPageTextCache.
 * The current match lives in the searcher, shared by the list, its buttons, Enter in the field and
 * MatchStepper.
 */
#include "ui/viewer/widgets/lsb/search_panel.h"

#include "platform/pdf/text_searcher.h"
#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/tint.h"
#include "ui/viewer/vm/reader_vm.h"
#include "utils/when_ready.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pagora {

namespace {

// The height kept free above the rows, 40 in all. The positions in resizeEvent() and
// updateButtons() are laid out within it.
constexpr int controlsHeight = 4 + 32 + 4;  // progress, buttons, gap

}  // namespace

// ---- page texts --------------------------------------------------------------------------------

void PdfPageTextCache::loadText(int pageNumber, QObject* receiver, Ready ready) {
    // Each call counts one holder and must be matched by one releaseText(). A text that is already
    // loaded is handed over at once, before this method returns; otherwise the callback waits in
    // the entry.
    std::shared_ptr<Entry>& entry = _entries[pageNumber];
    if (!entry) entry = std::make_shared<Entry>();
    ++entry->count;
    if (entry->loaded) {
        ready(entry->text);
        return;
    }
    entry->waiting.append({receiver, std::move(ready)});
    // The first to wait starts the load and later callers only join the queue. Without a searcher
    // nothing is started.
    if (entry->waiting.size() > 1 || !_searcher) return;  // one loader at a time
    ++_loads;
    // The handler keeps its own share of the entry, so the entry outlives a releaseText() that
    // comes during the load. A request after such a release makes a new entry and loads again.
    whenReady(_searcher->loadText(pageNumber), _searcher, [entry](std::shared_ptr<const pdf::PageText> text) {
        entry->text = std::move(text);
        // Set before the callbacks run, so one that asks for the same page again is answered
        // directly. A null text also counts as loaded and is not asked for again while the entry
        // is held.
        entry->loaded = true;
        // The queue is emptied before the first callback is called, so a callback cannot alter the
        // list being walked.
        for (auto& [target, done] : std::exchange(entry->waiting, {}))
            if (target) done(entry->text);
    });
}

void PdfPageTextCache::releaseText(int pageNumber) {
    const auto found = _entries.find(pageNumber);
    if (found == _entries.end()) return;
    // The last holder's release drops the entry and with it the cache's share of the text; an
    // unknown page is ignored above.
    if (--(*found)->count <= 0) _entries.erase(found);
}

// ---- result rows -------------------------------------------------------------------------------

TextSearchView::TextSearchView(ReaderViewModel* reader, QWidget* parent)
    : QAbstractScrollArea(parent), _reader(reader), _searcher(&reader->textSearcher()), _pageTexts(_searcher),
      _progress(new QProgressBar(this)), _previous(new QToolButton(this)), _next(new QToolButton(this)),
      _count(new QLabel(this)) {
    setObjectName(QStringLiteral("textSearchView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A wheel notch moves a row and a half, as in the outline.
    verticalScrollBar()->setSingleStep(rowHeight / 2);
    _count->setObjectName(QStringLiteral("matchCount"));
    QFont countFont = _count->font();
    countFont.setPixelSize(12);
    _count->setFont(countFont);
    followLook(this, [this] {
        _count->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("onSurfaceVariant").name()));
        updateButtons();  // the count in the language now chosen
        // The page headers are painted: the first in sight names the list, for what reads the screen.
        nameAfterFirstHeader();
    });
    // The progress bar, buttons and count are children of the view and not of its viewport, so
    // they stay in this strip while the rows scroll.
    setViewportMargins(0, controlsHeight, 0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    for (auto [button, icon, name] : {std::make_tuple(_previous, "keyboard_arrow_up", "previousMatch"),
                                      std::make_tuple(_next, "keyboard_arrow_down", "nextMatch")}) {
        button->setObjectName(QLatin1String(name));
        button->setText(QLatin1String(icon));
        button->setFont(iconFont(18));
        button->setAutoRaise(true);
        button->setFixedSize(32, 32);
    }
    // The searcher has to move first, since the scrolling reads its current index.
    connect(_previous, &QToolButton::clicked, this, [this] {
        _searcher->goToPreviousMatch();
        _conditionScrollPosition();
    });
    connect(_next, &QToolButton::clicked, this, [this] {
        _searcher->goToNextMatch();
        _conditionScrollPosition();
    });
    _scroll.setDuration(300);
    _scroll.setEasingCurve(QEasingCurve::OutCubic);
    // The animation only moves the scroll bar; the bar's movement then reaches scrollContentsBy(),
    // which fetches texts and repaints.
    connect(&_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    connect(_searcher, &pdf::PdfTextSearcher::changed, this, &TextSearchView::_searchResultUpdated);
    // Takes up what the searcher already holds, for a view made after a search was run.
    _searchResultUpdated();
}

TextSearchView::~TextSearchView() {
    for (const int page : std::as_const(_heldPages)) _pageTexts.releaseText(page);
}

// Runs on every change of the searcher and only adds to the rows. It relies on the matches of one
// session being appended in page order; a new session number is what clears the list.
void TextSearchView::_searchResultUpdated() {
    if (_searchSession != _searcher->searchSession()) {
        // A new query: the old rows go before the first new matches come.
        _searchSession = _searcher->searchSession();
        _items.clear();
        _matchRow.clear();
        for (const int page : std::as_const(_heldPages)) _pageTexts.releaseText(page);
        _heldPages.clear();
        _texts.clear();
        // The rows are emptied before the bar moves, as that movement calls holdVisibleTexts(),
        // which would otherwise take the old rows for the new matches.
        verticalScrollBar()->setValue(0);
    }
    const QList<pdf::PdfTextMatch>& matches = _searcher->matches();
    // `_matchRow` has one element per match already listed, so its size is the first match without
    // a row.
    for (qsizetype m = _matchRow.size(); m < matches.size(); ++m) {
        // A header is stored as the negative page number, a match as its index from 0, so pages
        // must count from 1. Matches on pages 3, 3 and 5 give the items -3, 0, 1, -5, 2 and the
        // match rows 1, 2, 4.
        if (m == 0 || matches[m].pageNumber != matches[m - 1].pageNumber) _items.append(-matches[m].pageNumber);
        _matchRow.append(static_cast<int>(_items.size()));
        _items.append(static_cast<int>(m));
    }
    // Progress while the search runs; indeterminate until the page counts are known.
    _progress->setVisible(_searcher->isSearching());
    if (_searcher->searchingPageNumber() && _searcher->totalPageCount() && *_searcher->totalPageCount() > 0) {
        _progress->setRange(0, *_searcher->totalPageCount());
        _progress->setValue(*_searcher->searchingPageNumber());
    } else {
        _progress->setRange(0, 0);
    }
    updateButtons();
    updateRange();
    nameAfterFirstHeader();
    viewport()->update();
}

void TextSearchView::updateButtons() {
    const std::optional<int> current = _searcher->currentIndex();
    // Going back needs a current match with one before it, so it is off at index 0 and when there
    // is none.
    _previous->setEnabled(current && *current >= 1);
    _next->setEnabled(current.value_or(0) < _searcher->matches().size());
    _count->setText(countText());
    // The label is fitted to its text first because the next line centres it by its height: 16
    // high, it sits at 4 + (32 - 16) / 2 = 12.
    _count->adjustSize();
    _count->move(12, 4 + (32 - _count->height()) / 2);
}

QString TextSearchView::countText() const {
    const qsizetype total = _searcher->matches().size();
    // With no matches, the message appears only after a finished search for some text; while
    // searching, or with nothing asked, the count stays empty.
    if (total == 0) return _searcher->isSearching() || _searcher->searchedQuery().isEmpty() ? QString() : tr("未找到匹配项");
    const std::optional<int> current = _searcher->currentIndex();
    // The index counts from 0 and the text from 1: index 2 of 15 reads "第 3 / 15 个". Without a
    // usable index only the total is given.
    if (current && *current >= 0 && *current < total) return tr("第 %1 / %2 个").arg(*current + 1).arg(total);
    return tr("共 %1 个").arg(total);
}

// Brings the current match's row into view by the shortest way: a row below ends flush with the
// bottom, a row above with the top, and one wholly in sight moves nothing.
void TextSearchView::_conditionScrollPosition() {
    const std::optional<int> current = _searcher->currentIndex();
    if (current && *current < _matchRow.size()) {
        // `_matchRow` already counts the page headers, so the position follows from the row alone.
        const int top = _matchRow[*current] * rowHeight;
        const int bottom = top + rowHeight;
        const int offset = verticalScrollBar()->value();
        const int visible = viewport()->height();
        std::optional<int> target;
        if (bottom > offset + visible)
            target = bottom - visible;
        else if (top < offset)
            target = top;
        if (target) {
            // A running animation is stopped and the new one starts from the present offset, so
            // quick steps continue from where the list is.
            _scroll.stop();
            _scroll.setStartValue(offset);
            _scroll.setEndValue(*target);
            _scroll.start();
        }
    }
    updateButtons();
    viewport()->update();
}

// To be called when the number of rows or the height of the view changes. The bar counts in pixels
// and ends where the last row touches the bottom; fewer rows than fill the view give 0.
void TextSearchView::updateRange() {
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(_items.size()) * rowHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // Needed even if the bar did not move, as new rows or a taller view can bring other pages into
    // sight.
    holdVisibleTexts();
}

void TextSearchView::holdVisibleTexts() {
    // The rows in sight hold their pages' texts; the others let them go.
    QSet<int> wanted;
    // Rounded down, so a row that is partly above the edge counts as in sight.
    const int first = verticalScrollBar()->value() / rowHeight;
    const int last = std::min(static_cast<int>(_items.size()) - 1, (verticalScrollBar()->value() + viewport()->height()) / rowHeight);
    const QList<pdf::PdfTextMatch>& matches = _searcher->matches();
    for (int row = std::max(0, first); row <= last; ++row)
        if (_items[row] >= 0 && _items[row] < matches.size()) wanted.insert(matches[_items[row]].pageNumber);
    // The difference of the two sets decides: pages held but not wanted are released, pages wanted
    // but not held are loaded. A page is thus held once, however many of its rows are in sight,
    // and the counts in the cache stay even.
    QSet<int> gone = _heldPages;
    gone.subtract(wanted);
    for (const int page : std::as_const(gone)) {
        _pageTexts.releaseText(page);
        _heldPages.remove(page);
        _texts.remove(page);
    }
    QSet<int> coming = wanted;
    coming.subtract(_heldPages);
    for (const int page : std::as_const(coming)) {
        // Entered before the load, because a cached text calls back at once and the callback looks
        // for the page in this set.
        _heldPages.insert(page);
        _pageTexts.loadText(page, this, [this, page](std::shared_ptr<const pdf::PageText> text) {
            // The page may have been scrolled away before its text came, and the text may be null;
            // the row is then painted from the match alone.
            if (!_heldPages.contains(page) || !text) return;
            _texts.insert(page, std::move(text));
            viewport()->update();
        });
    }
}

// Splits the line around a match into the text before it, the match and the text after it. For
// "ab\ncd ef\ngh" with a fragment at 3 of length 5 and offsets 3 and 5, the line starts at 3, the
// match runs from 6 to 8, and the result is "cd ", "ef" and an empty string.
std::tuple<QString, QString, QString> TextSearchView::lineAround(const pdf::PdfTextMatch& match, const QString& text) {
    if (match.fragments.isEmpty()) return {};
    const int start = match.fragments.first().index + match.startOffset;
    const int end = match.fragments.last().index + match.endOffset;
    // When no line break comes before, lastIndexOf() gives -1 and the line starts at 0.
    const int lineStart = static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), std::max(0, match.fragments.first().index - 1))) + 1;
    int lineEnd = static_cast<int>(text.indexOf(QLatin1Char('\n'), match.fragments.last().index + match.fragments.last().length));
    // The last line of a page has no break after it and runs to the end of the text.
    if (lineEnd < 0) lineEnd = static_cast<int>(text.size());
    // QString::mid() takes a negative length as "to the end", so neither the length before the
    // match nor the one after it may fall below 0.
    const int from = std::min(lineStart, start);
    return {text.mid(from, start - from), text.mid(start, end - start), text.mid(end, std::max(0, lineEnd - end))};
}

QString TextSearchView::pageHeader(int pageNumber) { return tr("第 %1 页").arg(pageNumber); }

void TextSearchView::nameAfterFirstHeader() {
    // Walks up from the topmost row in sight to the header it belongs to. With the items -3, 0, 1,
    // -5, 2 and row 2 at the top, the name is that of page 3. An empty list clears the name.
    const int first = std::max(0, verticalScrollBar()->value() / rowHeight);
    for (qsizetype row = first; row >= 0 && row < _items.size(); --row)
        if (_items[row] < 0) return setAccessibleName(pageHeader(-_items[row]));
    setAccessibleName(QString());
}

void TextSearchView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), themeColor("surfaceContainerLow"));
    const QList<pdf::PdfTextMatch>& matches = _searcher->matches();
    const int offset = verticalScrollBar()->value();
    const int first = offset / rowHeight;
    // Only rows in sight are drawn, so the cost of painting does not grow with the number of
    // matches.
    const int last = std::min(static_cast<int>(_items.size()) - 1, (offset + viewport()->height()) / rowHeight);
    const std::optional<int> current = _searcher->currentIndex();
    QFont header = font();
    header.setPixelSize(16);
    header.setBold(true);
    QFont body = font();
    body.setPixelSize(14);
    for (int row = std::max(0, first); row <= last; ++row) {
        const QRect rect(0, row * rowHeight - offset, viewport()->width(), rowHeight);
        const int item = _items[row];
        if (item < 0) {
            painter.setFont(header);
            painter.setPen(themeColor("onSurface"));
            painter.drawText(rect.adjusted(12, 0, -12, -10), Qt::AlignLeft | Qt::AlignBottom, pageHeader(-item));
            continue;
        }
        // Rows are made when the searcher signals, so an index is checked against the matches it
        // has now.
        if (item >= matches.size()) continue;
        const pdf::PdfTextMatch& match = matches[item];
        if (current && *current == item) {
            QColor selection = palette().color(QPalette::Highlight);
            selection.setAlphaF(0.25);
            painter.fillRect(rect, selection);
        }
        // The line around the match, the match on yellow.
        QString before, found, after;
        if (const auto text = _texts.value(match.pageNumber)) {
            std::tie(before, found, after) = lineAround(match, text->text());
        } else {
            // Until the page's text is there, the fragments' whole text stands in, without the
            // rest of the line.
            for (const pdf::TextFragment& fragment : match.fragments) found += fragment.text;
        }
        painter.setFont(body);
        const QRect inner = rect.adjusted(3 + 8, 3, -3 - 8, -3);
        // Measured with the font that is drawn, since the three pieces are set one after another
        // by their widths. The text before the match gets a third at most: 70 of an inner width of
        // 210.
        const QFontMetrics metrics(body);
        // Keep the match in view: start the line shortly before it when the line is long.
        if (metrics.horizontalAdvance(before) > inner.width() / 3)
            before = QStringLiteral("…") + metrics.elidedText(before, Qt::ElideLeft, inner.width() / 3).mid(1);
        int x = inner.left();
        // Half the ascent below the middle puts the letters about in the centre: a middle of 30
        // and an ascent of 14 give 36.
        const int baseline = inner.center().y() + metrics.ascent() / 2 - 1;
        painter.setPen(themeColor("onSurface"));
        painter.drawText(x, baseline, before);
        x += metrics.horizontalAdvance(before);
        const int foundWidth = metrics.horizontalAdvance(found);
        painter.fillRect(QRect(x, baseline - metrics.ascent(), foundWidth, metrics.height()), QColor(255, 235, 59));
        painter.setPen(Qt::black);  // dark on the yellow in any theme
        painter.drawText(x, baseline, found);
        painter.setPen(themeColor("onSurface"));
        x += foundWidth;
        // What follows the match gets the width that is left; a match that fills the row leaves 0,
        // never a negative width.
        painter.drawText(x, baseline, metrics.elidedText(after, Qt::ElideRight, std::max(0, inner.right() - x)));
        QColor rule = themeColor("onSurface");
        rule.setAlpha(31);
        painter.setPen(QPen(rule, 0.5));
        // At 0.75 below `bottom()` the thin line still lies within this row's last pixel, so the
        // background of the row below does not cover it.
        painter.drawLine(QPointF(rect.left(), rect.bottom() + 0.75), QPointF(rect.right(), rect.bottom() + 0.75));
    }
}

void TextSearchView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const int width = this->width();
    _progress->setGeometry(0, 0, width, 4);
    // The two buttons are 32 wide and stand 8 apart around the middle: at a width of 250 they
    // cover 89 to 121 and 129 to 161.
    _previous->move(width / 2 - 36, 4);
    _next->move(width / 2 + 4, 4);
    // The height of the viewport is part of the scroll range, so it is worked out again after each
    // resize.
    updateRange();
}

// No pixels are shifted: the rows are painted from the bar's value, so the whole viewport is drawn
// again after the texts are fetched.
void TextSearchView::scrollContentsBy(int, int) {
    holdVisibleTexts();
    nameAfterFirstHeader();
    viewport()->update();
}

void TextSearchView::mouseReleaseEvent(QMouseEvent* event) {
    // The event's position is relative to the viewport, so the scrolled distance is added before
    // dividing into rows.
    const int row = (event->position().toPoint().y() + verticalScrollBar()->value()) / rowHeight;
    // Clicks on a page header or below the last row are ignored.
    if (row < 0 || row >= _items.size() || _items[row] < 0 || event->button() != Qt::LeftButton) return;
    _searcher->goToMatchOfIndex(_items[row]);
    updateButtons();
    viewport()->update();
}

// ---- stepping with the keys ---------------------------------------------------------------------

void MatchStepper::step(pdf::PdfTextSearcher& searcher, std::optional<int> pageInView, int step) {
    // Moves from the current match while that one still belongs to what the reader sees, and
    // otherwise starts from the page in view. `step` is 1 or -1 in effect: its sign gives the
    // direction when starting from a page.
    const QList<pdf::PdfTextMatch>& matches = searcher.matches();
    // The remembered index belongs to the matches of one session and means nothing in the next.
    if (searcher.searchSession() != _session) {
        _session = searcher.searchSession();
        _stepped.reset();
    }
    if (matches.isEmpty()) return;
    const std::optional<int> current = searcher.currentIndex();
    // The last condition covers a match reached by stepping while another page still counts as in
    // view. Say page 5 is in view and the step led to index 10 on page 6: searching from page 5
    // would find 10 again, but the remembered pair (10, 5) lets the next step go to 11.
    const bool fromCurrent =
        current && *current < matches.size() &&
        (!pageInView || matches[*current].pageNumber == *pageInView ||
         (_stepped && _stepped->first == *current && _stepped->second == *pageInView));
    std::optional<int> target;
    if (fromCurrent) {
        // There is no wrapping round: a step past the first or last match does nothing.
        if (*current + step >= 0 && *current + step < matches.size()) target = *current + step;
    } else {
        // Pages in order: the first match at or after the page in view, or the one just before it.
        const int page = pageInView.value_or(1);
        // The binary search needs the matches sorted by page. With matches on pages 2, 4, 4, 9 and
        // page 4 in view it gives index 1: a step forward goes to 1, a step back to 0. From page
        // 10 it gives 4, so only back is possible, to 3.
        const auto at = std::lower_bound(matches.begin(), matches.end(), page,
                                         [](const pdf::PdfTextMatch& match, int p) { return match.pageNumber < p; });
        const int index = static_cast<int>(at - matches.begin());
        if (step > 0 && index < matches.size()) target = index;
        if (step < 0 && index > 0) target = index - 1;
    }
    if (!target) return;
    // Keeps the page that was in view before the jump, to compare with the page in view at the
    // next step.
    _stepped = std::make_pair(*target, pageInView.value_or(0));
    searcher.goToMatchOfIndex(*target);
}

// ---- the panel -----------------------------------------------------------------------------------

SearchPanel::SearchPanel(ReaderViewModel* reader, QWidget* parent)
    : QWidget(parent), _reader(reader), _field(new QLineEdit(this)), _results(new TextSearchView(reader, this)) {
    setObjectName(QStringLiteral("searchPanel"));
    _field->setObjectName(QStringLiteral("searchField"));
    _field->setClearButtonEnabled(true);
    followLook(this, [this] {
        _field->setPlaceholderText(tr("搜索 PDF 内容"));
        _field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 8px;"
                                             " padding: 8px 5px; font-size: 14px; color: %2; }")
                                  .arg(cssTint("onSurface", 0.04), cssTint("onSurface", 0.75)));
    });
    // Every change of the text is passed on, clearing the field included, which arrives as an
    // empty string.
    connect(_field, &QLineEdit::textChanged, reader, [reader](const QString& text) { reader->toggleSearch(text); });
    // Enter and Shift+Enter step through the matches.
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        (QApplication::keyboardModifiers() & Qt::ShiftModifier ? _results->previousButton() : _results->nextButton())->click();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QVBoxLayout();
    bar->setContentsMargins(16, 16, 16, 16);
    bar->addWidget(_field);
    layout->addLayout(bar);
    // With a stretch of 1 against the 0 below, the results take all the remaining height while
    // they are shown.
    layout->addWidget(_results, 1);
    layout->addStretch(0);  // keeps the field at the top while there are no results
    connect(reader, &ReaderViewModel::changed, this, &SearchPanel::follow);
    follow();
}

// Asks the reader whether a search is on, not the searcher, whose isSearching() drives the
// progress bar; finished results thus stay up as long as the reader says so.
void SearchPanel::follow() {
    if (_reader) _results->setVisible(_reader->isSearching());
}

}  // namespace pagora

#include "moc_search_panel.cpp"
