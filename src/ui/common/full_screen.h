#pragma once

class QWidget;

namespace pagora {

// Hides `chrome` (a bar, a strip of buttons) while its window is full screen, so that the pages
// have the whole screen, and shows it again when the window leaves full screen, unless something
// else hid it in the meantime. A window already full screen hides it at once.
void hideInFullScreen(QWidget* chrome);

}  // namespace pagora
