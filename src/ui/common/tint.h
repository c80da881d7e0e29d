#pragma once

#include "theme/app_theme.h"

#include <QColor>
#include <QString>

namespace pagora {

// A role's colour at `alpha` (0 to 1): the washes under a pointer or a press, which must show on
// light and on dark surfaces alike.
inline QColor themeTint(const char* role, qreal alpha) {
    QColor colour = themeColor(role);
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// The same for a style sheet ("#AARRGGBB").
inline QString cssTint(const char* role, qreal alpha) { return themeTint(role, alpha).name(QColor::HexArgb); }

}  // namespace pagora
