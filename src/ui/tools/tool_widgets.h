#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace pagora {

// Pieces the PDF tool screens share.

// The screen's title row: an icon and the title in the primary colour.
QWidget* toolTitleRow(const QString& glyph, const QString& title, QWidget* parent);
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

}  // namespace pagora
