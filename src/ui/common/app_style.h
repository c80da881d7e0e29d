#pragma once

#include <QProxyStyle>

namespace pagora {

// The program's widget style: Fusion, in the colours of the current theme, with what Fusion draws
// poorly on dark colours drawn anew. Keyboard focus is a ring in the accent colour around the
// control (Fusion fills it like a text selection); round buttons have a ring that reads on light
// and on dark backgrounds, filled with the accent colour when chosen.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace pagora
