#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pagora {

// Pieces the PDF tool screens share.

// The screen's title row: an icon and the title in the primary colour.
QWidget* toolTitleRow(const QString& glyph, const QString& title, QWidget* parent);
// A form screen's frame: its background, the title row and a panel of two halves, whose layout
// is returned (the panel is its parent widget).
QHBoxLayout* formHalves(QWidget* screen, const QString& glyph, const QString& title);
// The rounded, shadowed panel that holds a form.
QFrame* formPanel(QWidget* parent);
// A section heading inside a form.
QLabel* formHeading(const QString& text, QWidget* parent);
// A box showing a chosen value, or a placeholder in a secondary colour while there is none.
QLabel* valueBox(const QString& objectName, QWidget* parent);
void showValue(QLabel* box, const QString& value, const QString& placeholder);
// Buttons: outlined, or filled in the primary colour.
QPushButton* outlinedButton(const QString& text, QWidget* parent);
QPushButton* filledButton(const QString& text, QWidget* parent);
// Closes the tab that shows `screen` (the forms' "取消").
void closeOwnTab(QWidget* screen);

// The output name and the save location with its "浏览" button ("browseLocation").
void addOutputFields(QVBoxLayout* column, QLineEdit* outputName, QLabel* locationBox, std::function<void()> browse,
                     QWidget* parent);
// At the foot of a form: a rule, then "取消" (closing `screen`'s tab) and `start`, to the right.
void addFormFooter(QVBoxLayout* column, QWidget* screen, QPushButton* start, QWidget* parent);

// A painted tile that may be the selected one and reports a click anywhere on it.
class Tappable : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _selected = false;
};

}  // namespace pagora
