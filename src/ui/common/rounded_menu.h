#pragma once

#include <QMenu>

namespace pagora {

// A popup menu in the program's look: white, rounded, roomy entries. The corners are cut by a
// mask, so no compositing window manager is needed.
QMenu* roundedMenu(QWidget* parent);

}  // namespace pagora
