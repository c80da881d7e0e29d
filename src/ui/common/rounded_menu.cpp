#include "ui/common/rounded_menu.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QPainterPath>

namespace pagora {

namespace {

class RoundedCorners : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && event->type() == QEvent::Resize) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(menu->rect()), 8, 8);
            menu->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        return false;
    }
};

}  // namespace

QMenu* roundedMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->installEventFilter(new RoundedCorners(menu));
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid rgba(0, 0, 0, 30); border-radius: 8px;"
                                       " padding: 4px 0; font-size: 14px; }"
                                       "QMenu::item { height: 40px; padding: 0 24px 0 12px; color: %2; }"
                                       "QMenu::icon { padding-left: 12px; }"
                                       "QMenu::item:selected { background: rgba(0, 0, 0, 15); }")
                            .arg(themeColor("surface").name(), themeColor("onSurface").name()));
    return menu;
}

}  // namespace pagora
