#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

namespace pagora {

// Material Icons, drawn as glyphs by ligature name ("description", "settings").
inline QFont iconFont(int pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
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

// A glyph as an icon of `size` pixels, sharp at the screen's pixel ratio.
inline QIcon glyphIcon(const QString& name, const QColor& colour, int size, qreal ratio) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawIcon(painter, QRectF(0, 0, size, size), name, size, colour);
    return QIcon(pixmap);
}

}  // namespace pagora
