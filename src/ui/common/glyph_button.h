#pragma once

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"

#include <QToolButton>

namespace pagora {

namespace detail {

inline QToolButton* flatGlyphButton(const QString& name, const QString& tip, QWidget* parent, int size) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIconSize({size, size});
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(32, 32);
    return button;
}

}  // namespace detail

// A flat button showing a Material glyph, with its tooltip; at least 32 × 32 to be easy to hit.
// The glyph is drawn in the theme's colour `role` and follows a change of theme.
inline QToolButton* glyphButton(const QString& name, const QString& glyph, const QString& tip, QWidget* parent,
                                const char* role, int size = 18) {
    QToolButton* button = detail::flatGlyphButton(name, tip, parent, size);
    followLook(button, [button, glyph, role, size] {
        button->setIcon(glyphIcon(glyph, themeColor(role), size, button->devicePixelRatioF()));
    });
    return button;
}

// The same in a fixed colour of its own, or, when `colour` is not given, in onSurfaceVariant
// following the theme.
inline QToolButton* glyphButton(const QString& name, const QString& glyph, const QString& tip, QWidget* parent,
                                QColor colour = {}, int size = 18) {
    if (!colour.isValid()) return glyphButton(name, glyph, tip, parent, "onSurfaceVariant", size);
    QToolButton* button = detail::flatGlyphButton(name, tip, parent, size);
    button->setIcon(glyphIcon(glyph, colour, size, parent->devicePixelRatioF()));
    return button;
}

}  // namespace pagora
