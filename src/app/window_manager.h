#pragma once

#include <QSize>

class QWidget;

namespace pagora {

// Prepares the frameless main window before it is shown.
namespace WindowManager {

inline constexpr QSize initialSize{1100, 700};

// No native title bar; out of full screen, maximised and minimised; 1100 x 700 centred on the
// screen under the mouse cursor; transparent background; listed in the task bar.
void prepare(QWidget* window);

}  // namespace WindowManager
}  // namespace pagora
