/*
 * Builds popup menus whose rounded shape comes from two places that must agree: a style sheet
 * draws the border, and an event filter cuts the window to the same outline. The colours are set
 * through followLook, which also applies them once before the menu is returned.
 */
#include "ui/common/rounded_menu.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/tint.h"

#include <QEvent>
#include <QPainterPath>

namespace pagora {

namespace {

class RoundedCorners : public QObject {
public:
    using QObject::QObject;

protected:
    // The mask is in the menu's own pixels, so it is cut again at each resize. Its radius of 8
    // matches the border-radius in the style sheet; change both together.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && event->type() == QEvent::Resize) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(menu->rect()), 8, 8);
            menu->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        // False lets the menu handle the resize itself as well.
        return false;
    }
};

}  // namespace

QMenu* roundedMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu is the filter's parent, so both go together.
    menu->installEventFilter(new RoundedCorners(menu));
    followLook(menu, [menu] {
        // On a dark surface a menu stands out by being lighter than what it covers.
        const QColor background = AppTheme::current().isDark() ? themeColor("surfaceContainerHigh") : themeColor("surface");
        menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px;"
                                           " padding: 4px 0; font-size: 14px; }"
                                           "QMenu::item { height: 40px; padding: 0 24px 0 12px; color: %3; }"
                                           "QMenu::item:disabled { color: %4; }"
                                           "QMenu::icon { padding-left: 12px; }"
                                           "QMenu::item:selected { background: %5; }")
                                .arg(background.name(), cssTint("onSurface", 0.12), themeColor("onSurface").name(),
                                     themeColor("outline").name(), cssTint("onSurface", 0.06)));
    });
    return menu;
}

}  // namespace pagora
