/*
 * Animates a narrow strip between folded and open. Hovering and holding both lead to follow(),
 * which runs one animation forwards or backwards; its value passes through setOpenness() to
 * place(), which sets the geometry from the folded slot. Moves and resizes from outside arrive at
 * followSlot(), which renews the slot while the strip is open.
 */
#include "ui/viewer/widgets/folded_strip.h"

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/tint.h"
#include "ui/viewer/widgets/lsb/side_panel_look.h"

#include <QGraphicsOpacityEffect>
#include <QToolButton>

namespace pagora {

FoldedStrip::FoldedStrip(Qt::Edge lineEdge, QWidget* parent)
    : QWidget(parent), _lineEdge(lineEdge), _content(new QWidget(this)) {
    // The layout keeps 8 for it; the strip widens itself beyond that.
    setMinimumWidth(foldedWidth);
    setMaximumWidth(openWidth);
    // Fixed, together with the folded width in sizeHint(), keeps the layout's share at 8 although
    // the maximum lets the strip widen itself.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    resize(foldedWidth, height());
    setAttribute(Qt::WA_Hover);
    // While folded the content is there, but invisible.
    auto* opacity = new QGraphicsOpacityEffect(_content);
    opacity->setOpacity(0);
    _content->setGraphicsEffect(opacity);
    _animation.setDuration(200);
    _animation.setEasingCurve(QEasingCurve::InOutCubic);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant& value) {
        setOpenness(value.toReal());
        opacity->setOpacity(value.toReal());
    });
}

QSize FoldedStrip::sizeHint() const { return {foldedWidth, QWidget::sizeHint().height()}; }

void FoldedStrip::setOpenness(qreal t) {
    // The slot is taken on the first step away from folded and dropped again at 0, so the next
    // opening reads a fresh one.
    if (_slot.isNull()) _slot = geometry();
    _openness = t;
    place();
    if (t > 0) raise();
    if (t == 0) _slot = QRect();
}

void FoldedStrip::place() {
    // Halfway, 8 + 29 × 0.5 = 22.5 rounds to 23. For a slot from x 100 to 107, a line on the right
    // edge keeps left at 100; otherwise left is 107 + 1 - 23 = 85.
    const int width = qRound(foldedWidth + (openWidth - foldedWidth) * _openness);
    // Growing away from the edge of the tab it belongs to: towards the page.
    const int left = _lineEdge == Qt::RightEdge ? _slot.left() : _slot.right() + 1 - width;
    // setGeometry() can deliver move and resize events before it returns; without the flag
    // followSlot() would take the widened strip for a new slot.
    _placing = true;
    setGeometry(left, _slot.top(), width, _slot.height());
    _placing = false;
}

void FoldedStrip::followSlot() {
    if (_placing || _openness <= 0 || _slot.isNull()) return;
    _slot = geometry();
    place();
}

void FoldedStrip::setHovered(bool hovered) {
    if (hovered == _isHovered) return;
    _isHovered = hovered;
    follow();
}

void FoldedStrip::setHeld(bool held) {
    if (held == _held) return;
    _held = held;
    follow();
}

void FoldedStrip::follow() {
    const bool open = _isHovered || _held;
    const auto direction = open ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    if (_animation.state() != QAbstractAnimation::Running) {
        const qreal now = _animation.currentValue().toReal();
        // Already at the wanted end: start() would rewind and play the whole run again.
        if ((open && now >= 1) || (!open && now <= 0)) return;
        if (open) _slot = geometry();
    }
    // A running animation only turns round, so a pointer leaving midway folds the strip from the
    // width it has reached.
    _animation.setDirection(direction);
    if (_animation.state() != QAbstractAnimation::Running) _animation.start();
}

void FoldedStrip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void FoldedStrip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void FoldedStrip::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    followSlot();
}

void FoldedStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _content->setGeometry(0, 0, openWidth, height());
    followSlot();
}

void FoldedStrip::paintEvent(QPaintEvent*) { paintSidePanel(this, _lineEdge); }

QToolButton* stripButton(const QString& name, const QString& glyph, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setFont(iconFont(16));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(30, 30);
    followLook(button, [button] {
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 6px; }"
                                             "QToolButton:hover { background: %2; }")
                                  .arg(themeColor("onSurface").name(), cssTint("onSurface", 0.07)));
    });
    return button;
}

}  // namespace pagora

#include "moc_folded_strip.cpp"
