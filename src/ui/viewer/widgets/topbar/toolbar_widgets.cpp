/*
 * Small controls for the reader's toolbar and its menus: a painted glyph button, a stepped slider
 * and a colour picker. They know no model: the slider and the picker report through the function
 * given at construction, and the button through its normal click signal. The slider works in whole
 * positions, 1000 to a unit, and turns them back into values on the way out.
 */
#include "ui/viewer/widgets/topbar/toolbar_widgets.h"

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/slider_click.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pagora {

BarButton::BarButton(const QString& glyph, const QString& tip, QWidget* parent)
    : QAbstractButton(parent), _glyph(glyph), _icon(Qt::black) {
    setToolTip(tip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void BarButton::setGlyph(const QString& glyph) {
    if (_glyph == glyph) return;
    _glyph = glyph;
    update();
}

// Repaints only on a real difference, so a caller may set the same look again and again at little
// cost.
void BarButton::setLook(const QColor& icon, const QColor& box) {
    if (_icon == icon && _box == box) return;
    _icon = icon;
    _box = box;
    update();
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    // An invalid colour, the default of `setLook`, means no box.
    if (_box.isValid()) {
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        painter.fillPath(shape, _box);
    }
    // The hover tint lies over the box but under the icon, so a coloured box stays visible through
    // it.
    if (underMouse() && isEnabled()) {
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        QColor hover = themeColor("onSurface");
        hover.setAlpha(12);
        painter.fillPath(shape, hover);
    }
    drawIcon(painter, box, _glyph, 20, _icon);
}

StepSlider::StepSlider(double min, double max, int divisions, double value, std::function<QString(double)> label,
                       std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), _min(min), _step((max - min) / divisions), _value(value), _format(std::move(label)),
      _onChanged(std::move(onChanged)), _label(new QLabel(this)), _slider(new QSlider(Qt::Horizontal, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(_label);
    column->addWidget(_slider);
    // The caller's label may be translated: it is made again when the language changes.
    followLook(this, [this] {
        _label->setText(_format(_value));
        _label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(themeColor("onSurfaceVariant").name()));
    });
    _slider->setRange(qRound(min * unit), qRound(max * unit));
    _slider->setSingleStep(qRound(_step * unit));
    _slider->setPageStep(qRound(_step * unit));
    // Set before the signal is connected: the start value is neither snapped to a step nor
    // reported to `_onChanged`.
    _slider->setValue(qRound(value * unit));
    jumpToClick(_slider);
    // With a minimum of 0.5 and steps of 0.5, position 1260 is 1.52 steps up, rounds to 2 and
    // gives 1.5. As 1500 is not 1260, `setValue` runs this handler again with 1500, and that inner
    // call stores and reports the value; the outer one just returns, so a move is reported once.
    connect(_slider, &QSlider::valueChanged, this, [this](int position) {
        // Snapped to the nearest step, as the slider's divisions say.
        const double stepped = _min + std::round((position / double(unit) - _min) / _step) * _step;
        if (qRound(stepped * unit) != position) {
            _slider->setValue(qRound(stepped * unit));
            return;
        }
        // `qFuzzyCompare` does not work against zero, so both sides are raised by 1. Sliding
        // within the current step ends here without a report.
        if (qFuzzyCompare(stepped + 1, _value + 1)) return;
        _value = stepped;
        _label->setText(_format(_value));
        if (_onChanged) _onChanged(_value);
    });
}

// Goes through the handler above, so the value is snapped and reported; QSlider holds it within
// the range.
void StepSlider::slideTo(double value) { _slider->setValue(qRound(value * unit)); }

StepSlider* strokeWidthSlider(double value, std::function<void(double)> onChanged, QWidget* parent) {
    return new StepSlider(
        0.5, 5, 9, value, [](double v) { return StepSlider::tr("线条粗细: %1").arg(v, 0, 'f', 1); }, std::move(onChanged),
        parent);
}

const QList<quint32>& ColorPicker::palette() {
    static const QList<quint32> colours{0xFFFFEB3B, 0xFFFF9800, 0xFFF44336, 0xFFE91E63, 0xFF4CAF50,
                                        0xFF2196F3, 0xFF9C27B0, 0xFF795548, 0xFF9E9E9E, 0xFF000000};
    return colours;
}

// The last circle in a row needs no gap, hence the `gap` added to the width: 176 gives 182 / 36 =
// 5 a row, so ten colours take 2 rows and 72 pixels. A width too small for one circle still counts
// as one a row, which avoids a division by zero.
ColorPicker::ColorPicker(std::function<void(quint32)> onSelect, int width, QWidget* parent)
    : QWidget(parent), _onSelect(std::move(onSelect)), _perRow(std::max(1, (width + gap) / (circle + gap))) {
    const int rows = (static_cast<int>(palette().size()) + _perRow - 1) / _perRow;
    setFixedSize(width, rows * (circle + gap));
    setCursor(Qt::PointingHandCursor);
}

// Each row is centred by its own number of circles. At width 256 there are 7 a row; index 7 starts
// a second row of 3, which is 102 wide, so its left edge is at 77 and its top at 39.
QRect ColorPicker::circleRect(int index) const {
    const int count = static_cast<int>(palette().size());
    const int row = index / _perRow;
    const int inRow = std::min(_perRow, count - row * _perRow);
    const int rowWidth = inRow * circle + (inRow - 1) * gap;
    const int left = (width() - rowWidth) / 2;
    return QRect(left + (index % _perRow) * (circle + gap), row * (circle + gap) + gap / 2, circle, circle);
}

void ColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < palette().size(); ++i) {
        // Drawn one pixel smaller on each side, as half of the 2-pixel outline falls outside the
        // ellipse.
        const QRectF at = QRectF(circleRect(i)).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));  // a slight shadow
        painter.drawEllipse(at.translated(0, 1));
        painter.setBrush(QColor::fromRgba(palette()[i]));
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(at);
    }
}

void ColorPicker::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < palette().size(); ++i)
        if (QRectF(circleRect(i)).contains(event->position())) {
            if (_onSelect) _onSelect(palette()[i]);
            return;
        }
}

}  // namespace pagora

#include "moc_toolbar_widgets.cpp"
