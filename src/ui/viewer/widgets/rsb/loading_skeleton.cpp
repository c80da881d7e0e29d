/*
 * Paints loading placeholders: bars with a band of light sliding over them, and a turning ring. A
 * Shimmer runs the animation and supplies the gradient in its own coordinates. Placeholders below
 * it find it by walking up their parents, repaint on its tick and cut the band to their own
 * shapes. The ring has its own animation and needs no host.
 */
#include "ui/viewer/widgets/rsb/loading_skeleton.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace pagora {

// Runs from -0.5 to 1.5 each second, without end; every new value is passed on as tick.
Shimmer::Shimmer(QWidget* parent) : QWidget(parent) {
    _shimmerController.setStartValue(-0.5);
    _shimmerController.setEndValue(1.5);
    _shimmerController.setDuration(1000);
    _shimmerController.setLoopCount(-1);
    connect(&_shimmerController, &QVariantAnimation::valueChanged, this, &Shimmer::tick);
    _shimmerController.start();
}

QPoint Shimmer::getDescendantOffset(const QWidget* descendant) const { return descendant->mapTo(this, QPoint(0, 0)); }

QLinearGradient Shimmer::gradient() const {
    // From (-1, -0.3) to (1, 0.3) in the host's -1..1 box, slid sideways by the animation.
    const qreal w = width();
    const qreal h = height();
    const qreal shift = slidePercent() * w;
    // Maps the -1..1 box to pixels. For a 200 by 100 host with no shift the band runs from (0, 35)
    // to (200, 65); a slide of 0.5 moves both ends 100 pixels to the right.
    auto at = [w, h, shift](qreal x, qreal y) { return QPointF(w / 2 * (1 + x) + shift, h / 2 * (1 + y)); };
    QLinearGradient band(at(-1, -0.3), at(1, 0.3));
    QColor surface = themeColor("surface");
    surface.setAlpha(30);
    band.setColorAt(0.1, Qt::transparent);
    band.setColorAt(0.3, surface);
    band.setColorAt(0.5, surface);
    band.setColorAt(0.7, Qt::transparent);
    return band;
}

// Attaches here as well, since event() of this class is not reached while the QWidget base is
// being built.
ShimmerLoading::ShimmerLoading(QWidget* parent) : QWidget(parent) { attach(); }

bool ShimmerLoading::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) attach();  // its surroundings changed
    return QWidget::event(event);
}

void ShimmerLoading::attach() {
    Shimmer* host = nullptr;
    // Stops at the nearest Shimmer; with none above, the host becomes null and paintEvent draws
    // nothing.
    for (QWidget* up = parentWidget(); up && !host; up = up->parentWidget()) host = qobject_cast<Shimmer*>(up);
    if (host == _host) return;
    disconnect(_ticks);
    _host = host;
    if (_host) _ticks = connect(_host, &Shimmer::tick, this, qOverload<>(&QWidget::update));
}

void ShimmerLoading::paintEvent(QPaintEvent*) {
    if (!_host || !_host->isSized()) return;
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels, so a 100 by 24 widget at ratio 2 gets a 200 by 48 image, still
    // painted in logical units.
    QImage layer((size() * ratio), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter shapes(&layer);
    shapes.setRenderHint(QPainter::Antialiasing);
    paintShape(shapes);
    // The band only where the shapes have paint, placed so that all placeholders of one host
    // share one continuous band.
    shapes.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    const QPoint offset = _host->getDescendantOffset(this);
    // Moves the origin to the host's corner: for a placeholder at (40, 60) in the host, that is
    // (-40, -60) here.
    shapes.translate(-offset);
    shapes.fillRect(QRect(QPoint(0, 0), _host->size()), _host->gradient());
    shapes.end();
    QPainter(this).drawImage(0, 0, layer);
}

LoadingSkeleton::LoadingSkeleton(QWidget* parent) : ShimmerLoading(parent) {
    setObjectName(QStringLiteral("loadingSkeleton"));
    setMinimumHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LoadingSkeleton::paintShape(QPainter& painter) {
    QColor bar = themeColor("surfaceContainerHighest");
    if (!bar.isValid()) bar = themeColor("surface");
    bar.setAlpha(80);
    // Neither bar is wider than the window. With a window of 400 and a widget of 360, the bars are
    // 360 and 320 wide.
    const int windowWidth = window() ? window()->width() : width();
    const qreal first = std::min(windowWidth, width());
    const qreal second = std::max(0, std::min(windowWidth - 80, width()));
    // Two bars of 10 with a gap of 4 make 24, centred in the height.
    const qreal top = (height() - 24) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    painter.drawRoundedRect(QRectF(0, top, first, 10), 5, 5);
    painter.drawRoundedRect(QRectF(0, top + 14, second, 10), 5, 5);
}

BusyRing::BusyRing(int diameter, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyRing"));
    setFixedSize(diameter, diameter);
    _turn.setStartValue(0.0);
    _turn.setEndValue(360.0);
    _turn.setDuration(1000);
    _turn.setLoopCount(-1);
    connect(&_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    _turn.start();
}

void BusyRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, width() / 10.0);
    painter.setPen(QPen(themeColor("primary"), pen, Qt::SolidLine, Qt::RoundCap));
    // Inset by the pen's width, because a stroke reaches half its width outside the rectangle and
    // would be cut off at the edge.
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus turns the ring
    // clockwise: 90 degrees gives -1440. The arc covers three quarters of the circle.
    const int start = static_cast<int>(-_turn.currentValue().toReal() * 16);
    painter.drawArc(ring, start, 270 * 16);
}

}  // namespace pagora

#include "moc_loading_skeleton.cpp"
