#pragma once

#include <QSize>

class QWidget;

namespace pagora {

class Preferences;

// Prepares the frameless main window before it is shown.
namespace WindowManager {

inline constexpr QSize initialSize{1100, 700};

// No native title bar; out of full screen, maximised and minimised; transparent background;
// listed in the task bar. Placed where `store` says it was left at the last exit (maximised, if
// it was), as long as that place is still on a screen; otherwise 1100 x 700 centred on the screen
// under the mouse cursor. Its place is kept in `store` again when it closes or the program quits.
void prepare(QWidget* window, Preferences* store);
// The same with the user's settings store.
void prepare(QWidget* window);

}  // namespace WindowManager
}  // namespace pagora
