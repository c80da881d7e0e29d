#include "ui/pageview/pdfviewer.h"

#include "ui/common/look.h"
#include "ui/pageview/page_prompts.h"
#include "ui/pageview/pdf_viewer_controller.h"

#include <QCoro/QCoroFuture>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// Opening, layout, zoom and scrolling; rendering is in pdfviewer_render.cpp, text, links and
// input in pdfviewer_input.cpp.

namespace pagora {

using pdf::PdfDocument;
namespace Priority = pdf::Priority;

namespace {

// The room round a page shown alone, in points (as between pages in a column).
constexpr qreal pageMargin = 8;

pdf::PageTone toneOf(PageColor colour) {
    switch (colour) {
    case PageColor::night: return pdf::PageTone::night;
    case PageColor::sepia: return pdf::PageTone::sepia;
    case PageColor::normal: break;
    }
    return pdf::PageTone::normal;
}

}  // namespace

pdf::PageTone settingsPageTone() { return toneOf(AppSettings::instance().pageColor()); }

CustomPdfViewer::CustomPdfViewer(PageViewOptions options, PdfViewerController* controller, QWidget* parent)
    : QAbstractScrollArea(parent), _options(std::move(options)), _controller(controller), _mode(_options.mode),
      _tone(settingsPageTone()), _rotation(((_options.rotation / 90) % 4 + 4) % 4 * 90) {
    setFrameShape(QFrame::NoFrame);
    // The page thumb scrolls down the book; sideways, a bar shows that pages wider than the view
    // go on to the right (a panel opened beside them, a zoom of the reader's own).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);  // the selection has no menu of its own
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    horizontalScrollBar()->setSingleStep(arrowStep);
    verticalScrollBar()->setSingleStep(arrowStep);
    _scrollAnimation.setDuration(200);
    _scrollAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const QPointF point = value.toPointF();
        horizontalScrollBar()->setValue(qRound(point.x()));
        verticalScrollBar()->setValue(qRound(point.y()));
    });
    connect(&_scrollAnimation, &QVariantAnimation::finished, this, &CustomPdfViewer::updateCurrentPage);
    // Short, and never in the way: input goes on while it runs, and a new turn starts from there.
    _turn.setDuration(220);
    _turn.setEasingCurve(QEasingCurve::OutCubic);
    _turn.setStartValue(0.0);
    _turn.setEndValue(1.0);
    connect(&_turn, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&_turn, &QVariantAnimation::finished, this, [this] {
        _turnFrom = QPixmap();
        viewport()->update();
    });
    // Long enough to be found by the eye, pulsing twice, then gone.
    _flash.setDuration(1600);
    _flash.setStartValue(1.0);
    _flash.setKeyValueAt(0.25, 0.35);
    _flash.setKeyValueAt(0.5, 1.0);
    _flash.setEndValue(0.0);
    connect(&_flash, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&_flash, &QVariantAnimation::finished, this, [this] {
        _flashPage = 0;
        viewport()->update();
    });

    connect(&AppSettings::instance(), &AppSettings::changed, this, [this](AppSettings::Setting setting) {
        if (setting == AppSettings::Setting::pageColor) setTone(settingsPageTone());
        else if (setting == AppSettings::Setting::preloadPages) scheduleRequests();
    });
    followLook(this, [this] { retranslate(); });

    if (_controller) {
        connect(_controller, &PdfViewerController::goToPageRequested, this, [this](int page, Travel travel) {
            if (!_restored) {
                // Open but not yet placed (it was hidden): it is placed at the page asked for.
                _options.startPage = page;
                _options.startOffset = 0;
                return;
            }
            if (travel == Travel::jump) jump([this, page] { goToPage(page); });
            else goToPage(page);
        });
        connect(_controller, &PdfViewerController::goToDestRequested, this, [this](const pdf::PdfDest& dest, Travel travel) {
            if (travel == Travel::jump) jump([this, dest] { goToDest(dest); });
            else goToDest(dest);
        });
        connect(_controller, &PdfViewerController::showAreaRequested, this, &CustomPdfViewer::showArea);
        connect(_controller, &PdfViewerController::zoomUpRequested, this, &CustomPdfViewer::zoomUp);
        connect(_controller, &PdfViewerController::zoomDownRequested, this, &CustomPdfViewer::zoomDown);
    }
}

CustomPdfViewer::~CustomPdfViewer() {
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
    if (_controller) _controller->detach();
    // Closing the document returns at once; its images and workers go in the background.
}

void CustomPdfViewer::openDocument() {
    if (_openRequested || _document) return;
    _openRequested = true;
    if (isVisible()) startOpening();
}

void CustomPdfViewer::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (_openRequested && !_opening && !_document && _errorText.isEmpty()) {
        startOpening();
    } else if (_document && !_restored) {
        // Opened while hidden: placed once the layouts have given the view its size again.
        QTimer::singleShot(0, this, [this] {
            if (_document && !_restored && isVisible()) placeAtStart();
        });
    }
}

void CustomPdfViewer::startOpening() {
    // After the layouts that are still pending have given the view its size.
    QTimer::singleShot(0, this, [this] {
        if (_opening || _document || !isVisible()) return;  // hidden again: at the next show
        _opening = true;
        _errorText.clear();
        if (_retryButton) _retryButton->hide();
        open({});
    });
}

qreal CustomPdfViewer::startZoom(qreal firstPageWidth, int viewWidth) const {
    if (_options.startZoom > 0) return _options.startZoom;
    return firstPageWidth > 0 ? (viewWidth - 100) / firstPageWidth : 1.0;
}

QCoro::Task<> CustomPdfViewer::open(QByteArray password) {
    QPointer<CustomPdfViewer> self(this);
    const QString path = _options.path;
    const int startPage = std::max(1, _options.startPage);
    if (password.isEmpty() && !_preview && _rotation == 0) {
        // The page comes first, straight from the file, at the zoom the view will open at, drawn on
        // every processor; a large book's page sizes are read after it.
        const int page = startPage;
        const int width = viewport()->width();
        const qreal zoom = _options.startZoom;
        const qreal ratio = viewport()->devicePixelRatioF();
        const pdf::PageTone tone = _tone;
        QFuture<pdf::PagePreview> previewing = QtConcurrent::run(
            [path, page, width, zoom, ratio, tone] { return pdf::renderPagePreview(path, page, width, ratio, zoom, tone); });
        pdf::PagePreview preview = co_await previewing;
        if (!self) co_return;
        if (!preview.image.isNull()) {
            _preview = std::move(preview);
            _previewPage = page;
            viewport()->repaint();  // at once, not at the next frame: this is the moment the book appears
        }
    }
    PdfDocument::OpenResult result = co_await PdfDocument::open(path, password, _options.document);
    if (!self) co_return;
    if (result.error == pdf::OpenError::passwordRequired || result.error == pdf::OpenError::wrongPassword) {
        askDocumentPassword(this, path, result.error == pdf::OpenError::wrongPassword,
                            [this](const QByteArray& given) { open(given); },
                            [this] { showError(pdf::openErrorMessage(pdf::OpenError::passwordRequired)); });
        co_return;
    }
    if (!result.document) {
        showError(pdf::openErrorMessage(result.error));
        emit openFailed(result.error);
        co_return;
    }
    _document = std::move(result.document);
    _document->setMarkupsShown(_markupsShown);
    _password = password;
    _opening = false;
    _layout = layoutPages(pageSizes(), _mode == ReadingMode::doublePage);
    if (_controller) {
        // Until placed, the view is where it will open.
        _controller->attach(_document, [this]() -> std::optional<int> {
            if (_currentPage) return _currentPage;
            return std::clamp(std::max(1, _options.startPage), 1, _document->pageCount());
        });
    }
    retranslate();
    // Hidden since it was asked for (a tab left at once): placed when it is shown again.
    if (isVisible()) placeAtStart();
    emit documentReady();
}

void CustomPdfViewer::placeAtStart() {
    const int startPage = std::max(1, _options.startPage);
    const qreal first = _layout.pages.isEmpty() ? 1 : _layout.pages.first().width();
    const int page = std::clamp(startPage, 1, _document->pageCount());
    if (single()) {
        _shownPage = page;
        // The zoom the other modes open at, for when the reader leaves this one.
        _zoomBeforeSingle = clampZoom(startZoom(first, viewport()->width()), zoomArea(), _layout);
        _zoom = clampZoom(wholePageZoom(viewport()->size(), _layout), zoomArea(), _layout);
    } else {
        _zoom = clampZoom(startZoom(first, viewport()->width()), zoomArea(), _layout);
    }
    updateScrollBars();
    if (single()) showPage(page, false);
    else if (_options.startOffset != 0) goToPosition({page, _options.startOffset}, false);
    else goToPage(page, false);
    _restored = true;
    _placedWidth = viewport()->width();
    if (_preview) {
        // Drawn as the document draws that page: its render at that zoom, which is the view's
        // unless the zoom had to be clamped (then it stands in, scaled, until the sharp one comes).
        // Only as the page it shows: a page asked for while opening is another one.
        if (page == _previewPage && _preview->tone == _tone) {
            pdf::RenderRequest drawn{page, _preview->zoom, viewport()->devicePixelRatioF(), QRect(), Priority::visible};
            drawn.tone = _preview->tone;
            _document->adoptImage(drawn, _preview->image);
        }
        _preview.reset();
    }
    updateCurrentPage();
    viewport()->update();
    emit zoomChanged(_zoom);
    emit viewMoved();
}

void CustomPdfViewer::showError(const QString& text) {
    _errorText = text;
    _opening = false;
    _preview.reset();
    if (!_retryButton) {
        // A password refused, a file being copied in, a disk come back: the user tries again here.
        _retryButton = new QPushButton(tr("重试"), viewport());
        _retryButton->setObjectName(QStringLiteral("retryOpening"));
        _retryButton->setCursor(Qt::PointingHandCursor);
        connect(_retryButton, &QPushButton::clicked, this, &CustomPdfViewer::startOpening);
    }
    retranslate();
    _retryButton->adjustSize();
    _retryButton->move((viewport()->width() - _retryButton->width()) / 2, viewport()->height() / 2 + 28);
    _retryButton->show();
    viewport()->update();
}

void CustomPdfViewer::retranslate() {
    if (_retryButton) {
        _retryButton->setText(tr("重试"));
        _retryButton->adjustSize();
    }
    // What the view draws in place of the pages, for an automated walk.
    setAccessibleName(_document ? QString()
                      : !_errorText.isEmpty() ? tr("无法打开此书：") + _errorText
                                              : tr("正在打开…"));
}

void CustomPdfViewer::setTone(pdf::PageTone tone) {
    if (tone == _tone) return;
    _tone = tone;
    // What was asked for in the other tone is not wanted any more; the document keeps renders by tone.
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
    _pending.clear();
    _failed.clear();
    _standIns.clear();
    viewport()->update();
}

void CustomPdfViewer::setMarkupsShown(bool shown) {
    if (shown == _markupsShown) return;
    _markupsShown = shown;
    if (!_document) return;  // set as it opens
    _document->setMarkupsShown(shown);
    // Renders of the pages as they were are not wanted any more.
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
    _pending.clear();
    _failed.clear();
    _standIns.clear();
    viewport()->update();
}

void CustomPdfViewer::setReadingMode(ReadingMode mode) {
    if (mode == _mode) return;
    const bool wasSingle = single();
    _mode = mode;
    if (!_document) return;  // laid out as it opens
    const std::optional<int> page = _currentPage;
    _layout = layoutPages(pageSizes(), _mode == ReadingMode::doublePage);
    const qreal was = _zoom;
    if (single() && !wasSingle) {
        _zoomBeforeSingle = _zoom;
        _zoom = wholePageZoom(viewport()->size(), _layout);
    } else if (!single() && wasSingle && _zoomBeforeSingle) {
        _zoom = *std::exchange(_zoomBeforeSingle, std::nullopt);
    }
    _zoom = clampZoom(_zoom, zoomArea(), _layout);
    if (page) _shownPage = *page;
    updateScrollBars();
    if (page) {
        if (single()) showPage(*page, false);
        else goToPage(*page, false);
    }
    updateCurrentPage();
    viewport()->update();
    if (!qFuzzyCompare(was, _zoom)) emit zoomChanged(_zoom);
    emit viewMoved();
}

QRectF CustomPdfViewer::singleArea() const {
    if (_shownPage < 1 || _shownPage > _layout.pages.size()) return QRectF(QPointF(0, 0), _layout.document);
    return _layout.pages[_shownPage - 1].adjusted(-pageMargin, -pageMargin, pageMargin, pageMargin);
}

bool CustomPdfViewer::startTransition(int direction) {
    const PageTransition kind = AppSettings::instance().pageTransition();
    if (kind == PageTransition::none || !isVisible() || !_document) return false;
    // The view as it is now (mid-way through a turn still running, if one is), to move or fade
    // away over what comes.
    _grabbing = true;  // the pages alone: the thumb stays where it is
    _turnFrom = viewport()->grab();
    _grabbing = false;
    _turnDirection = direction;
    _turnSlides = kind == PageTransition::slide && direction != 0;
    _turn.stop();
    _turn.start();
    return true;
}

void CustomPdfViewer::showPage(int pageNumber, bool animate) {
    if (!_document) return;
    pageNumber = std::clamp(pageNumber, 1, _document->pageCount());
    if (animate && pageNumber != _shownPage) startTransition(pageNumber > _shownPage ? 1 : -1);
    _shownPage = pageNumber;
    _wheelAtEnd = 0;
    _scrollAnimation.stop();
    _landing.reset();
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    updateCurrentPage();
    viewport()->update();
    emit viewMoved();
}

void CustomPdfViewer::turnPage(int step, bool atBottom) {
    if (!_document) return;
    if (!single()) {
        goToPage(_currentPage.value_or(1) + step);
        return;
    }
    const int target = _shownPage + step;
    if (target < 1 || target > _document->pageCount()) return;  // no wrap, no blank
    showPage(target, true);
    if (atBottom) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QList<QSizeF> CustomPdfViewer::pageSizes() const {
    QList<QSizeF> sizes;
    sizes.reserve(_document->pageCount());
    const bool across = _rotation % 180 != 0;
    for (const pdf::PageGeometry& geometry : _document->pages()) sizes << (across ? geometry.size().transposed() : geometry.size());
    return sizes;
}

void CustomPdfViewer::setRotation(int degrees) {
    degrees = ((degrees / 90) % 4 + 4) % 4 * 90;
    if (degrees == _rotation) return;
    _rotation = degrees;
    relayout();
    emit rotationChanged(_rotation);
}

QRectF CustomPdfViewer::uprightRect(int pageNumber) const {
    const QRectF shown = pageRectInView(pageNumber);
    if (_rotation % 180 == 0) return shown;
    const QSizeF size = shown.size().transposed();
    return QRectF(shown.center() - QPointF(size.width(), size.height()) / 2, size);
}

QTransform CustomPdfViewer::turnOf(int pageNumber) const {
    if (_rotation == 0) return {};
    const QPointF centre = pageRectInView(pageNumber).center();
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform().rotate(_rotation) *
           QTransform::fromTranslate(centre.x(), centre.y());
}

QTransform CustomPdfViewer::pageTransform(int pageNumber) const {
    const QRectF upright = uprightRect(pageNumber);
    return QTransform::fromScale(_zoom, _zoom) * QTransform::fromTranslate(upright.left(), upright.top()) * turnOf(pageNumber);
}

void CustomPdfViewer::relayout() {
    if (!_document) return;
    // Keep the current page in view across the change.
    const std::optional<int> page = _currentPage;
    _layout = layoutPages(pageSizes(), _mode == ReadingMode::doublePage);
    _zoom = clampZoom(single() ? wholePageZoom(viewport()->size(), _layout) : _zoom, zoomArea(), _layout);
    updateScrollBars();
    if (page && single()) showPage(*page, false);
    else if (page) goToPage(*page, false);
    viewport()->update();
    emit viewMoved();
}

QList<qreal> CustomPdfViewer::zoomSteps() const { return pagora::zoomSteps(zoomArea(), _layout); }

QSizeF CustomPdfViewer::zoomArea() const {
    // The sideways bar comes and goes with the zoom (and a moment after it): the least zoom is
    // reckoned without it, or its coming would change the zoom that brought it.
    const QScrollBar* bar = horizontalScrollBar();
    const int barHeight = bar->isVisible() ? bar->height() : 0;
    return QSizeF(viewport()->width(), viewport()->height() + barHeight);
}

void CustomPdfViewer::updateScrollBars() {
    const QSizeF content = (single() ? singleArea().size() : _layout.document) * _zoom;
    // Less a hair, so that a document fitted to the view's width does not scroll by a pixel.
    horizontalScrollBar()->setRange(0, std::max(0, qCeil(content.width() - 1e-6) - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, qCeil(content.height() - 1e-6) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

QPointF CustomPdfViewer::contentOffset() const {
    // A document narrower (or shorter) than the view is centred in it; one page at a time, the
    // page shown is the document.
    const QRectF area = single() ? singleArea() : QRectF(QPointF(0, 0), _layout.document);
    const QSizeF content = area.size() * _zoom;
    const qreal x = content.width() < viewport()->width() ? (viewport()->width() - content.width()) / 2
                                                          : -horizontalScrollBar()->value();
    const qreal y = content.height() < viewport()->height() ? (viewport()->height() - content.height()) / 2
                                                            : -verticalScrollBar()->value();
    return QPointF(x, y) - area.topLeft() * _zoom;
}

QRectF CustomPdfViewer::pageRectInView(int pageNumber) const {
    if (pageNumber < 1 || pageNumber > _layout.pages.size()) return {};
    const QRectF page = _layout.pages[pageNumber - 1];
    return QRectF(contentOffset() + page.topLeft() * _zoom, page.size() * _zoom);
}

int CustomPdfViewer::firstPageFrom(qreal viewY) const {
    if (single()) return std::clamp(_shownPage, 1, std::max<int>(1, _layout.pages.size()));
    // Pages go down the document in order, a row's two pages side by side: a binary search on their
    // bottoms, stepped back over a row (whose pages need not end at the same height).
    const qreal y = (viewY - contentOffset().y()) / _zoom;
    const auto it = std::lower_bound(_layout.pages.begin(), _layout.pages.end(), y,
                                     [](const QRectF& page, qreal value) { return page.bottom() < value; });
    return std::max(0, static_cast<int>(it - _layout.pages.begin()) - 2) + 1;
}

int CustomPdfViewer::pageAt(QPointF viewPoint, bool nearest) const {
    if (single()) return nearest || pageRectInView(_shownPage).contains(viewPoint) ? _shownPage : 0;
    int best = 0;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    const qreal top = -contentOffset().y() / _zoom;
    const qreal bottom = top + viewport()->height() / _zoom;
    for (int i = firstPageFrom(-2000 * _zoom) - 1; i < _layout.pages.size(); ++i) {
        const QRectF page = _layout.pages[i];
        if (page.top() > bottom + 2000) break;
        if (page.bottom() < top - 2000) continue;  // far from sight
        const QRectF shown = pageRectInView(i + 1);
        if (shown.contains(viewPoint)) return i + 1;
        if (!nearest) continue;
        const qreal dx = std::max({shown.left() - viewPoint.x(), 0.0, viewPoint.x() - shown.right()});
        const qreal dy = std::max({shown.top() - viewPoint.y(), 0.0, viewPoint.y() - shown.bottom()});
        if (dx + dy < bestDistance) {
            bestDistance = dx + dy;
            best = i + 1;
        }
    }
    return best;
}

QPointF CustomPdfViewer::toPage(int pageNumber, QPointF viewPoint) const {
    return pageTransform(pageNumber).inverted().map(viewPoint);
}

void CustomPdfViewer::setZoom(qreal zoom, QPointF anchor) {
    if (!_document) return;
    zoom = clampZoom(zoom, zoomArea(), _layout);
    if (qFuzzyCompare(zoom, _zoom)) return;
    const QPointF documentPoint = (anchor - contentOffset()) / _zoom;
    _zoom = zoom;
    emit zoomChanged(_zoom);
    updateScrollBars();
    const QPointF target = documentPoint * _zoom - anchor;
    horizontalScrollBar()->setValue(qRound(target.x()));
    verticalScrollBar()->setValue(qRound(target.y()));
    updateCurrentPage();
    viewport()->update();
    emit viewMoved();
}

void CustomPdfViewer::zoomUp() { setZoom(nextZoomStep(zoomSteps(), _zoom), QRectF(viewport()->rect()).center()); }

void CustomPdfViewer::zoomDown() { setZoom(previousZoomStep(zoomSteps(), _zoom), QRectF(viewport()->rect()).center()); }

void CustomPdfViewer::setZoomKeepingTop(qreal zoom) { setZoom(zoom, QPointF(viewport()->width() / 2.0, 0)); }

qreal CustomPdfViewer::widthZoom() const {
    const qreal width = single() ? singleArea().width() : _layout.document.width();
    return width > 0 ? viewport()->width() / width : _zoom;
}

void CustomPdfViewer::fitWidth() {
    if (_layout.document.width() > 0) setZoomKeepingTop(widthZoom());
}

void CustomPdfViewer::fitPage() {
    if (!_document) return;
    const std::optional<int> page = _currentPage;
    setZoomKeepingTop(wholePageZoom(zoomArea(), _layout));
    if (page) goToPage(*page, false);
}

CustomPdfViewer::Position CustomPdfViewer::topPosition() const {
    if (!_document || !_currentPage) return {std::max(1, _options.startPage), _options.startOffset};
    const qreal top = -contentOffset().y() / _zoom;
    return {*_currentPage, top - _layout.pages[*_currentPage - 1].top()};
}

void CustomPdfViewer::goToPosition(const Position& position, bool animate) {
    if (!_document) return;
    const int page = std::clamp(position.page, 1, _document->pageCount());
    if (single() && page != _shownPage) {
        showPage(page, animate);
        animate = false;
    }
    const qreal top = single() ? singleArea().top() : 0;
    const qreal y = (_layout.pages[page - 1].top() + position.offset - top) * _zoom;
    scrollTo(QPointF(horizontalScrollBar()->value(), y), animate, page);
}

void CustomPdfViewer::showArea(int pageNumber, const QRectF& pageArea) {
    if (!_document || pageNumber < 1 || pageNumber > _document->pageCount()) return;
    const qreal lead = viewport()->height() / 3.0 / _zoom;
    jump([&] { goToPosition({pageNumber, std::max(0.0, pageArea.top() - lead)}); });
    _flashPage = pageNumber;
    _flashArea = pageArea;
    _flash.stop();
    _flash.start();
}

std::optional<std::pair<int, QRectF>> CustomPdfViewer::flashedArea() const {
    if (!_flashPage) return std::nullopt;
    return std::make_pair(_flashPage, _flashArea);
}

void CustomPdfViewer::jump(const std::function<void()>& go) {
    if (!_document) return;
    constexpr qsizetype kept = 100;
    const Position here = topPosition();
    if (_back.isEmpty() || !(_back.last() == here)) _back.append(here);
    if (_back.size() > kept) _back.removeFirst();
    _forward.clear();
    go();
    emit historyChanged();
}

void CustomPdfViewer::goBack() {
    if (_back.isEmpty() || !_document) return;
    _forward.append(topPosition());
    goToPosition(_back.takeLast());
    emit historyChanged();
}

void CustomPdfViewer::goForward() {
    if (_forward.isEmpty() || !_document) return;
    _back.append(topPosition());
    goToPosition(_forward.takeLast());
    emit historyChanged();
}

void CustomPdfViewer::scrollTo(QPointF target, bool animate, int page) {
    target.setX(std::clamp<qreal>(target.x(), 0, horizontalScrollBar()->maximum()));
    target.setY(std::clamp<qreal>(target.y(), 0, verticalScrollBar()->maximum()));
    _scrollAnimation.stop();
    _landing.reset();
    if (page > 0 && !single()) _landing = Landing{page, qRound(target.y())};
    // The settings' transition: a scroll that slides there, a fade, or none. One page at a time,
    // moving inside the page shown is never animated (turning to another page is).
    const PageTransition transition = AppSettings::instance().pageTransition();
    if (animate && !single() && transition == PageTransition::fade) {
        startTransition(0);
        animate = false;
    }
    if (!animate || !isVisible() || single() || transition == PageTransition::none) {
        horizontalScrollBar()->setValue(qRound(target.x()));
        verticalScrollBar()->setValue(qRound(target.y()));
        updateCurrentPage();
        return;
    }
    _scrollAnimation.setStartValue(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    _scrollAnimation.setEndValue(target);
    _scrollAnimation.start();
}

void CustomPdfViewer::goToPage(int pageNumber, bool animate) {
    if (!_document) return;  // not ready: nothing to go to yet
    pageNumber = std::clamp(pageNumber, 1, _document->pageCount());
    if (single()) {
        if (pageNumber != _shownPage) showPage(pageNumber, animate);
        return;
    }
    const QRectF page = _layout.pages[pageNumber - 1];
    // The page's top at the view's top; the last page, where it fits, with its bottom at the bottom.
    qreal y = page.top() * _zoom;
    if (pageNumber == _document->pageCount()) y = std::min(y, page.bottom() * _zoom + 8 * _zoom - viewport()->height());
    scrollTo(QPointF(horizontalScrollBar()->value(), std::max<qreal>(0, y)), animate, pageNumber);
}

void CustomPdfViewer::goToDest(const pdf::PdfDest& dest, bool animate) {
    if (!_document || dest.pageNumber < 1 || dest.pageNumber > _document->pageCount()) return;
    if (!dest.point) {
        goToPage(dest.pageNumber, animate);
        return;
    }
    if (single() && dest.pageNumber != _shownPage) {
        showPage(dest.pageNumber, animate);
        animate = false;
    }
    // Where the point is in what scrolls (the document, or the page shown), however the page is turned.
    const qreal top = single() ? singleArea().top() : 0;
    const QPointF shown = pageToView(dest.pageNumber, *dest.point);
    const qreal y = shown.y() - contentOffset().y() - top * _zoom;
    // Pages wider than the view: a point out of sight to the side (or at its right edge, with what
    // follows it hidden) comes in, a little from the left.
    constexpr qreal sideMargin = 24;
    qreal x = horizontalScrollBar()->value();
    if (shown.x() < 0 || shown.x() > viewport()->width() * 0.75) x += shown.x() - sideMargin;
    scrollTo(QPointF(x, y), animate, dest.pageNumber);
}

void CustomPdfViewer::updateCurrentPage() {
    if (!_document || !_restored) return;
    if (single()) {
        if (_currentPage == _shownPage) return;
        _currentPage = _shownPage;
        emit currentPageChanged(_shownPage);
        return;
    }
    // The page that takes most of the view's height (the first of equals).
    int best = 0;
    qreal most = 0;
    const QRectF view = viewport()->rect();
    for (int i = firstPageFrom(view.top()) - 1; i < _layout.pages.size(); ++i) {
        const QRectF shown = pageRectInView(i + 1);
        if (shown.top() > view.bottom()) break;
        const qreal visible = std::min(shown.bottom(), view.bottom()) - std::max(shown.top(), view.top());
        if (visible > most + 0.5) {
            most = visible;
            best = i + 1;
        }
    }
    if (_landing && _scrollAnimation.state() != QAbstractAnimation::Running) {
        const QRectF landed = pageRectInView(_landing->page);
        if (verticalScrollBar()->value() == _landing->y && landed.bottom() > view.top() && landed.top() < view.bottom())
            best = _landing->page;
        else
            _landing.reset();  // the user has moved on
    }
    if (best == 0 || _currentPage == best) return;
    _currentPage = best;
    emit currentPageChanged(best);
}

void CustomPdfViewer::scrollContentsBy(int, int) {
    updateCurrentPage();
    viewport()->update();
    emit viewMoved();
}

void CustomPdfViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (_retryButton) _retryButton->move((viewport()->width() - _retryButton->width()) / 2, viewport()->height() / 2 + 28);
    if (!_document || !_restored) return;
    if (single()) {
        // A page fitted to the view stays fitted; a zoom of the reader's own stays.
        const qreal before = wholePageZoom(event->oldSize(), _layout);
        const bool fitted = std::abs(_zoom - before) < 1e-3;
        const qreal zoom = clampZoom(fitted ? wholePageZoom(viewport()->size(), _layout) : _zoom, zoomArea(), _layout);
        _placedWidth = viewport()->width();
        if (!qFuzzyCompare(zoom, _zoom)) {
            _zoom = zoom;
            emit zoomChanged(_zoom);
        }
        updateScrollBars();
        viewport()->update();
        emit viewMoved();
        return;
    }
    const int was = std::exchange(_placedWidth, viewport()->width());
    const qreal documentWidth = _layout.document.width();
    // Pages that filled the width fill the new width (a split opening, its divider moving); any
    // other zoom stays as the reader chose it.
    if (was > 0 && was != viewport()->width() && documentWidth > 0 && std::abs(_zoom * documentWidth - was) <= 1.0) {
        const Position top = topPosition();
        _zoom = clampZoom(widthZoom(), zoomArea(), _layout);
        emit zoomChanged(_zoom);
        updateScrollBars();
        goToPosition(top, false);
    } else {
        _zoom = clampZoom(_zoom, zoomArea(), _layout);
        updateScrollBars();
    }
    updateCurrentPage();
    emit viewMoved();
}

}  // namespace pagora

#include "moc_pdfviewer.cpp"
