#include "ui/common/form_widgets.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/tint.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace pagora {

QFrame* formPanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("formPanel"));
    followLook(panel, [panel] {
        panel->setStyleSheet(QStringLiteral("QFrame#formPanel { background: %1; border-radius: 12px; }"
                                            "QLineEdit { border: 1px solid %2; border-radius: 6px; padding: 8px 10px; background: %1;"
                                            " color: %4; }"
                                            "QLineEdit:focus { border-color: %3; }")
                                 .arg(themeColor("surface").name(), themeColor("outlineVariant").name(),
                                      themeColor("primary").name(), themeColor("onSurface").name()));
    });
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 20));
    panel->setGraphicsEffect(shadow);
    return panel;
}

QLabel* formHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    followLook(label, [label] {
        label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500; color: %1;").arg(themeColor("onSurface").name()));
    });
    return label;
}

QPushButton* outlinedButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    followLook(button, [button] {
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 6px; padding: 7px 16px; color: %2;"
                                             " background: transparent; }"
                                             "QPushButton:hover { background: %3; }"
                                             "QPushButton:disabled { color: %4; border-color: %5; }")
                                  .arg(themeColor("outlineVariant").name(), themeColor("primary").name(),
                                       cssTint("onSurface", 0.04), themeColor("outline").name(),
                                       cssTint("outlineVariant", 0.5)));
    });
    return button;
}

QPushButton* filledButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    followLook(button, [button] {
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 8px 18px; color: %1; background: %2; }"
                                             "QPushButton:disabled { color: %4; background: %3; }")
                                  .arg(themeColor("onPrimary").name(), themeColor("primary").name(),
                                       themeColor("surfaceContainerHighest").name(), themeColor("outline").name()));
    });
    return button;
}

void Tappable::setSelected(bool selected) {
    _selected = selected;
    update();
}

void Tappable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

}  // namespace pagora

#include "moc_form_widgets.cpp"
