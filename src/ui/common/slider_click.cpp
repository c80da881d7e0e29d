#include "ui/common/slider_click.h"

#include <QProxyStyle>
#include <QSlider>

namespace pagora {

namespace {

class JumpStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* answer) const override {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace

void jumpToClick(QSlider* slider) {
    // Owned by the slider; the application's own style does the rest.
    auto* style = new JumpStyle(slider->style()->name());
    style->setParent(slider);
    slider->setStyle(style);
}

}  // namespace pagora
