/*
 * Paints a vertical list of page thumbnails whose layout follows from the page number and the
 * scroll bar's value alone. Changes in the reader lead to rebuild(), which takes over the main
 * view's document, works out the highlighted pages and sets the scroll range. Painting draws the
 * images held in _images and then asks for those in sight that are missing; each finished render
 * stores its image and brings on another paint. The list jumps to the current page once, and later
 * page changes are followed with an animation.
 */
#include "ui/viewer/widgets/lsb/thumbnail_view.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

namespace pagora {

namespace {

const QColor blue = QColor::fromRgba(0xFF007AFF);

// The colour comes in by value, so the shared constant keeps its own alpha.
QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

}  // namespace

// The closing rebuild() picks up a document that is open already; one that opens later comes in
// through readyChanged. Without a reader the list stays empty.
ThumbnailView::ThumbnailView(ReaderViewModel* reader, QWidget* parent) : QAbstractScrollArea(parent), _reader(reader) {
    setObjectName(QStringLiteral("thumbnailView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The labels are painted: the current page's is the view's name, for what reads the screen.
    followLook(this, [this] { nameAfterCurrentPage(); });
    _scroll.setDuration(300);
    _scroll.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // Pages in the settings' page colour: those drawn in another are drawn again.
    connect(&AppSettings::instance(), &AppSettings::changed, this, [this](AppSettings::Setting setting) {
        if (setting != AppSettings::Setting::pageColor) return;
        // _images is keyed by page alone and could not tell an image in the old colour from one in
        // the new, so renders under way are stopped along with the kept images.
        for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
        _pending.clear();
        _images.clear();
        viewport()->update();
    });
    if (_reader) {
        connect(_reader, &ReaderViewModel::changed, this, &ThumbnailView::rebuild);
        connect(&_reader->viewerController, &PdfViewerController::readyChanged, this, &ThumbnailView::rebuild);
    }
    rebuild();
}

ThumbnailView::~ThumbnailView() {
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
}

// Runs on each change of the reader, not just on a new document, so it must be cheap when the
// document is the same.
void ThumbnailView::rebuild() {
    if (!_reader) return;
    // Page numbers mean nothing across documents, so images and requests go when the document
    // changes; while it is the same, a page turn keeps them all.
    if (_document != _reader->viewerController.document()) {
        for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
        _pending.clear();
        _images.clear();
        _document = _reader->viewerController.document();  // the main view's document, not a second opening
    }
    _updateVisiblePages();
    nameAfterCurrentPage();
    updateRange();
    viewport()->update();
    // Once the frame is drawn.
    QTimer::singleShot(0, this, &ThumbnailView::_scrollToCurrentPage);
}

// In double-page mode at page 4 of 10 this gives 4 and 5; at page 10 only 10, as there is no page
// 11.
void ThumbnailView::_updateVisiblePages() {
    _highlightedPages.clear();
    if (!_reader) return;
    const int page = _reader->currentBook->lastReadPage;
    _highlightedPages << page;
    if (_reader->isDoublePageMode() && _document && page + 1 <= _document->pageCount()) _highlightedPages << page + 1;
}

// True means the caller has nothing to animate: the list was placed just now, or cannot be placed
// yet. False means it was placed earlier, and a page change may be animated.
bool ThumbnailView::placeAtCurrentPage() {
    if (_placed) return false;
    if (!_reader || !_document) return true;  // nothing to show yet: placed when the document comes
    const int page = _reader->currentBook->lastReadPage;
    if (page < 1 || page > _document->pageCount()) return true;
    _placed = true;
    // Noted here too, or _scrollToCurrentPage() would animate to the place the list is already at.
    _lastScrolledPage = page;
    _scroll.stop();
    // The range comes first because setValue() clamps to it: with a range still at 0 the list
    // would stay at the top. Page 5 then lands at 4 * 256 = 1024.
    updateRange();
    verticalScrollBar()->setValue((page - 1) * itemExtent);
    return true;
}

void ThumbnailView::_scrollToCurrentPage() {
    if (!_reader || !_document) return;
    if (placeAtCurrentPage()) return;
    const int page = _reader->currentBook->lastReadPage;
    // With the page unchanged the list is left where the user scrolled it, whatever else changed
    // in the reader.
    if (page < 1 || page > _document->pageCount() || page == _lastScrolledPage) return;
    // Returns before _lastScrolledPage is set, so the request from showEvent() still finds a page
    // to go to.
    if (!isVisible()) return;  // asked again when it is shown
    _lastScrolledPage = page;
    updateRange();
    _scroll.stop();
    _scroll.setStartValue(verticalScrollBar()->value());
    _scroll.setEndValue((page - 1) * itemExtent);
    _scroll.start();
}

// Ten pages in a viewport 600 high: 10 * 256 - 600 = 1960 as the maximum. A list shorter than the
// viewport gets 0 and does not scroll.
void ThumbnailView::updateRange() {
    const int count = _document ? _document->pageCount() : 0;
    verticalScrollBar()->setRange(0, std::max(0, count * itemExtent - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

QString ThumbnailView::pageLabel(int pageNumber) { return tr("第 %1 页").arg(pageNumber); }

// In double-page mode the name is that of the first of the two pages; with none highlighted it is
// empty.
void ThumbnailView::nameAfterCurrentPage() {
    setAccessibleName(_highlightedPages.isEmpty() ? QString() : pageLabel(_highlightedPages.first()));
}

// In viewport coordinates: page 3 with the list scrolled by 500 has its top at 2 * 256 + 8 - 500 =
// 20.
QRectF ThumbnailView::boxRect(int pageNumber) const {
    const qreal top = (pageNumber - 1) * itemExtent + 8 - verticalScrollBar()->value();
    return QRectF(8, top, viewport()->width() - 16, boxHeight);
}

// Returns 0 where there is no box. The division finds the row, the box test rules out its margins
// and label: unscrolled, y = 230 falls in row 1, but that box ends at 208.
int ThumbnailView::pageAt(QPoint viewPoint) const {
    if (!_document) return 0;
    const int page = (viewPoint.y() + verticalScrollBar()->value()) / itemExtent + 1;
    return page >= 1 && page <= _document->pageCount() && boxRect(page).contains(viewPoint) ? page : 0;
}

void ThumbnailView::requestVisible() {
    if (!_document) return;
    // The same row arithmetic as in paintEvent(): scrolled by 300 in a viewport 600 high, rows 300
    // / 256 + 1 = 2 to 900 / 256 + 1 = 4 are in sight.
    const int first = verticalScrollBar()->value() / itemExtent + 1;
    const int last = std::min(_document->pageCount(), (verticalScrollBar()->value() + viewport()->height()) / itemExtent + 1);
    // Pages that left the list's sight stop drawing.
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it.key() < first || it.key() > last) {
            it->cancel();
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    const qreal ratio = viewport()->devicePixelRatioF();
    for (int page = first; page <= last; ++page) {
        if (_images.contains(page) || _pending.contains(page)) continue;
        const QSizeF size = _document->geometry(page).size();
        const QRectF box = boxRect(page).adjusted(1, 1, -1, -1);
        // The smaller ratio lets the whole page fit: for a page of 595 x 842 in 198 x 198 it is
        // 198 / 842, about 0.235, and the width leaves room at the sides.
        const qreal zoom = std::min(box.width() / size.width(), box.height() / size.height());
        pdf::RenderRequest request{page, zoom, ratio, QRect(), pdf::Priority::thumbnail};
        request.keep = false;  // the main view's pages keep the document's cache
        request.tone = settingsPageTone();
        QPointer<ThumbnailView> self(this);
        pdf::RenderTicket ticket = _document->render(request, this, [this, page](const QImage& image) {
            _pending.remove(page);
            // The cache owns the copy and deletes it when it is pushed out. Each image has the
            // default cost of 1, so keptImages is a number of images.
            if (!image.isNull()) _images.insert(page, new QImage(image));
            viewport()->update();
        });
        // An entry here keeps the page from being asked for again until its callback or a cancel
        // takes it out.
        if (ticket.isValid()) _pending.insert(page, ticket);
    }
}

void ThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), themeColor("surfaceContainerLow"));
    if (!_document) return;
    // Before the rows are worked out, since it may move the scroll bar they are read from.
    placeAtCurrentPage();
    ++_frames;
    painter.setRenderHint(QPainter::Antialiasing);
    const int first = verticalScrollBar()->value() / itemExtent + 1;
    const int last = std::min(_document->pageCount(), (verticalScrollBar()->value() + viewport()->height()) / itemExtent + 1);
    QFont label = painter.font();
    label.setPixelSize(12);
    painter.setFont(label);
    const QColor text = themeColor("onSurface");
    for (int page = first; page <= last; ++page) {
        const QRectF box = boxRect(page);
        const bool current = _highlightedPages.contains(page);
        QPainterPath frame;
        frame.addRoundedRect(box, 8, 8);
        painter.fillPath(frame.translated(0, 2), QColor(0, 0, 0, 8));  // a faint shadow below
        painter.fillPath(frame, pdf::pagePaper(settingsPageTone()));  // a page, in its paper's colour in any theme
        // The cache still owns this pointer, so it is used at once and not kept past an insert.
        if (const QImage* image = _images.object(page)) {
            QPainterPath inner;
            inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
            painter.save();
            painter.setClipPath(inner);
            // Only the proportions of the image count here: it is scaled to the box whatever size
            // it was rendered at, then centred in it.
            const QSizeF fitted = QSizeF(image->size() / image->devicePixelRatio()).scaled(box.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *image);
            painter.restore();
        }
        painter.setPen(QPen(QColor(0, 0, 0, 26), 1));
        painter.drawPath(frame);
        // Painted after the image, so that the tint lies over the page.
        if (current) {
            QPainterPath fill;
            fill.addRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
            painter.fillPath(fill, withAlpha(blue, 0.1));
            painter.setPen(QPen(withAlpha(blue, 0.6), 2));
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
        }
        painter.setPen(current ? withAlpha(blue, 0.8) : text);
        painter.drawText(QRectF(box.left(), box.bottom() + 4, box.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                         pageLabel(page));
    }
    // Comes last, so the frame shows what is held already and missing images arrive in a later
    // one.
    requestVisible();
}

// The maximum depends on the viewport's height, so each resize works it out again.
void ThumbnailView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

// Rows are placed from the scroll bar's value when painting, so a repaint is the whole of
// scrolling, and it also requests the pages that came into sight.
void ThumbnailView::scrollContentsBy(int, int) { viewport()->update(); }

// Page changes while the list was hidden were not followed; this catches up with the last of them.
void ThumbnailView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    QTimer::singleShot(0, this, &ThumbnailView::_scrollToCurrentPage);
}

// A click on a margin or a label gives page 0 and does nothing. The highlight is not set here: it
// follows from the reader's last read page.
void ThumbnailView::mouseReleaseEvent(QMouseEvent* event) {
    const int page = pageAt(event->position().toPoint());
    if (page && _reader && event->button() == Qt::LeftButton) _reader->viewerController.goToPage(page, Travel::jump);
}

}  // namespace pagora

#include "moc_thumbnail_view.cpp"
