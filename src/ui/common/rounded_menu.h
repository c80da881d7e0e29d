#pragma once

#include <QMenu>

namespace pagora {

// A popup menu in the program's look: light (or, in the dark theme, lifted above the dark
// surfaces), rounded, roomy entries; it follows a change of theme. The corners are cut by a mask,
// so no compositing window manager is needed.
QMenu* roundedMenu(QWidget* parent);

}  // namespace pagora
