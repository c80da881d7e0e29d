#include "ui/pageview/pdfviewer.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

// The page view's rendering: which images and tiles are asked for, and painting what has come.

namespace pagora {

namespace Priority = pdf::Priority;

size_t qHash(const CustomPdfViewer::TileKey& key, size_t seed) {
    return qHashMulti(seed, key.pageNumber, key.scaleMilli, key.tile.x(), key.tile.y(), key.tile.width(), key.tile.height());
}

namespace {

int scaleMilli(qreal scale) { return static_cast<int>(std::lround(scale * 1000)); }

}  // namespace

// ---- rendering -----------------------------------------------------------------------------------

qreal CustomPdfViewer::baseScale(int pageNumber, qreal scale) const {
    // The whole page at the view's scale when that is small enough, else as large as allowed.
    const QSizeF size = _document->geometry(pageNumber).size();
    const qreal pixels = size.width() * size.height() * scale * scale;
    const qreal base = pixels <= wholePagePixels ? scale : scale * std::sqrt(static_cast<qreal>(wholePagePixels) / pixels);
    // Nor longer than one image may be: a long strip of a page is sharpened by tiles as well.
    const qreal longest = std::max(size.width(), size.height()) * base;
    return longest < pdf::PdfDocument::maxImageSide ? base : base * (pdf::PdfDocument::maxImageSide - 1) / longest;
}

void CustomPdfViewer::scheduleRequests() {
    if (_requestsScheduled) return;
    _requestsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _requestsScheduled = false;
        updateRequests();
    });
}

pdf::RenderRequest CustomPdfViewer::renderRequest(int pageNumber, qreal zoom, const QRect& tile, int priority) const {
    pdf::RenderRequest request{pageNumber, zoom, viewport()->devicePixelRatioF(), tile, priority};
    request.tone = _tone;
    return request;
}

void CustomPdfViewer::request(const pdf::RenderRequest& wanted, int priority, QHash<TileKey, pdf::RenderTicket>& kept) {
    const qreal scale = wanted.zoom * wanted.devicePixelRatio;
    const TileKey key{wanted.pageNumber, scaleMilli(scale), wanted.tile};
    if (kept.contains(key) || _failed.contains(key)) return;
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
    pdf::RenderTicket ticket = _document->render(withPriority, this, [this, key](const QImage& image) {
        _pending.remove(key);
        if (image.isNull()) _failed.insert(key);  // not asked again; the page shows what it has
        viewport()->update();
    });
    if (ticket.isValid()) kept.insert(key, ticket);
}

void CustomPdfViewer::updateRequests() {
    if (!_document || !isVisible()) return;
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal scale = _zoom * ratio;
    const QRectF view = viewport()->rect();
    QHash<TileKey, pdf::RenderTicket> kept;
    // The pages in sight first, whole and then sharp tiles over what is seen of them.
    int first = 0;
    int last = 0;
    for (int page = firstPageFrom(view.top()); page <= _document->pageCount(); ++page) {
        const QRectF shown = pageRectInView(page);
        if (shown.top() > view.bottom() || (single() && page > _shownPage)) break;
        if (!isShown(page) || !shown.intersects(view)) continue;
        first = first ? std::min(first, page) : page;
        last = std::max(last, page);
        const qreal base = baseScale(page, scale);
        request(renderRequest(page, base / ratio, QRect(), Priority::visible), Priority::visible, kept);
        if (base >= scale - 1e-9) continue;
        const QRect whole = _document->renderRect(page, scale);
        const QRectF part = visibleUprightPart(page, view);
        const QRect device(QPoint(qFloor(part.left() * ratio), qFloor(part.top() * ratio)),
                           QPoint(qCeil(part.right() * ratio), qCeil(part.bottom() * ratio)));
        for (int ty = device.top() / tileSize; ty * tileSize < device.bottom(); ++ty)
            for (int tx = device.left() / tileSize; tx * tileSize < device.right(); ++tx)
                request(renderRequest(page, _zoom, QRect(tx * tileSize, ty * tileSize, tileSize, tileSize).intersected(whole),
                                      Priority::visible),
                        Priority::visible, kept);
    }
    if (!first) first = last = _currentPage.value_or(1);
    // Then the settings' number of pages after and before them, nearest first, the next before the
    // previous.
    const int ahead = AppSettings::instance().preloadPages();
    for (int step = 1; step <= ahead; ++step)
        for (const int page : {last + step, first - step})
            if (page >= 1 && page <= _document->pageCount())
                request(renderRequest(page, baseScale(page, scale) / ratio, QRect(), Priority::prefetch), Priority::prefetch,
                        kept);
    // What is no longer wanted stops.
    for (pdf::RenderTicket& ticket : _pending) ticket.cancel();
    _pending = std::move(kept);
}

QRectF CustomPdfViewer::visibleUprightPart(int pageNumber, const QRectF& visible) const {
    // The part of the upright page in sight, from its top-left corner, in logical pixels.
    const QRectF upright = uprightRect(pageNumber);
    const QRectF inView = turnOf(pageNumber).inverted().mapRect(visible);
    return upright.intersected(inView).translated(-upright.topLeft());
}

namespace {

// An image drawn at its own size is a plain copy (no filtering) at whole device pixels; otherwise
// it is scaled, smoothly.
void drawPageImage(QPainter& painter, const QRectF& rect, const QImage& image) {
    const QSizeF device = rect.size() * image.devicePixelRatio();
    if (std::abs(device.width() - image.width()) < 1 && std::abs(device.height() - image.height()) < 1 &&
        painter.transform().type() <= QTransform::TxTranslate) {
        const qreal ratio = image.devicePixelRatio();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(std::round(rect.left() * ratio) / ratio, std::round(rect.top() * ratio) / ratio), image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        return;
    }
    painter.drawImage(rect, image);
}

// The page's shadow and paper: black at 12 %, offset (0, 2), fading over 5 pixels, drawn as
// bands round the page, which costs a few fills where a blurred path would cost the page's area.
void paintPageGround(QPainter& painter, const QRectF& rect, pdf::PageTone tone) {
    const QRectF shadow = rect.translated(0, 2);
    for (int i = 5; i > 0; --i) {
        const QColor tint(0, 0, 0, 6 * (6 - i));
        const QRectF ring = shadow.adjusted(-i, -i, i, i);
        painter.fillRect(QRectF(ring.left(), ring.top(), ring.width(), 1), tint);
        painter.fillRect(QRectF(ring.left(), ring.bottom() - 1, ring.width(), 1), tint);
        painter.fillRect(QRectF(ring.left(), ring.top() + 1, 1, ring.height() - 2), tint);
        painter.fillRect(QRectF(ring.right() - 1, ring.top() + 1, 1, ring.height() - 2), tint);
    }
    painter.fillRect(rect, pdf::pagePaper(tone));
    if (tone != pdf::PageTone::night) return;
    // A dark page on a dark ground, where the shadow does not show: its edge drawn.
    painter.save();
    painter.setPen(QPen(themeColor("outlineVariant"), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.restore();
}

}  // namespace

QImage CustomPdfViewer::standIn(int pageNumber, qreal scale, const QSize& size) {
    // Another zoom's image, scaled once to this zoom and kept for the frames until the sharp one
    // comes: scaling a page every frame costs more than the frame may take.
    const auto key = std::make_pair(pageNumber, static_cast<int>(std::lround(scale * 1000)));
    if (const auto held = _standIns.find(key); held != _standIns.end()) return held->second;
    const auto other = _document->bestCachedImage(pageNumber, scale, _tone);
    if (!other) return {};
    QImage scaled = other->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(viewport()->devicePixelRatioF());
    constexpr size_t kept = 8;
    if (_standIns.size() >= kept) _standIns.erase(_standIns.begin());
    _standIns.emplace(key, scaled);
    return scaled;
}

bool CustomPdfViewer::paintPage(QPainter& painter, int pageNumber, const QRectF& rect, const QRectF& visible) {
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal scale = _zoom * ratio;
    const qreal base = baseScale(pageNumber, scale);
    bool shown = false;
    if (const auto image = _document->cachedImage(renderRequest(pageNumber, base / ratio, QRect(), Priority::visible))) {
        _standIns.erase(std::make_pair(pageNumber, static_cast<int>(std::lround(base * 1000))));
        drawPageImage(painter, rect, *image);
        shown = true;
    } else if (const QImage other = standIn(pageNumber, base, (rect.size() * ratio).toSize()); !other.isNull()) {
        // Never a blank page while the right image is drawn.
        drawPageImage(painter, rect, other);
        shown = true;
    }
    if (base < scale - 1e-9) {
        const QRect whole = _document->renderRect(pageNumber, scale);
        const QRectF part = visibleUprightPart(pageNumber, visible);
        const QRect device(QPoint(qFloor(part.left() * ratio), qFloor(part.top() * ratio)),
                           QPoint(qCeil(part.right() * ratio), qCeil(part.bottom() * ratio)));
        for (int ty = device.top() / tileSize; ty * tileSize < device.bottom(); ++ty)
            for (int tx = device.left() / tileSize; tx * tileSize < device.right(); ++tx) {
                const QRect tile = QRect(tx * tileSize, ty * tileSize, tileSize, tileSize).intersected(whole);
                if (const auto image = _document->cachedImage(renderRequest(pageNumber, _zoom, tile, Priority::visible))) {
                    drawPageImage(painter, QRectF(rect.topLeft() + QPointF(tile.topLeft()) / ratio, QSizeF(tile.size()) / ratio), *image);
                    shown = true;
                }
            }
    }
    if (!shown && _failed.contains(TileKey{pageNumber, scaleMilli(base), QRect()})) {
        // Drawing it failed (the reason is logged): say so, rather than a blank page that seems to be coming.
        painter.save();
        painter.setPen(QColor(0x80, 0x80, 0x80));  // on white, sepia and night paper alike
        QFont font = painter.font();
        font.setPixelSize(std::clamp(static_cast<int>(rect.width() / 16), 10, 18));
        painter.setFont(font);
        // In the middle of what is in sight of the page.
        const QRectF seen = visibleUprightPart(pageNumber, visible).translated(rect.topLeft());
        painter.drawText(seen.isEmpty() ? rect : seen, Qt::AlignCenter | Qt::TextWordWrap, tr("此页无法显示"));
        painter.restore();
        shown = true;
    }
    return shown;
}

void CustomPdfViewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), themeColor("surfaceContainerLow"));
    if (!_document && _preview && _errorText.isEmpty()) {
        // The page being opened, where and as the view will show it: its top at the view's top.
        const QSizeF size = _preview->pageSize * _preview->zoom;
        const QRectF rect(std::max(0.0, (viewport()->width() - size.width()) / 2), -_options.startOffset * _preview->zoom,
                          size.width(), size.height());
        paintPageGround(painter, rect, _preview->tone);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawPageImage(painter, rect, _preview->image);
        if (!std::exchange(_firstPageShown, true)) emit firstPageShown();
        return;
    }
    if (!_document) {
        painter.setPen(themeColor("onSurfaceVariant"));
        QFont font = painter.font();
        font.setPixelSize(15);
        painter.setFont(font);
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, accessibleName());
        return;
    }
    ++_paintedFrames;
    const QRectF view = viewport()->rect();
    bool blank = false;
    // A page turning: what comes slides in beside what goes, or shows under it as it fades.
    const bool turning = !_turnFrom.isNull() && _turn.state() == QAbstractAnimation::Running;
    const qreal progress = turning ? _turn.currentValue().toReal() : 1.0;
    if (turning && _turnSlides) painter.translate(_turnDirection * (1 - progress) * view.width(), 0);
    for (int page = firstPageFrom(view.top()); page <= _document->pageCount(); ++page) {
        const QRectF rect = pageRectInView(page);
        if (rect.top() > view.bottom() || (single() && page > _shownPage)) break;
        if (!isShown(page) || !rect.intersects(view)) continue;
        paintPageGround(painter, rect, _tone);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The page and all on it are drawn upright, then turned where the view is turned.
        painter.save();
        painter.setTransform(turnOf(page), true);
        const QRectF upright = uprightRect(page);
        if (!paintPage(painter, page, upright, view)) blank = true;
        loadPageData(page);
        for (const PagePainter& paint : std::as_const(_painters)) paint(painter, page, upright, _zoom);
        // The selection, in the theme's selection colour.
        const auto text = _texts.value(page);
        for (const PageTextRanges& ranges : std::as_const(_selection)) {
            if (ranges.pageNumber != page || !text) continue;
            QColor colour = palette().color(QPalette::Highlight);
            colour.setAlphaF(0.3);
            for (const TextRange& range : ranges.ranges)
                for (const QRectF& box : text->lineBoxesOf(range.start, range.end))
                    painter.fillRect(QRectF(upright.topLeft() + box.topLeft() * _zoom, box.size() * _zoom), colour);
        }
        for (PageOverlay* overlay : std::as_const(_overlays)) overlay->paint(painter, page, upright);
        if (page == _flashPage) {
            // A shown area: a ring around it in the theme's accent, fading.
            QColor ring = themeColor("primary");
            ring.setAlphaF(std::clamp(_flash.currentValue().toReal(), 0.0, 1.0));
            QColor wash = ring;
            wash.setAlphaF(ring.alphaF() * 0.15);
            const QRectF area(upright.topLeft() + _flashArea.topLeft() * _zoom, _flashArea.size() * _zoom);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ring, 2.5));
            painter.setBrush(wash);
            painter.drawRoundedRect(area.adjusted(-4, -4, 4, 4), 4, 4);
            painter.restore();
        }
        painter.restore();
    }
    // Stand-ins are kept only for the pages in sight, at the zoom they are shown at: zooming
    // through a page would otherwise keep a large image of it at every step.
    const qreal ratio = viewport()->devicePixelRatioF();
    for (auto it = _standIns.begin(); it != _standIns.end();) {
        const int page = it->first.first;
        const bool current = it->first.second == static_cast<int>(std::lround(baseScale(page, _zoom * ratio) * 1000));
        it = current && isShown(page) && pageRectInView(page).intersects(view) ? std::next(it) : _standIns.erase(it);
    }
    if (turning) {
        painter.resetTransform();
        if (_turnSlides) {
            painter.drawPixmap(QPointF(-_turnDirection * progress * view.width(), 0), _turnFrom);
        } else {
            painter.setOpacity(1 - progress);
            painter.drawPixmap(QPointF(0, 0), _turnFrom);
            painter.setOpacity(1);
        }
    }
    if (blank) ++_blankFrames;
    else if (!_firstPageShown && _currentPage) {
        _firstPageShown = true;
        emit firstPageShown();
    }
    if (!_grabbing) paintThumb(painter);
    scheduleRequests();
}

namespace {

QFont thumbFont(QFont font) {
    font.setPixelSize(12);
    return font;
}

}  // namespace

QString CustomPdfViewer::thumbLabel() const {
    if (!_currentPage || !_document) return {};
    return QStringLiteral("%1 / %2").arg(*_currentPage).arg(_document->pageCount());
}

QRectF CustomPdfViewer::thumbRect() const {
    const int range = verticalScrollBar()->maximum();
    const qreal travel = viewport()->height() - thumbHeight;
    qreal y = range > 0 ? travel * verticalScrollBar()->value() / range : 0;
    // One page at a time, the thumb goes through the book, not the page.
    if (single() && _document) y = _document->pageCount() > 1 ? travel * (_shownPage - 1) / (_document->pageCount() - 1) : 0;
    // As wide as its label needs: "12 / 1321".
    const qreal width = std::max<qreal>(thumbWidth, QFontMetricsF(thumbFont(font())).horizontalAdvance(thumbLabel()) + 16);
    return QRectF(viewport()->width() - 2 - width, y, width, thumbHeight);
}

void CustomPdfViewer::paintThumb(QPainter& painter) {
    if (!_currentPage) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QColor box = QColor::fromRgba(0xFF8E8E93);
    box.setAlphaF(0.7);
    QPainterPath shape;
    shape.addRoundedRect(thumbRect(), 8, 8);
    painter.fillPath(shape, box);
    painter.setFont(thumbFont(font()));
    painter.setPen(Qt::white);
    painter.drawText(thumbRect(), Qt::AlignCenter, thumbLabel());
}

}  // namespace pagora
