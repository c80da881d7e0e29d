#include "ui/common/colour_menu.h"

#include "theme/app_theme.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace pagora {

QMenu* addColourMenu(QMenu* menu, const QString& objectName, std::function<void(quint32 colour)> chosen) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("pagora::ColourMenu", text); };
    QMenu* colours = menu->addMenu(QCoreApplication::translate("pagora::ColourMenu", "颜色"));
    colours->setObjectName(objectName);
    const std::pair<quint32, const char*> palette[] = {
        {0xFF000000, QT_TRANSLATE_NOOP("pagora::ColourMenu", "黑色")}, {0xFFF44336, QT_TRANSLATE_NOOP("pagora::ColourMenu", "红色")},
        {0xFFFF9800, QT_TRANSLATE_NOOP("pagora::ColourMenu", "橙色")}, {0xFFFFEB3B, QT_TRANSLATE_NOOP("pagora::ColourMenu", "黄色")},
        {0xFF4CAF50, QT_TRANSLATE_NOOP("pagora::ColourMenu", "绿色")}, {0xFF2196F3, QT_TRANSLATE_NOOP("pagora::ColourMenu", "蓝色")},
        {0xFF9C27B0, QT_TRANSLATE_NOOP("pagora::ColourMenu", "紫色")}};
    for (const auto& [colour, name] : palette) {
        QPixmap swatch(16, 16);
        swatch.fill(Qt::transparent);
        QPainter paint(&swatch);
        paint.setPen(themeColor("outline"));  // black shows on a dark menu too
        paint.setBrush(QColor::fromRgba(colour));
        paint.drawRect(QRectF(0.5, 0.5, 15, 15));
        paint.end();
        colours->addAction(QIcon(swatch), tr(name), menu, [chosen, colour = colour] { chosen(colour); });
    }
    return colours;
}

}  // namespace pagora
