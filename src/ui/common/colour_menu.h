#pragma once

#include <QString>

#include <functional>

class QMenu;

namespace pagora {

// A "颜色" submenu of `menu` with the annotation colours, each with its swatch and name; a choice
// calls `chosen` with the colour (opaque ARGB: the caller keeps the annotation's own opacity).
QMenu* addColourMenu(QMenu* menu, const QString& objectName, std::function<void(quint32 colour)> chosen);

}  // namespace pagora
