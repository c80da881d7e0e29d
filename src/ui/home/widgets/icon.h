/*
 * Draws an icon by painting its ligature name as text in the icon font, centred in a box, and
 * leaves the painter's font and pen as they were.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace pagora {

// Material Icons, drawn as glyphs by ligature name ("description", "settings").
inline QFont iconFont(int pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    // Keeps Qt from taking missing glyphs from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

inline void drawIcon(QPainter& painter, const QRectF& box, const QString& name, int pixelSize, const QColor& colour) {
    painter.save();
    painter.setFont(iconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, name);
    painter.restore();
}

}  // namespace pagora
