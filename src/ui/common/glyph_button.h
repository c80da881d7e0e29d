#pragma once

#include "theme/app_theme.h"
#include "ui/common/icon.h"

#include <QToolButton>

namespace pagora {

// A flat button showing a Material glyph, with its tooltip; at least 32 × 32 to be easy to hit.
inline QToolButton* glyphButton(const QString& name, const QString& glyph, const QString& tip, QWidget* parent,
                                QColor colour = {}, int size = 18) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(glyphIcon(glyph, colour.isValid() ? colour : themeColor("onSurfaceVariant"), size, parent->devicePixelRatioF()));
    button->setIconSize({size, size});
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(32, 32);
    return button;
}

}  // namespace pagora
