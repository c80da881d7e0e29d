#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace pagora {

// Form pieces shared by the full-page screens (the PDF tool forms, settings). Their colours follow
// the theme; their texts are the caller's, who sets them again when the language changes.

// The rounded, shadowed panel that holds a form.
QFrame* formPanel(QWidget* parent);
// A section heading inside a form.
QLabel* formHeading(const QString& text, QWidget* parent);
// Buttons: outlined, or filled in the primary colour.
QPushButton* outlinedButton(const QString& text, QWidget* parent);
QPushButton* filledButton(const QString& text, QWidget* parent);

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
