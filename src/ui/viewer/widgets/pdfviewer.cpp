/*
 * Shows a PDF in a scrollable, zoomable view and handles selection, links and page tracking.
 * open() shows a quick preview, loads the document, then fixes layout, zoom and start page in that
 * order. Layout is in page units; contentOffset() and _zoom turn it into view coordinates, on
 * which painting and hit tests both rest. Painting uses only images already cached and schedules
 * updateRequests(), which asks for missing ones; finished renders cause a repaint. Scroll bar
 * moves arrive in scrollContentsBy(), which updates the current page and tells the reader.
 */
#include "ui/viewer/widgets/pdfviewer.h"

#include "platform/pdf/text_searcher.h"
#include "theme/app_theme.h"
#include "ui/common/when_ready.h"
#include "ui/overlay_marker/marker_vm.h"
#include "ui/viewer/vm/reader_vm.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace pagora {

using pdf::PdfDocument;
namespace Priority = pdf::Priority;

// The scale goes in as whole thousandths, so keys do not hang on the last bits of a floating-point
// zoom. A null tile stands for the whole page.
size_t qHash(const CustomPdfViewer::TileKey& key, size_t seed) {
    return qHashMulti(seed, key.pageNumber, key.scaleMilli, key.tile.x(), key.tile.y(), key.tile.width(), key.tile.height());
}

namespace {

const QColor searchYellow(255, 235, 59, 128);
const QColor currentOrange(255, 152, 0, 128);

// 1.33333 becomes 1333; scales that round to the same thousandth share a key.
int scaleMilli(qreal scale) { return static_cast<int>(std::lround(scale * 1000)); }

}  // namespace

// The main constructor runs first, with neither reader nor markers, and the path and controller
// are set only after it, so nothing in it can rely on them.
CustomPdfViewer::CustomPdfViewer(QString path, PdfViewerController* controller, QWidget* parent)
    : CustomPdfViewer(nullptr, nullptr, parent) {
    _secondaryPath = std::move(path);
    _secondaryController = controller;
    setObjectName(QStringLiteral("secondaryPdfViewer"));
}

// Can be null when there is no reader, so callers check before use.
PdfViewerController* CustomPdfViewer::controller() const {
    if (isSecondary()) return _secondaryController;
    return _reader ? &_reader->viewerController : nullptr;
}

// Sets up the view only; nothing is read from disk until openDocument().
CustomPdfViewer::CustomPdfViewer(ReaderViewModel* reader, MarkerViewModel* markers, QWidget* parent)
    : QAbstractScrollArea(parent), _reader(reader), _markers(markers) {
    setFrameShape(QFrame::NoFrame);
    // The page thumb is the scroll control; the bars would only take room.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);  // the selection has no menu of its own
    // Moves must arrive with no button down too, for the hover cursor and the overlays.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before painting, so paintEvent() has to fill all of it on
    // each path.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    horizontalScrollBar()->setSingleStep(arrowStep);
    verticalScrollBar()->setSingleStep(arrowStep);
    _scrollAnimation.setDuration(200);
    _scrollAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    // One animation carries both coordinates, so the two bars move in step.
    connect(&_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const QPointF point = value.toPointF();
        horizontalScrollBar()->setValue(qRound(point.x()));
        verticalScrollBar()->setValue(qRound(point.y()));
    });

    // Search matches first, then whatever the annotation layers add.
    addPagePainter([this](QPainter& painter, int pageNumber, const QRectF& page, qreal zoom) {
        if (!_reader) return;
        pdf::PdfTextSearcher& searcher = _reader->textSearcher();
        const QList<pdf::PdfTextMatch>& matches = searcher.matches();
        // Match boxes need the page's text, which loadPageData() brings later; its arrival
        // repaints the page with them.
        const auto text = _texts.value(pageNumber);
        if (matches.isEmpty() || !text) return;
        const std::optional<int> current = searcher.currentIndex();
        for (qsizetype i = 0; i < matches.size(); ++i) {
            const pdf::PdfTextMatch& match = matches[i];
            // The loop runs over the whole search rather than this page's matches because i must
            // stay comparable with the searcher's current index.
            if (match.pageNumber != pageNumber) continue;
            for (const QRectF& box : text->lineBoxesOf(match.start, match.end))
                painter.fillRect(QRectF(page.topLeft() + box.topLeft() * zoom, box.size() * zoom),
                                 current && *current == i ? currentOrange : searchYellow);
        }
    });
    if (_markers) connect(_markers, &MarkerViewModel::changed, viewport(), qOverload<>(&QWidget::update));
    if (_reader) {
        connect(_reader, &ReaderViewModel::changed, this, [this] {
            // The reader also reports changes that leave the mode alone; laying out again on those
            // would throw away the scroll position for nothing.
            if (_reader->isDoublePageMode() != _doublePage) relayout();
            viewport()->update();
        });
    }
}

// The controller was given a pointer to this view in open(), so it has to let go before the view
// is gone.
CustomPdfViewer::~CustomPdfViewer() {
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
    if (PdfViewerController* driver = controller()) driver->detach();
    // Closing the document returns at once; its images and workers go in the background.
}

// Later calls do nothing while an opening is under way or done. A retry with a password goes to
// open() directly, past this guard.
void CustomPdfViewer::openDocument() {
    if (_opening || _document || (!_reader && !isSecondary())) return;
    _opening = true;
    open({});
}

// A coroutine: the view can be deleted during each co_await, so self is checked before any member
// is touched again. Failures end in askPassword() or showError() and leave _document empty.
QCoro::Task<> CustomPdfViewer::open(QByteArray password) {
    QPointer<CustomPdfViewer> self(this);
    const QString path = isSecondary() ? _secondaryPath : _reader->currentBook->path;
    const int startPage = isSecondary() ? 1 : std::max(1, _reader->currentBook->lastReadPage);
    // A retry with a password skips the preview, as does a view that has one already.
    if (password.isEmpty() && !_preview) {
        // The page comes first, straight from the file; a large book's page sizes are read after
        // it, so that the two do not share the processor.
        const int page = startPage;
        const int width = viewport()->width();
        const qreal ratio = viewport()->devicePixelRatioF();
        // Runs on a pool thread, so it captures copies and touches no widget.
        QFuture<pdf::PagePreview> previewing =
            QtConcurrent::run([path, page, width, ratio] { return pdf::renderPagePreview(path, page, width, ratio); });
        pdf::PagePreview preview = co_await previewing;
        if (!self) co_return;
        if (!preview.image.isNull()) {
            _preview = std::move(preview);
            viewport()->repaint();  // at once, not at the next frame: this is the moment the book appears
        }
    }
    // The book has the default image budget (104857600 bytes); a file beside it a small one.
    PdfDocument::Options options;
    if (isSecondary()) {
        options.workers = 1;
        options.cacheBytes = secondaryImageBudget;
    }
    PdfDocument::OpenResult result = co_await PdfDocument::open(path, password, options);
    if (!self) co_return;
    // The coroutine ends here; the prompt starts a new one with the password typed in.
    if (result.error == pdf::OpenError::passwordRequired || result.error == pdf::OpenError::wrongPassword) {
        askPassword(result.error == pdf::OpenError::wrongPassword);
        co_return;
    }
    if (!result.document) {
        showError(pdf::openErrorMessage(result.error));
        emit openFailed(result.error);
        co_return;
    }
    _document = std::move(result.document);
    _password = password;
    _doublePage = _reader && _reader->isDoublePageMode();
    // Positions are in page units, independent of zoom, so a zoom change needs no new layout.
    _layout = layoutPages([&] {
        QList<QSizeF> sizes;
        for (const pdf::PageGeometry& page : _document->pages()) sizes << page.size();
        return sizes;
    }(), _doublePage);
    // First zoom: the first page as wide as the view less 100.
    const qreal first = _layout.pages.isEmpty() ? 1 : _layout.pages.first().width();
    // A view 900 wide with a first page of 600 gives 800 / 600, about 1.33, before the limits are
    // applied.
    _zoom = clampZoom((viewport()->width() - 100) / first, viewport()->size(), _layout);
    // Must come before goToPage(): scrollTo() clamps to the bars' maximum, and with a range of 0
    // the book would open at its top.
    updateScrollBars();
    const int page = std::clamp(startPage, 1, _document->pageCount());
    goToPage(page, false);
    // Until now updateCurrentPage() did nothing, so the scrolling during set-up could not pass a
    // wrong page to the reader as the current one.
    _restored = true;
    if (_preview) {
        // Drawn at the very size and zoom the view now wants: it is that page's render.
        if (qFuzzyCompare(_preview->zoom, _zoom) && page == startPage)
            _document->adoptImage({page, _zoom, viewport()->devicePixelRatioF(), QRect(), Priority::visible}, _preview->image);
        _preview.reset();
    }
    // The controller has its view before currentPageChanged and documentReady go out, so it can be
    // used in answer to them.
    if (PdfViewerController* driver = controller()) driver->attach(this, _document);
    // Called by hand because the scrolling above came before _restored was set.
    updateCurrentPage();
    viewport()->update();
    emit zoomChanged(_zoom);
    emit documentReady();
}

// Does not block: open() on the dialog returns at once. Each attempt is a fresh call of open(),
// and a wrong password leads back here with the other text.
void CustomPdfViewer::askPassword(bool wrong) {
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("passwordPrompt"));
    dialog->setWindowTitle(QStringLiteral("需要密码"));
    dialog->setLabelText(wrong ? QStringLiteral("密码错误，请重新输入：") : QStringLiteral("此 PDF 受密码保护，请输入密码："));
    dialog->setTextEchoMode(QLineEdit::Password);
    dialog->setOkButtonText(QStringLiteral("打开"));
    dialog->setCancelButtonText(QStringLiteral("取消"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The task is not awaited; it runs on by itself and reports through signals or the error text.
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& text) { open(text.toUtf8()); });
    connect(dialog, &QInputDialog::rejected, this,
            [this] { showError(pdf::openErrorMessage(pdf::OpenError::passwordRequired)); });
    dialog->open();
}

// The text shows only while there is no document, and takes the place of a preview.
void CustomPdfViewer::showError(const QString& text) {
    _errorText = text;
    viewport()->update();
}

void CustomPdfViewer::relayout() {
    if (!_document) return;
    // Keep the current page in view across the change.
    const std::optional<int> page = _currentPage;
    _doublePage = _reader && _reader->isDoublePageMode();
    QList<QSizeF> sizes;
    for (const pdf::PageGeometry& geometry : _document->pages()) sizes << geometry.size();
    _layout = layoutPages(sizes, _doublePage);
    // The zoom limits depend on the layout, so the old zoom may no longer be allowed.
    _zoom = clampZoom(_zoom, viewport()->size(), _layout);
    // A smaller range can move the bars, and with them _currentPage; that is why the page to
    // return to was copied first.
    updateScrollBars();
    if (page) goToPage(*page, false);
    viewport()->update();
    emit viewMoved();
}

QList<qreal> CustomPdfViewer::zoomSteps() const { return pagora::zoomSteps(viewport()->size(), _layout); }

// Content of 900 x 12000 in a view of 1000 x 800 gives ranges of 0 and 11200. Sizes are rounded up
// so that a last fraction of a pixel can still be reached.
void CustomPdfViewer::updateScrollBars() {
    const QSizeF content = _layout.document * _zoom;
    horizontalScrollBar()->setRange(0, std::max(0, qCeil(content.width()) - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, qCeil(content.height()) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Where the document's origin lies in the view. Content 900 wide in a view of 1000 starts at 50;
// wider content scrolled by 300 starts at -300.
QPointF CustomPdfViewer::contentOffset() const {
    // A document narrower (or shorter) than the view is centred in it.
    const QSizeF content = _layout.document * _zoom;
    const qreal x = content.width() < viewport()->width() ? (viewport()->width() - content.width()) / 2
                                                          : -horizontalScrollBar()->value();
    const qreal y = content.height() < viewport()->height() ? (viewport()->height() - content.height()) / 2
                                                            : -verticalScrollBar()->value();
    return {x, y};
}

// Page numbers start at 1, the layout list at 0. A number out of range gives an empty rectangle,
// and the result holds only until the next scroll or zoom.
QRectF CustomPdfViewer::pageRectInView(int pageNumber) const {
    if (pageNumber < 1 || pageNumber > _layout.pages.size()) return {};
    const QRectF page = _layout.pages[pageNumber - 1];
    return QRectF(contentOffset() + page.topLeft() * _zoom, page.size() * _zoom);
}

int CustomPdfViewer::firstPageFrom(qreal viewY) const {
    // Pages go down the document in order, a row's two pages side by side: a binary search on their
    // bottoms, stepped back over a row (whose pages need not end at the same height).
    const qreal y = (viewY - contentOffset().y()) / _zoom;
    const auto it = std::lower_bound(_layout.pages.begin(), _layout.pages.end(), y,
                                     [](const QRectF& page, qreal value) { return page.bottom() < value; });
    // Returns a page number, not an index: a hit at index 10 (page 11) gives 9. The result can lie
    // above viewY, so callers test each page themselves.
    return std::max(0, static_cast<int>(it - _layout.pages.begin()) - 2) + 1;
}

// Returns 0 when no page qualifies. With nearest, a point between pages gets the closest page,
// though only among those within 2000 page units of the view.
int CustomPdfViewer::pageAt(QPointF viewPoint, bool nearest) const {
    int best = 0;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    const qreal top = -contentOffset().y() / _zoom;
    const qreal bottom = top + viewport()->height() / _zoom;
    // 2000 page units above the view's top, turned into view pixels, to match the limits tested in
    // the loop.
    for (int i = firstPageFrom(-2000 * _zoom) - 1; i < _layout.pages.size(); ++i) {
        const QRectF page = _layout.pages[i];
        if (page.top() > bottom + 2000) break;
        if (page.bottom() < top - 2000) continue;  // far from sight
        const QRectF shown = pageRectInView(i + 1);
        if (shown.contains(viewPoint)) return i + 1;
        if (!nearest) continue;
        // Zero while the point is within the page's width: for a page from 100 to 500, x = 300
        // gives 0 and x = 530 gives 30.
        const qreal dx = std::max({shown.left() - viewPoint.x(), 0.0, viewPoint.x() - shown.right()});
        const qreal dy = std::max({shown.top() - viewPoint.y(), 0.0, viewPoint.y() - shown.bottom()});
        // Strictly less, so of two equally near pages the earlier one wins.
        if (dx + dy < bestDistance) {
            bestDistance = dx + dy;
            best = i + 1;
        }
    }
    return best;
}

// Not clamped: a point beside the page gives coordinates outside its size.
QPointF CustomPdfViewer::toPage(int pageNumber, QPointF viewPoint) const {
    return (viewPoint - pageRectInView(pageNumber).topLeft()) / _zoom;
}

// Keeps the document point under anchor (in view coordinates) where it is, as far as the scroll
// range allows.
void CustomPdfViewer::setZoom(qreal zoom, QPointF anchor) {
    if (!_document) return;
    zoom = clampZoom(zoom, viewport()->size(), _layout);
    if (qFuzzyCompare(zoom, _zoom)) return;
    // Must be taken before _zoom changes, since contentOffset() depends on it.
    const QPointF documentPoint = (anchor - contentOffset()) / _zoom;
    _zoom = zoom;
    emit zoomChanged(_zoom);
    // The new range has to be in place first, or the bars would clamp the target to the old one.
    updateScrollBars();
    // With the bar at 600, the anchor at 400 and zoom 1 the point is 1000; at zoom 2 the bar goes
    // to 2000 - 400 = 1600, and the point is at 400 again.
    const QPointF target = documentPoint * _zoom - anchor;
    horizontalScrollBar()->setValue(qRound(target.x()));
    verticalScrollBar()->setValue(qRound(target.y()));
    // If neither bar's value changed, scrollContentsBy() was not called, yet the page filling most
    // of the view may be another.
    updateCurrentPage();
    viewport()->update();
    emit viewMoved();
}

void CustomPdfViewer::zoomUp() { setZoom(nextZoomStep(zoomSteps(), _zoom), QRectF(viewport()->rect()).center()); }

void CustomPdfViewer::zoomDown() { setZoom(previousZoomStep(zoomSteps(), _zoom), QRectF(viewport()->rect()).center()); }

void CustomPdfViewer::scrollTo(QPointF target, bool animate) {
    // Clamped here and not just by the bars, so that an animation ends exactly at the edge instead
    // of spending part of its time beyond it.
    target.setX(std::clamp<qreal>(target.x(), 0, horizontalScrollBar()->maximum()));
    target.setY(std::clamp<qreal>(target.y(), 0, verticalScrollBar()->maximum()));
    // A running animation would otherwise pull the bars back to its own path.
    _scrollAnimation.stop();
    // A hidden view goes there at once, as nobody would see the movement.
    if (!animate || !isVisible()) {
        horizontalScrollBar()->setValue(qRound(target.x()));
        verticalScrollBar()->setValue(qRound(target.y()));
        return;
    }
    _scrollAnimation.setStartValue(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    _scrollAnimation.setEndValue(target);
    _scrollAnimation.start();
}

void CustomPdfViewer::goToPage(int pageNumber, bool animate) {
    if (!_document) return;  // not ready: nothing to go to yet
    pageNumber = std::clamp(pageNumber, 1, _document->pageCount());
    const QRectF page = _layout.pages[pageNumber - 1];
    // The page's top at the view's top; the last page, where it fits, with its bottom at the bottom.
    qreal y = page.top() * _zoom;
    // At zoom 1 in a view 800 high, a last page from 5000 to 5500 gives min(5000, 5508 - 800) =
    // 4708, leaving 8 units below it. A page taller than the view keeps its top at the top.
    if (pageNumber == _document->pageCount()) y = std::min(y, page.bottom() * _zoom + 8 * _zoom - viewport()->height());
    scrollTo(QPointF(horizontalScrollBar()->value(), std::max<qreal>(0, y)), animate);
}

// Unlike goToPage(), a page out of range is ignored rather than clamped.
void CustomPdfViewer::goToDest(const pdf::PdfDest& dest, bool animate) {
    if (!_document || dest.pageNumber < 1 || dest.pageNumber > _document->pageCount()) return;
    if (!dest.point) {
        goToPage(dest.pageNumber, animate);
        return;
    }
    const QRectF page = _layout.pages[dest.pageNumber - 1];
    // The point is measured from the page's top left. Only its height is used; the horizontal
    // position stays as it is.
    const QPointF at = (page.topLeft() + *dest.point) * _zoom;
    scrollTo(QPointF(horizontalScrollBar()->value(), at.y()), animate);
}

void CustomPdfViewer::updateCurrentPage() {
    if (!_document || !_restored) return;
    // The page that takes most of the view's height (the first of equals).
    int best = 0;
    qreal most = 0;
    const QRectF view = viewport()->rect();
    for (int i = firstPageFrom(view.top()) - 1; i < _layout.pages.size(); ++i) {
        const QRectF shown = pageRectInView(i + 1);
        if (shown.top() > view.bottom()) break;
        const qreal visible = std::min(shown.bottom(), view.bottom()) - std::max(shown.top(), view.top());
        // The margin of half a pixel absorbs rounding: of two pages side by side showing 400 and
        // 400.3 pixels, the first stays current.
        if (visible > most + 0.5) {
            most = visible;
            best = i + 1;
        }
    }
    if (best == 0 || _currentPage == best) return;
    // Set before the reader is told, so that a change coming back from it into this method finds
    // the page already current and stops.
    _currentPage = best;
    if (_reader) _reader->setCurrentPage(best);
    emit currentPageChanged(best);
}

// Wheel, keys, drags, animations and jumps all end here through the scroll bars, so the current
// page needs no tracking in each of them.
void CustomPdfViewer::scrollContentsBy(int, int) {
    updateCurrentPage();
    viewport()->update();
    emit viewMoved();
}

void CustomPdfViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (!_document) return;
    // The zoom limits depend on the view's size, and the ranges on the zoom, hence this order.
    _zoom = clampZoom(_zoom, viewport()->size(), _layout);
    updateScrollBars();
    updateCurrentPage();
    emit viewMoved();
}

// ---- rendering -----------------------------------------------------------------------------------

qreal CustomPdfViewer::baseScale(int pageNumber, qreal scale) const {
    // The whole page at the view's scale when that is small enough, else as large as allowed.
    const QSizeF size = _document->geometry(pageNumber).size();
    // In device pixels, as scale includes the screen's pixel ratio.
    const qreal pixels = size.width() * size.height() * scale * scale;
    if (pixels <= wholePagePixels) return scale;
    // Pixels grow with the square of the scale, hence the root: a page with four times the allowed
    // pixels at scale 4 gets 4 * sqrt(1/4) = 2.
    return scale * std::sqrt(static_cast<qreal>(wholePagePixels) / pixels);
}

// Several paints before control returns to the event loop lead to a single pass over the requests.
void CustomPdfViewer::scheduleRequests() {
    if (_requestsScheduled) return;
    _requestsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _requestsScheduled = false;
        updateRequests();
    });
}

// Makes sure an image is on its way, unless it is cached or has failed. Wanted tickets move from
// _pending into kept, so whatever stays behind in _pending can be cancelled by updateRequests().
void CustomPdfViewer::request(const pdf::RenderRequest& wanted, int priority, QHash<TileKey, pdf::RenderTicket>& kept) {
    const qreal scale = wanted.zoom * wanted.devicePixelRatio;
    const TileKey key{wanted.pageNumber, scaleMilli(scale), wanted.tile};
    if (kept.contains(key) || _failed.contains(key)) return;
    // A render under way is kept, not restarted; only its priority changes, as when a page drawn
    // ahead scrolls into sight.
    if (auto pending = _pending.find(key); pending != _pending.end()) {
        pending->setPriority(priority);
        kept.insert(key, *pending);
        _pending.erase(pending);
        return;
    }
    if (_document->cachedImage(wanted)) return;
    pdf::RenderRequest withPriority = wanted;
    withPriority.priority = priority;
    QPointer<CustomPdfViewer> self(this);
    // Only the image's absence is looked at here; paintPage() fetches the image itself from the
    // document's cache.
    pdf::RenderTicket ticket = _document->render(withPriority, this, [this, key](const QImage& image) {
        _pending.remove(key);
        if (image.isNull()) _failed.insert(key);  // not asked again; the page shows what it has
        viewport()->update();
    });
    if (ticket.isValid()) kept.insert(key, ticket);
}

void CustomPdfViewer::updateRequests() {
    // A hidden view asks for nothing; the paint when it is shown schedules this again.
    if (!_document || !isVisible()) return;
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal scale = _zoom * ratio;
    const QRectF view = viewport()->rect();
    // One view size beyond the visible area, horizontally and vertically, is drawn ahead.
    const QRectF ahead = view.adjusted(-view.width(), -view.height(), view.width(), view.height());
    QHash<TileKey, pdf::RenderTicket> kept;
    // Pages in sight are asked for in the first pass, those around them in the second, so the
    // visible ones enter the queue first.
    for (const int pass : {0, 1}) {
        for (int page = firstPageFrom(ahead.top()); page <= _document->pageCount(); ++page) {
            const QRectF shown = pageRectInView(page);
            if (shown.top() > ahead.bottom()) break;
            const bool visible = shown.intersects(view);
            if (!shown.intersects(ahead) || (pass == 0) != visible) continue;
            const int priority = visible ? Priority::visible : Priority::prefetch;
            const qreal base = baseScale(page, scale);
            // Dividing by the ratio makes zoom times ratio equal base, the scale meant for the
            // whole page.
            request({page, base / ratio, ratio, QRect(), priority}, priority, kept);
            // Pages out of sight get the whole-page image alone. The tiny margin keeps rounding
            // from asking for tiles where base is already the full scale.
            if (!visible || base >= scale - 1e-9) continue;
            // Sharp tiles over the visible part.
            const QRect whole = _document->renderRect(page, scale);
            // The visible part, measured from the page's own corner; below it becomes device
            // pixels, rounded outwards so no edge pixel is missed.
            const QRectF part = shown.intersected(view).translated(-shown.topLeft());
            const QRect device(QPoint(qFloor(part.left() * ratio), qFloor(part.top() * ratio)),
                               QPoint(qCeil(part.right() * ratio), qCeil(part.bottom() * ratio)));
            // Tiles lie on a grid fixed to the page, so scrolling reuses them. Were tileSize 512,
            // a part from 700 to 1300 would take columns 1 and 2. Those at the page's edge are cut
            // to it.
            for (int ty = device.top() / tileSize; ty * tileSize < device.bottom(); ++ty)
                for (int tx = device.left() / tileSize; tx * tileSize < device.right(); ++tx)
                    request({page, _zoom, ratio, QRect(tx * tileSize, ty * tileSize, tileSize, tileSize).intersected(whole),
                             Priority::visible},
                            Priority::visible, kept);
        }
    }
    // What is no longer wanted stops.
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
    // The next pass, and the render callbacks, find their tickets here.
    _pending = std::move(kept);
}

// Draws from the cache alone and never waits for a render. Returns whether anything was drawn,
// which paintEvent() uses to tell a blank page from a shown one.
bool CustomPdfViewer::paintPage(QPainter& painter, int pageNumber, const QRectF& rect, const QRectF& visible) {
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal scale = _zoom * ratio;
    const qreal base = baseScale(pageNumber, scale);
    bool shown = false;
    // The same page, scale and null tile as asked for in updateRequests(); a difference between
    // the two would miss the cached image.
    if (const auto image = _document->cachedImage({pageNumber, base / ratio, ratio, QRect(), Priority::visible})) {
        painter.drawImage(rect, *image);
        shown = true;
    } else if (const auto other = _document->bestCachedImage(pageNumber, base)) {
        // Another zoom's image, scaled, until the right one comes: never a blank page.
        painter.drawImage(rect, *other);
        shown = true;
    }
    // Sharp tiles go over the coarser whole-page image, so a tile still missing shows that image
    // instead of a hole.
    if (base < scale - 1e-9) {
        const QRect whole = _document->renderRect(pageNumber, scale);
        const QRectF part = rect.intersected(visible).translated(-rect.topLeft());
        const QRect device(QPoint(qFloor(part.left() * ratio), qFloor(part.top() * ratio)),
                           QPoint(qCeil(part.right() * ratio), qCeil(part.bottom() * ratio)));
        for (int ty = device.top() / tileSize; ty * tileSize < device.bottom(); ++ty)
            for (int tx = device.left() / tileSize; tx * tileSize < device.right(); ++tx) {
                // Grid and cut must match updateRequests() exactly, since the tile's rectangle is
                // part of what the cache is asked for.
                const QRect tile = QRect(tx * tileSize, ty * tileSize, tileSize, tileSize).intersected(whole);
                if (const auto image = _document->cachedImage({pageNumber, _zoom, ratio, tile, Priority::visible})) {
                    // Tiles are in device pixels and the painter in view pixels: at a ratio of 2,
                    // a tile starting at 1024 is drawn 512 from the page's edge.
                    painter.drawImage(QRectF(rect.topLeft() + QPointF(tile.topLeft()) / ratio, QSizeF(tile.size()) / ratio), *image);
                    shown = true;
                }
            }
    }
    return shown;
}

// Shows one of three things: the preview while opening, a message when there is no document, or
// the pages in sight.
void CustomPdfViewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), themeColor("surfaceContainerLow"));
    if (!_document && _preview && _errorText.isEmpty()) {
        // The page being opened, where the view will show it: its top at the view's top.
        const QSizeF size = _preview->pageSize * _preview->zoom;
        const QRectF rect(std::max(0.0, (viewport()->width() - size.width()) / 2), 0, size.width(), size.height());
        painter.fillRect(rect, Qt::white);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, _preview->image);
        // The exchange lets the signal out once, whether the preview or a rendered page came
        // first.
        if (!std::exchange(_firstPageShown, true)) emit firstPageShown();
        return;
    }
    if (!_document) {
        painter.setPen(themeColor("onSurfaceVariant"));
        QFont font = painter.font();
        font.setPixelSize(15);
        painter.setFont(font);
        const QString text = !_errorText.isEmpty() ? QStringLiteral("无法打开此书：") + _errorText : QStringLiteral("正在打开…");
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    ++_paintedFrames;
    const QRectF view = viewport()->rect();
    bool blank = false;
    for (int page = firstPageFrom(view.top()); page <= _document->pageCount(); ++page) {
        const QRectF rect = pageRectInView(page);
        if (rect.top() > view.bottom()) break;
        if (!rect.intersects(view)) continue;
        // The page's shadow: black at 12 %, offset (0, 2), blurred over 10.
        painter.setRenderHint(QPainter::Antialiasing);
        // The rings overlap, so the shadow is darkest at the page: five layers of 6 / 255 add up
        // to about 11 % there, while the outermost pixel has just one.
        for (int i = 5; i > 0; --i) {
            QPainterPath ring;
            ring.addRoundedRect(rect.translated(0, 2).adjusted(-i, -i, i, i), i, i);
            painter.fillPath(ring, QColor(0, 0, 0, 6));
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(rect, Qt::white);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // One page without any image makes the whole frame count as blank and holds back
        // firstPageShown.
        if (!paintPage(painter, page, rect, view)) blank = true;
        // Text and links are loaded only for pages that get painted. What arrives later shows in a
        // later frame.
        loadPageData(page);
        // Painters run in the order they were added, so search matches lie beneath the rest; the
        // selection and then the overlays come on top.
        for (const PagePainter& paint : std::as_const(_painters)) paint(painter, page, rect, _zoom);
        // The selection, in the theme's selection colour.
        const auto text = _texts.value(page);
        for (const PageTextRanges& ranges : std::as_const(_selection)) {
            if (ranges.pageNumber != page || !text) continue;
            QColor colour = palette().color(QPalette::Highlight);
            colour.setAlphaF(0.3);
            for (const TextRange& range : ranges.ranges)
                for (const QRectF& box : text->lineBoxesOf(range.start, range.end))
                    painter.fillRect(QRectF(rect.topLeft() + box.topLeft() * _zoom, box.size() * _zoom), colour);
        }
        for (PageOverlay* overlay : std::as_const(_overlays)) overlay->paint(painter, page, rect);
    }
    if (blank) ++_blankFrames;
    else if (!_firstPageShown && _currentPage) {
        _firstPageShown = true;
        emit firstPageShown();
    }
    paintThumb(painter);
    // After painting, so the frame is not held up by working out what to render next.
    scheduleRequests();
}

// The thumb's travel maps to the scroll range: halfway down the document it is halfway down its
// travel. With nothing to scroll it sits at the top, which also avoids dividing by zero.
QRectF CustomPdfViewer::thumbRect() const {
    const int range = verticalScrollBar()->maximum();
    const qreal travel = viewport()->height() - thumbHeight;
    const qreal y = range > 0 ? travel * verticalScrollBar()->value() / range : 0;
    return QRectF(viewport()->width() - 2 - thumbWidth, y, thumbWidth, thumbHeight);
}

void CustomPdfViewer::paintThumb(QPainter& painter) {
    if (!_currentPage) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QColor box = QColor::fromRgba(0xFF8E8E93);
    box.setAlphaF(0.7);
    QPainterPath shape;
    shape.addRoundedRect(thumbRect(), 8, 8);
    painter.fillPath(shape, box);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(thumbRect(), Qt::AlignCenter, QString::number(*_currentPage));
}

// ---- text and links --------------------------------------------------------------------------------

void CustomPdfViewer::loadPageData(int pageNumber) {
    // A file beside the book is only looked at: no text to select, no links to follow.
    if (isSecondary() || _loading.contains(pageNumber) || _texts.contains(pageNumber)) return;
    // Only pages near the view keep their text and links: a whole book's would take megabytes.
    constexpr int kept = 24;
    // _loading keeps a page after its text has come, so it counts the pages held as well as those
    // still being read.
    if (_loading.size() >= kept) {
        QList<int> held = _loading.values();
        const int centre = _currentPage.value_or(pageNumber);
        // Farthest from the current page first, so those are the ones let go.
        std::sort(held.begin(), held.end(), [centre](int a, int b) { return std::abs(a - centre) > std::abs(b - centre); });
        // With 24 held, the first 12 go and the nearest 12 stay, plus any among the first that are
        // selected.
        for (qsizetype i = 0; i < held.size() - kept / 2; ++i) {
            if (std::any_of(_selection.begin(), _selection.end(), [&](const PageTextRanges& r) { return r.pageNumber == held[i]; }))
                continue;  // a selected page keeps its text
            // Removing the page here also makes a late answer for it be dropped, since both
            // callbacks check _loading.
            _loading.remove(held[i]);
            _texts.remove(held[i]);
            _links.remove(held[i]);
        }
    }
    // Marked before the reads start, so further paints do not ask for the same page again.
    _loading.insert(pageNumber);
    whenReady(_document->pageText(pageNumber), this, [this, pageNumber](std::shared_ptr<const pdf::PageText> text) {
        if (text && _loading.contains(pageNumber)) _texts.insert(pageNumber, std::move(text));
        viewport()->update();
    });
    whenReady(_document->links(pageNumber), this, [this, pageNumber](std::optional<QList<pdf::PdfLink>> links) {
        // No repaint as for the text: links are not drawn, only looked up under the pointer.
        if (links && _loading.contains(pageNumber)) _links.insert(pageNumber, *links);
    });
}

// Finds nothing on a page whose links have not arrived. Where links overlap, the first in the
// page's list wins.
std::optional<pdf::PdfLink> CustomPdfViewer::linkAt(QPointF viewPoint) const {
    const int page = pageAt(viewPoint, false);
    if (!page) return std::nullopt;
    const QPointF at = toPage(page, viewPoint);
    for (const pdf::PdfLink& link : _links.value(page))
        if (link.rect.contains(at)) return link;
    return std::nullopt;
}

// A URL takes precedence over a place in the document, and opens only after the user agrees.
void CustomPdfViewer::followLink(const pdf::PdfLink& link) {
    if (!link.url.isEmpty()) {
        auto* box = new QMessageBox(this);
        box->setObjectName(QStringLiteral("urlConfirmation"));
        box->setWindowTitle(QStringLiteral("Navigate to URL?"));
        box->setTextFormat(Qt::RichText);
        // The box shows rich text, so the URL is escaped: markup inside it appears as written
        // instead of changing the message.
        box->setText(QStringLiteral("Do you want to navigate to the following location?<br><span style=\"color:#007AFF\">%1</span>")
                         .arg(link.url.toHtmlEscaped()));
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        QPushButton* go = box->addButton(QStringLiteral("跳转"), QMessageBox::AcceptRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        // Copied because the click comes after this method has returned, when the caller's link
        // may be gone.
        const QString url = link.url;
        connect(box, &QMessageBox::buttonClicked, this, [this, go, url](QAbstractButton* clicked) {
            if (clicked != go) return;
            emit urlOpened(url);
            QDesktopServices::openUrl(QUrl(url));  // a URL the system cannot open: nothing more
        });
        box->open();
    } else if (link.dest) {
        goToDest(*link.dest);
    }
}

void CustomPdfViewer::selectTo(int pageNumber, int index) {
    _focus = std::make_pair(pageNumber, index);
    storeSelection();
}

// Rebuilds the selection from _anchor and _focus, the two places where it is changed from;
// _selection itself is derived. With either missing the selection is empty.
void CustomPdfViewer::storeSelection() {
    _selection.clear();
    if (_anchor && _focus) {
        // Pairs compare by page, then by character, so dragging upwards works too. Anchor (5, 10)
        // and focus (3, 40) select page 3 from 40 on, all of page 4, and characters 0 to 10 of
        // page 5.
        auto [from, to] = std::minmax(*_anchor, *_focus);
        for (int page = from.first; page <= to.first; ++page) {
            const auto text = _texts.value(page);
            // A page whose text is not held adds nothing to the selection.
            if (!text) continue;
            const int length = static_cast<int>(text->text().size());
            const int start = page == from.first ? from.second : 0;
            // The focus character is included while ranges exclude their end, hence the + 1,
            // limited to the text's length.
            const int end = page == to.first ? std::min(to.second + 1, length) : length;
            if (end <= start) continue;
            PageTextRanges ranges{page, {TextRange{start, end}}, text->pdfBoundsOf(start, end)};
            _selection.append(ranges);
        }
    }
    if (_markers) _markers->selectedTextRanges = _selection;  // stored without notifying
    viewport()->update();
    emit selectionChanged();
}

// Goes through storeSelection() so that the markers and listeners see the empty selection as well.
void CustomPdfViewer::clearSelection() {
    _anchor.reset();
    _focus.reset();
    storeSelection();
}

// One rectangle per line box, in view coordinates, so they go stale when the view moves.
QList<QRectF> CustomPdfViewer::selectionRectsInView() const {
    QList<QRectF> rects;
    for (const PageTextRanges& ranges : _selection) {
        const auto text = _texts.value(ranges.pageNumber);
        if (!text) continue;
        const QRectF page = pageRectInView(ranges.pageNumber);
        for (const TextRange& range : ranges.ranges)
            for (const QRectF& box : text->lineBoxesOf(range.start, range.end))
                rects << QRectF(page.topLeft() + box.topLeft() * _zoom, box.size() * _zoom);
    }
    return rects;
}

// Works from the held page texts, which is why loadPageData() keeps those of selected pages.
// Ranges are joined by line breaks.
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
    // Touchpads that report exact pixels are taken at their word; other devices give angles, 120
    // to a notch.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta());
    // The power makes steps reversible: a notch of 120 multiplies by 1.1, half a notch by about
    // 1.049, and a notch back divides by the same.
    if (event->modifiers() & Qt::ControlModifier) {
        // About the pointer: 10 % per notch.
        setZoom(_zoom * std::pow(1.1, event->angleDelta().y() / 120.0), event->position());
        event->accept();
        return;
    }
    // The wheel moves the document by a fifth of its movement, in page units.
    const QPointF step = delta * wheelFactor * _zoom;
    // With Shift the vertical movement goes to the horizontal bar, and the vertical one stays
    // still.
    const bool sideways = event->modifiers() & Qt::ShiftModifier;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - qRound(sideways ? step.y() : step.x()));
    if (!sideways) verticalScrollBar()->setValue(verticalScrollBar()->value() - qRound(step.y()));
    event->accept();
}

void CustomPdfViewer::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // Without a selection the clipboard keeps what it has, but the key is still used up.
        if (!_selection.isEmpty()) QApplication::clipboard()->setText(selectedText());
        return;
    }
    // With nothing selected, Escape goes on to the base class below.
    if (event->key() == Qt::Key_Escape && !_selection.isEmpty()) {
        clearSelection();
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    // Leaves 50 pixels of the old view in sight: 750 in a view of 800. In a very low view it is at
    // least one arrow step.
    const int page = std::max(arrowStep, viewport()->height() - 50);
    switch (event->key()) {
    case Qt::Key_Up: vertical->setValue(vertical->value() - arrowStep); break;
    case Qt::Key_Down: vertical->setValue(vertical->value() + arrowStep); break;
    // A document no wider than the view has a range of 0 and so is always at its left edge.
    case Qt::Key_Left:
        // At the left edge, ← turns back a page.
        if (horizontalScrollBar()->value() <= horizontalScrollBar()->minimum() && _reader) _reader->goToPreviousPage();
        else horizontalScrollBar()->setValue(horizontalScrollBar()->value() - arrowStep);
        break;
    case Qt::Key_Right: horizontalScrollBar()->setValue(horizontalScrollBar()->value() + arrowStep); break;
    case Qt::Key_PageUp: vertical->setValue(vertical->value() - page); break;
    case Qt::Key_PageDown: vertical->setValue(vertical->value() + page); break;
    case Qt::Key_Space: vertical->setValue(vertical->value() + (event->modifiers() & Qt::ShiftModifier ? -page : page)); break;
    case Qt::Key_Home: vertical->setValue(0); break;
    case Qt::Key_End: vertical->setValue(vertical->maximum()); break;
    // Returns before accept(), so the base class decides on keys not handled here.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

// A left press goes to the first taker: the page thumb, an overlay, text under the pointer, and
// otherwise panning. The choice is kept in _drag until release.
void CustomPdfViewer::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (!_document) return;
    if (event->button() == Qt::RightButton) {
        if (const int page = pageAt(event->position(), false))
            for (PageOverlay* overlay : std::as_const(_overlays))
                if (overlay->secondaryPress(page, pageRectInView(page), event)) return;
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    _pressAt = event->position();
    _moved = false;
    // An animation still running would move the page away under the pointer.
    _scrollAnimation.stop();
    if (_currentPage && thumbRect().contains(event->position())) {
        _drag = Drag::thumb;
        return;
    }
    const int page = pageAt(event->position(), false);
    if (page) {
        if (offerPress(page, event)) return;
        if (const auto text = _texts.value(page)) {
            const QPointF at = toPage(page, event->position());
            const int index = text->charIndexAt(at);
            // Text is hit within 3 page units of a character's box. Text under a link does not
            // start a selection, so a click there pans and is followed on release.
            if (index >= 0 && text->charBox(index).adjusted(-3, -3, 3, 3).contains(at) && !linkAt(event->position())) {
                _drag = Drag::select;
                _anchor = std::make_pair(page, index);
                // With an anchor but no focus the selection is empty; it begins once the pointer
                // moves.
                _focus.reset();
                storeSelection();
                return;
            }
        }
    }
    if (!_selection.isEmpty()) clearSelection();
    _drag = Drag::pan;
    _panFrom = event->position().toPoint();
}

// The first overlay to accept the press gets all moves up to the release, always with the page it
// began on, even when the pointer leaves that page.
bool CustomPdfViewer::offerPress(int page, QMouseEvent* event) {
    for (PageOverlay* overlay : std::as_const(_overlays))
        if (overlay->mousePress(page, pageRectInView(page), event)) {
            _drag = Drag::overlay;
            _overlay = overlay;
            _overlayPage = page;
            return true;
        }
    return false;
}

void CustomPdfViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!_document) return;
    // Up to 3 pixels of drift still count as a click. Once set, the flag stays for the whole drag,
    // so returning to the start does not make it a click.
    if ((event->position() - _pressAt).manhattanLength() > 3) _moved = true;
    switch (_drag) {
    case Drag::thumb: {
        const qreal travel = std::max(1, viewport()->height() - thumbHeight);
        // The thumb's middle follows the pointer: half a thumb from the top is 0, half a thumb
        // from the bottom is 1, and beyond them it stays at the ends.
        const qreal fraction = std::clamp((event->position().y() - thumbHeight / 2.0) / travel, 0.0, 1.0);
        verticalScrollBar()->setValue(qRound(fraction * verticalScrollBar()->maximum()));
        return;
    }
    case Drag::pan: {
        const QPoint delta = event->position().toPoint() - _panFrom;
        _panFrom = event->position().toPoint();
        // The content follows the pointer, so the bars move against it: dragging right by 10
        // lowers the horizontal value by 10.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        return;
    }
    case Drag::select: {
        // The nearest page, so a drag goes on selecting across the gaps between pages.
        const int page = pageAt(event->position(), true);
        const auto text = _texts.value(page);
        if (!page || !text) return;
        const int index = text->charIndexAt(toPage(page, event->position()));
        if (index >= 0) selectTo(page, index);
        return;
    }
    case Drag::overlay:
        _overlay->mouseMove(_overlayPage, pageRectInView(_overlayPage), event);
        return;
    case Drag::none:
        break;
    }
    // An overlay that takes the hover leaves the cursor as it set it; the choice below is then
    // skipped.
    if (const int page = pageAt(event->position(), false))
        for (PageOverlay* overlay : std::as_const(_overlays))
            if (overlay->mouseHover(page, pageRectInView(page), event)) return;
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
        // The index is -1 when there is no text, so the text is not touched in that case.
        viewport()->setCursor(index >= 0 && text->charBox(index).adjusted(-3, -3, 3, 3).contains(at) ? Qt::IBeamCursor
                                                                                                    : Qt::ArrowCursor);
    }
}

void CustomPdfViewer::mouseReleaseEvent(QMouseEvent* event) {
    // The drag ends before anything else runs, so code called from here already sees the view at
    // rest.
    const Drag drag = std::exchange(_drag, Drag::none);
    if (!_document || event->button() != Qt::LeftButton) return;
    if (drag == Drag::overlay) {
        _overlay->mouseRelease(_overlayPage, pageRectInView(_overlayPage), event);
        return;
    }
    if (drag == Drag::select && !_moved) clearSelection();  // a click on text places no selection
    // Tested after the clearing above, so a mere click announces no finished selection.
    if (drag == Drag::select && !_selection.isEmpty()) emit selectionFinished();
    // Only a press and release in one place follows a link; a pan that ends over one does not.
    if (!_moved && (drag == Drag::pan || drag == Drag::select))
        if (const auto link = linkAt(event->position())) followLink(*link);
}

void CustomPdfViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!_document || event->button() != Qt::LeftButton) return;
    const int page = pageAt(event->position(), false);
    // While an overlay takes the pointer (drawing), the second press is one more press for it.
    if (page && offerPress(page, event)) return;
    const auto text = _texts.value(page);
    if (!text) return;
    const int index = text->charIndexAt(toPage(page, event->position()));
    if (index < 0) return;
    // The range excludes its end while the focus character is included: a word from 20 to 26 gets
    // its focus at 25.
    const auto [start, end] = text->wordRangeAt(index);
    if (end <= start) return;
    _anchor = std::make_pair(page, start);
    _focus = std::make_pair(page, end - 1);
    // The release after a double click would otherwise count as an unmoved click on text and clear
    // the word again.
    _drag = Drag::none;
    storeSelection();
    emit selectionFinished();
}

bool CustomPdfViewer::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports its change as a fraction: 0.05 makes the zoom 1.05 times as
            // large. Its position is global and is mapped to the viewport that setZoom() expects.
            setZoom(_zoom * (1 + gesture->value()), viewport()->mapFromGlobal(gesture->globalPosition()));
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- controller ----------------------------------------------------------------------------------

}  // namespace pagora
