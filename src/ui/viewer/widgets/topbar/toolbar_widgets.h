#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <functional>

namespace pagora {

// A toolbar button: a glyph, optionally inside a rounded box.
class BarButton : public QAbstractButton {
    Q_OBJECT
public:
    BarButton(const QString& glyph, const QString& tip, QWidget* parent);

    void setGlyph(const QString& glyph);
    void setLook(const QColor& icon, const QColor& box = QColor());
    const QColor& iconColor() const { return _icon; }
    const QString& glyph() const { return _glyph; }

    QSize sizeHint() const override { return QSize(34, 34); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    QColor _icon;
    QColor _box;  // invalid: no box
};

// A labelled slider over `min`..`max` in `divisions` equal steps; the label is made by `label`
// from the value. Values off the steps (a start value) are shown where they lie.
class StepSlider : public QWidget {
    Q_OBJECT
public:
    StepSlider(double min, double max, int divisions, double value, std::function<QString(double)> label,
               std::function<void(double)> onChanged, QWidget* parent = nullptr);

    double value() const { return _value; }
    QLabel* label() const { return _label; }
    QSlider* slider() const { return _slider; }
    // Moves to the step nearest `value`, as a drag there would.
    void slideTo(double value);

private:
    static constexpr int unit = 1000;  // slider positions per unit of value
    double _min;
    double _step;
    double _value;
    std::function<QString(double)> _format;
    std::function<void(double)> _onChanged;
    QLabel* _label;
    QSlider* _slider;
};

// "线条粗细: {value}" over a slider from 0.5 to 5 in steps of 0.5.
StepSlider* strokeWidthSlider(double value, std::function<void(double)> onChanged, QWidget* parent = nullptr);

// The ten colours as circles in a centred, wrapping row; a click picks one.
class ColorPicker : public QWidget {
    Q_OBJECT
public:
    static const QList<quint32>& palette();
    static constexpr int circle = 30;
    static constexpr int gap = 6;

    ColorPicker(std::function<void(quint32)> onSelect, int width, QWidget* parent = nullptr);

    QRect circleRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(quint32)> _onSelect;
    int _perRow;
};

}  // namespace pagora
