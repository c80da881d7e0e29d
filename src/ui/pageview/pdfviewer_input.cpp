/*
 * Reads the text and links of pages as they are painted, keeps the selection, and turns wheel, key
 * and mouse events into scrolling, page turns, selecting and following links. A selection is two
 * inclusive (page, character) ends, _anchor and _focus, from which storeSelection() rebuilds
 * _selection. A press decides in _drag what the gesture is; moves act on that value and the
 * release clears it, with _moved telling a click from a drag. Text arrives later than it is asked
 * for, so code that looks in _texts must cope with a page that has none yet.
 */
#include "ui/pageview/pdfviewer.h"

#include "ui/pageview/page_number_field.h"
#include "ui/pageview/page_prompts.h"
#include "utils/when_ready.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

// The page view's text and links (read for the pages near the view), the selection, and the
// pointer, wheel and keys.

namespace pagora {

// ---- text and links --------------------------------------------------------------------------------

void CustomPdfViewer::loadPageData(int pageNumber) {
    // A file beside the book is only looked at: no text to select, no links to follow.
    if (_options.readOnly || _loading.contains(pageNumber) || _texts.contains(pageNumber)) return;
    // Only pages near the view keep their text and links: a whole book's would take megabytes.
    constexpr int kept = 24;
    // _loading holds the pages asked for as well as those that have arrived. At 24 pages the 12
    // farthest from the current one are dropped and the 12 nearest stay, so eviction runs once in
    // a while and not for each new page.
    if (_loading.size() >= kept) {
        QList<int> held = _loading.values();
        const int centre = _currentPage.value_or(pageNumber);
        std::sort(held.begin(), held.end(), [centre](int a, int b) { return std::abs(a - centre) > std::abs(b - centre); });
        for (qsizetype i = 0; i < held.size() - kept / 2; ++i) {
            if (std::any_of(_selection.begin(), _selection.end(), [&](const PageTextRanges& r) { return r.pageNumber == held[i]; }))
                continue;  // a selected page keeps its text
            // Leaving _loading lets the page be asked for again later, and makes an answer still
            // on its way for it be ignored.
            _loading.remove(held[i]);
            _texts.remove(held[i]);
            _links.remove(held[i]);
        }
    }
    // Inserted before the requests, so that repeated paints do not ask twice. A page whose text
    // comes back null stays here too and is not asked for again at every frame.
    _loading.insert(pageNumber);
    whenReady(_document->pageText(pageNumber), this, [this, pageNumber](std::shared_ptr<const pdf::PageText> text) {
        if (text && _loading.contains(pageNumber)) _texts.insert(pageNumber, std::move(text));
        viewport()->update();
    });
    whenReady(_document->links(pageNumber), this, [this, pageNumber](std::optional<QList<pdf::PdfLink>> links) {
        if (links && _loading.contains(pageNumber)) _links.insert(pageNumber, *links);
    });
}

// Finds a link only on a page whose links have arrived. Link rectangles are in page coordinates,
// hence the mapping by toPage(); where two overlap, the first in the list wins.
std::optional<pdf::PdfLink> CustomPdfViewer::linkAt(QPointF viewPoint) const {
    const int page = pageAt(viewPoint, false);
    if (!page) return std::nullopt;
    const QPointF at = toPage(page, viewPoint);
    for (const pdf::PdfLink& link : _links.value(page))
        if (link.rect.contains(at)) return link;
    return std::nullopt;
}

// A web address wins over a destination inside the book. Both callbacks capture copies, so they do
// not depend on the link reference still being valid when they run. A link with neither does
// nothing.
void CustomPdfViewer::followLink(const pdf::PdfLink& link) {
    if (!link.url.isEmpty()) {
        confirmWebLink(this, link.url, [this, url = link.url] {
            emit urlOpened(url);
            QDesktopServices::openUrl(QUrl(url));  // a URL the system cannot open: nothing more
        });
    } else if (link.dest) {
        jump([this, dest = *link.dest] { goToDest(dest); });
    }
}

void CustomPdfViewer::selectTo(int pageNumber, int index) {
    _focus = std::make_pair(pageNumber, index);
    storeSelection();
}

// Rebuilds _selection from the two ends, and must run after either changes. With only one end set
// the result is empty. It signals selectionChanged on each call, even if the outcome is the same.
void CustomPdfViewer::storeSelection() {
    _selection.clear();
    if (_anchor && _focus) {
        // Pairs compare by page and then by index, so dragging backwards works too. Anchor (5, 40)
        // and focus (3, 10) give page 3 from 10 to its end, all of page 4, and characters 0 to 40
        // of page 5.
        auto [from, to] = std::minmax(*_anchor, *_focus);
        for (int page = from.first; page <= to.first; ++page) {
            const auto text = _texts.value(page);
            // A page whose text has not arrived is left out of the selection, while the pages
            // around it are still selected.
            if (!text) continue;
            const int length = static_cast<int>(text->text().size());
            const int start = page == from.first ? from.second : 0;
            // The focus is inclusive but TextRange is half open, hence the + 1: a last index of 40
            // gives an end of 41. The minimum keeps it within the text.
            const int end = page == to.first ? std::min(to.second + 1, length) : length;
            if (end <= start) continue;
            PageTextRanges ranges{page, {TextRange{start, end}}, text->pdfBoundsOf(start, end),
                                  text->pdfLineBoxesOf(start, end)};
            _selection.append(ranges);
        }
    }
    viewport()->update();
    emit selectionChanged();
}

void CustomPdfViewer::clearSelection() {
    _anchor.reset();
    _focus.reset();
    storeSelection();
}

// Worked out anew from the character ranges on each call, so the rectangles follow the present
// page transform; a stored result goes stale once that changes.
QList<QRectF> CustomPdfViewer::selectionRectsInView() const {
    QList<QRectF> rects;
    for (const PageTextRanges& ranges : _selection) {
        const auto text = _texts.value(ranges.pageNumber);
        if (!text) continue;
        const QTransform toView = pageTransform(ranges.pageNumber);
        for (const TextRange& range : ranges.ranges)
            for (const QRectF& box : text->lineBoxesOf(range.start, range.end)) rects << toView.mapRect(box);
    }
    return rects;
}

QString CustomPdfViewer::selectedText() const {
    QStringList parts;
    for (const PageTextRanges& ranges : _selection) {
        const auto text = _texts.value(ranges.pageNumber);
        if (!text) continue;
        for (const TextRange& range : ranges.ranges) parts << text->textOf(range.start, range.end);
    }
    return parts.join(QLatin1Char('\n'));
}

// ---- input -----------------------------------------------------------------------------------------

void CustomPdfViewer::wheelEvent(QWheelEvent* event) {
    if (!_document) return;
    // Devices that report pixels are followed by the pixel; for others the angle is used, where
    // 120 is one notch of a common wheel.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta());
    if (event->modifiers() & Qt::ControlModifier) {
        // About the pointer: 10 % per notch.
        setZoom(_zoom * std::pow(1.1, event->angleDelta().y() / 120.0), event->position());
        event->accept();
        return;
    }
    // With Shift the vertical movement scrolls across and the vertical bar stays put; it also
    // never turns a page.
    const bool sideways = event->modifiers() & Qt::ShiftModifier;
    if (single() && !sideways && delta.y() != 0 && wheelTurns(qRound(delta.y()))) {
        event->accept();
        return;
    }
    // The wheel moves the document by a fifth of its movement, in page units.
    const QPointF step = delta * wheelFactor * _zoom;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - qRound(sideways ? step.y() : step.x()));
    if (!sideways) verticalScrollBar()->setValue(verticalScrollBar()->value() - qRound(step.y()));
    event->accept();
}

// Returns false while the page can still scroll that way, leaving the scrolling to wheelEvent().
// True means the movement was used up here, even if it has not yet added up to a turn. A page that
// fits the view has equal minimum and maximum, so it is at its end both ways.
bool CustomPdfViewer::wheelTurns(int deltaY) {
    const QScrollBar* bar = verticalScrollBar();
    const bool down = deltaY < 0;
    if (down ? bar->value() < bar->maximum() : bar->value() > bar->minimum()) {
        _wheelAtEnd = 0;
        return false;  // moves inside the page first
    }
    // A notch's worth against the end turns one page, however finely the device reports it.
    _wheelAtEnd += std::abs(deltaY);
    // Three reports of -40 at the foot add up to 40, 80 and 120, and the third turns the page.
    // Starting again from 0 drops any excess, so one report of -240 turns one page, not two.
    if (_wheelAtEnd >= 120) {
        _wheelAtEnd = 0;
        turnPage(down ? 1 : -1, !down);
    }
    return true;
}

void CustomPdfViewer::keyPressEvent(QKeyEvent* event) {
    // Overlays come before the view's own shortcuts, so one that handles a key, Escape for
    // instance, keeps it from clearing the selection here.
    for (PageOverlay* overlay : std::as_const(_overlays))
        if (overlay->keyPress(event)) return;
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected the key is still used up, but the clipboard keeps what it had.
        if (!_selection.isEmpty()) QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectPageText();
        return;
    }
    // Without a selection Escape falls through to the switch and reaches the base class.
    if (event->key() == Qt::Key_Escape && !_selection.isEmpty()) {
        clearSelection();
        return;
    }
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        goBack();
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    // 50 pixels less than the view, so some of the old content stays in sight: a view 800 high
    // moves by 750. A very low view still moves by at least one arrow step.
    const int page = std::max(arrowStep, viewport()->height() - 50);
    // Down (or up) by `by`; one page at a time, at the page's end that turns to the next (or
    // previous) page, which shows from its foot when going back.
    auto move = [&](int by) {
        // Tested before moving: a step that only just reaches the end stops there, and the next
        // one turns the page.
        const bool atEnd = by > 0 ? vertical->value() >= vertical->maximum() : vertical->value() <= vertical->minimum();
        if (single() && atEnd) turnPage(by > 0 ? 1 : -1, by < 0);
        else vertical->setValue(vertical->value() + by);
    };
    const bool back = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up: move(-arrowStep); break;
    case Qt::Key_Down: move(arrowStep); break;
    case Qt::Key_Left:
        // At the left edge, ← turns back a page; at the right edge, → turns forward.
        if (across->value() > across->minimum()) across->setValue(across->value() - arrowStep);
        else if (single()) turnPage(-1);
        else emit previousPageRequested();
        break;
    case Qt::Key_Right:
        if (across->value() < across->maximum()) across->setValue(across->value() + arrowStep);
        else if (single()) turnPage(1);
        else emit nextPageRequested();
        break;
    case Qt::Key_PageUp: move(-page); break;
    case Qt::Key_PageDown: move(page); break;
    case Qt::Key_Space: move(back ? -page : page); break;
    case Qt::Key_Home:
        if (single()) goToPage(1);
        else vertical->setValue(0);
        break;
    case Qt::Key_End:
        if (single()) goToPage(_document ? _document->pageCount() : 1);
        else vertical->setValue(vertical->maximum());
        break;
    // Returns before the accept below, so the base class decides whether an unknown key is taken.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void CustomPdfViewer::selectPageText() {
    if (!_currentPage) return;
    const auto text = _texts.value(*_currentPage);
    // Empty text must stop here: the inclusive last index would be -1.
    if (!text || text->text().isEmpty()) return;
    _anchor = std::make_pair(*_currentPage, 0);
    _focus = std::make_pair(*_currentPage, static_cast<int>(text->text().size()) - 1);
    storeSelection();
    emit selectionFinished();
}

void CustomPdfViewer::askPageNumber() {
    if (!_document || !_currentPage) return;
    // The field is made at the first use and then reused, so the signals are connected once. Both
    // ways out of it give the focus back to the view, or the keys would no longer scroll.
    if (!_pageField) {
        _pageField = new PageNumberField(viewport());
        connect(_pageField, &PageNumberField::chosen, this, [this](int page) {
            jump([this, page] { goToPage(page); });
            setFocus(Qt::OtherFocusReason);
        });
        connect(_pageField, &PageNumberField::dismissed, this, [this] { setFocus(Qt::OtherFocusReason); });
        _pageField->setShowsTotal(true);
    }
    // Over the thumb, a little wider for the digits and the book's pages.
    const QRectF thumb = thumbRect();
    _pageField->ask(*_currentPage, _document->pageCount());
    const int digits = static_cast<int>(QString::number(_document->pageCount()).size());
    const int width = std::max(64, _pageField->widthFor(digits));
    // The right edge stays on the thumb's and the extra width grows to the left, because the thumb
    // sits at the right edge of the view.
    _pageField->setGeometry(QRect(qRound(thumb.right()) - width, qRound(thumb.top()), width, 26));
}

void CustomPdfViewer::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (!_document) return;
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        event->button() == Qt::BackButton ? goBack() : goForward();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The topmost overlay first: strokes lie over the markups.
        if (const int page = pageAt(event->position(), false))
            for (auto it = _overlays.crbegin(); it != _overlays.crend(); ++it)
                if ((*it)->secondaryPress(page, uprightRect(page), upright(page, event).get())) return;
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Starting point for the drag distance: until the pointer has gone far enough from here, the
    // gesture counts as a click.
    _pressAt = event->position();
    _moved = false;
    // A scroll still running would move the page under the pointer while it drags.
    _scrollAnimation.stop();
    // The thumb is painted over the pages, so it is tested before them; otherwise a press on it
    // would select the text beneath.
    if (_currentPage && thumbRect().contains(event->position())) {
        _drag = Drag::thumb;
        return;
    }
    const int page = pageAt(event->position(), false);
    if (page && !_dragPans) {
        // The order matters: overlays first, then the line of a third click, then a text
        // selection, and panning for what is left. With the hand tool this whole block is skipped.
        if (offerPress(page, event)) return;
        if (const auto text = _texts.value(page); text && isThirdClick(event)) {
            // The third click of three: the line under it.
            const int index = text->charIndexAt(toPage(page, event->position()));
            if (index >= 0) {
                const QString& all = text->text();
                // Finds the line break before the character; with none, -1 + 1 gives the start of
                // the text. In "ab\ncd\nef" a click on d, index 4, finds breaks at 2 and 5, so the
                // range is 3 to 5, "cd", with 4 as the inclusive focus.
                const int start = static_cast<int>(all.lastIndexOf(QLatin1Char('\n'), std::max(0, index - 1))) + 1;
                int end = static_cast<int>(all.indexOf(QLatin1Char('\n'), index));
                if (end < 0) end = static_cast<int>(all.size());
                if (all.at(index) == QLatin1Char('\n')) end = index;
                if (end > start) {
                    _anchor = std::make_pair(page, start);
                    _focus = std::make_pair(page, end - 1);
                    storeSelection();
                    emit selectionFinished();
                    return;
                }
            }
        }
        if (const auto text = _texts.value(page)) {
            const QPointF at = toPage(page, event->position());
            // The character found must also lie within 3 page units of the point, else a press in
            // a margin or gap would start selecting instead of panning.
            const int index = text->charIndexAt(at);
            // On a link too: a click follows it, a drag selects its text.
            if (index >= 0 && text->charBox(index).adjusted(-3, -3, 3, 3).contains(at)) {
                _drag = Drag::select;
                _anchor = std::make_pair(page, index);
                // With the anchor alone, storeSelection() empties the old selection; the new one
                // appears once a drag sets the focus.
                _focus.reset();
                storeSelection();
                return;
            }
        }
    }
    if (!_selection.isEmpty()) clearSelection();
    // Also reached off the pages and on links without text under them, which is why the release
    // looks for a link after a pan as well.
    _drag = Drag::pan;
    _panFrom = event->position().toPoint();
    if (_dragPans) viewport()->setCursor(Qt::ClosedHandCursor);
}

// The first overlay to take the press owns the gesture until the release. Its page is remembered
// as well, so moves beyond that page's edge are still given in the coordinates of the page where
// the press began.
bool CustomPdfViewer::offerPress(int page, QMouseEvent* event) {
    for (PageOverlay* overlay : std::as_const(_overlays))
        if (overlay->mousePress(page, uprightRect(page), upright(page, event).get())) {
            _drag = Drag::overlay;
            _overlay = overlay;
            _overlayPage = page;
            return true;
        }
    return false;
}

void CustomPdfViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!_document) return;
    // Only ever set here, so a drag that returns to its starting point does not turn back into a
    // click; the next press resets it.
    if ((event->position() - _pressAt).manhattanLength() >= QApplication::startDragDistance()) _moved = true;
    switch (_drag) {
    case Drag::thumb: {
        const qreal travel = std::max(1, viewport()->height() - thumbHeight);
        // Puts the middle of the thumb under the pointer. In single page mode a quarter of the way
        // through 101 pages gives 1 + 25, page 26. The travel is at least 1, which avoids dividing
        // by zero in a low view.
        const qreal fraction = std::clamp((event->position().y() - thumbHeight / 2.0) / travel, 0.0, 1.0);
        if (single()) goToPage(1 + qRound(fraction * (_document->pageCount() - 1)), false);
        else verticalScrollBar()->setValue(qRound(fraction * verticalScrollBar()->maximum()));
        return;
    }
    case Drag::pan: {
        const QPoint delta = event->position().toPoint() - _panFrom;
        // Each move scrolls by the distance since the last one. The bars clamp their value, so
        // after pulling past an edge the way back takes effect at once.
        _panFrom = event->position().toPoint();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        return;
    }
    case Drag::select: {
        if (!_moved) return;  // a click, so far
        const int page = pageAt(event->position(), true);
        const auto text = _texts.value(page);
        // Over a page without text the selection stays as the last move left it.
        if (!page || !text) return;
        const int index = text->charIndexAt(toPage(page, event->position()));
        if (index >= 0) selectTo(page, index);
        return;
    }
    case Drag::overlay:
        _overlay->mouseMove(_overlayPage, uprightRect(_overlayPage), upright(_overlayPage, event).get());
        return;
    case Drag::none:
        break;
    }
    // Reached only with no drag under way. An overlay that takes the hover ends the handling, so
    // the cursor is not changed below.
    if (const int page = pageAt(event->position(), false))
        for (PageOverlay* overlay : std::as_const(_overlays))
            if (overlay->mouseHover(page, uprightRect(page), upright(page, event).get())) return;
    // Hovering: a hand over links, a text cursor over text.
    if (linkAt(event->position())) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else if (_currentPage && thumbRect().contains(event->position())) {
        viewport()->setCursor(Qt::ArrowCursor);
    } else {
        const int page = pageAt(event->position(), false);
        const auto text = _texts.value(page);
        const QPointF at = page ? toPage(page, event->position()) : QPointF();
        const int index = text ? text->charIndexAt(at) : -1;
        // The same 3 unit margin as in mousePressEvent(), so the text cursor shows where a press
        // would find text. The index is -1 without text, which keeps text from being dereferenced.
        viewport()->setCursor(index >= 0 && text->charBox(index).adjusted(-3, -3, 3, 3).contains(at) ? Qt::IBeamCursor
                                                                                                    : Qt::ArrowCursor);
    }
}

void CustomPdfViewer::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before any return below and before signals go out, so no gesture outlives its
    // release and slots already see the view at rest.
    const Drag drag = std::exchange(_drag, Drag::none);
    if (drag == Drag::pan && _dragPans) viewport()->setCursor(Qt::OpenHandCursor);
    if (!_document || event->button() != Qt::LeftButton) return;
    if (drag == Drag::overlay) {
        _overlay->mouseRelease(_overlayPage, uprightRect(_overlayPage), upright(_overlayPage, event).get());
        return;
    }
    if (drag == Drag::select && !_moved) clearSelection();  // a click on text places no selection
    // Sent once, when the drag is over; selectionChanged has gone out at each step on the way.
    if (drag == Drag::select && !_selection.isEmpty()) emit selectionFinished();
    if (!_moved && (drag == Drag::pan || drag == Drag::select))
        if (const auto link = linkAt(event->position())) followLink(*link);
    if (drag == Drag::thumb && !_moved) askPageNumber();  // a click on the thumb: a page to go to
}

void CustomPdfViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!_document || event->button() != Qt::LeftButton) return;
    const int page = pageAt(event->position(), false);
    if (_dragPans) return;  // the hand selects nothing
    // While an overlay takes the pointer (drawing), the second press is one more press for it.
    if (page && offerPress(page, event)) return;
    const auto text = _texts.value(page);
    if (!text) return;
    const int index = text->charIndexAt(toPage(page, event->position()));
    if (index < 0) return;
    const auto [start, end] = text->wordRangeAt(index);
    // Noted before the check for an empty word, so a third click can select the line even where
    // the double click found no word.
    _doubleClickAt = event->position();
    _doubleClickTime = QDateTime::currentMSecsSinceEpoch();
    if (end <= start) return;
    _anchor = std::make_pair(page, start);
    _focus = std::make_pair(page, end - 1);
    // The release that follows must find no drag: as an unmoved select it would clear the word
    // just selected and might follow a link.
    _drag = Drag::none;
    storeSelection();
    emit selectionFinished();
}

// Overlays work on an unturned page, so the position is mapped back through the page's turn. The
// global position stays as it was, for anything placed on the screen. The copy lives only for the
// call it is passed to, so an overlay must not keep the pointer.
std::unique_ptr<QMouseEvent> CustomPdfViewer::upright(int pageNumber, QMouseEvent* event) const {
    const QPointF at = _rotation == 0 ? event->position() : turnOf(pageNumber).inverted().map(event->position());
    auto copy = std::make_unique<QMouseEvent>(event->type(), at, at, event->globalPosition(), event->button(),
                                              event->buttons(), event->modifiers(), event->pointingDevice());
    // The constructor does not take over the time of the event, so it is copied by hand.
    copy->setTimestamp(event->timestamp());
    return copy;
}

// Qt reports the third click as an ordinary press, so it is recognised by its closeness in time
// and place to the last double click.
bool CustomPdfViewer::isThirdClick(const QMouseEvent* event) const {
    return QDateTime::currentMSecsSinceEpoch() - _doubleClickTime <= QApplication::doubleClickInterval() &&
           (event->position() - _doubleClickAt).manhattanLength() < QApplication::startDragDistance();
}

bool CustomPdfViewer::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a relative change: 0.05 makes the zoom 1.05 times as large,
            // about the pointer. Other gestures go on to the base class.
            setZoom(_zoom * (1 + gesture->value()), viewport()->mapFromGlobal(gesture->globalPosition()));
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace pagora
