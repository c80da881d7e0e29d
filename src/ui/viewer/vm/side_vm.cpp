/*
 * Switches the two side panels independently: a repeated code flips its side's open flag, another
 * code is selected and opened. Closing keeps the code, so the next toggle with it reopens the same
 * panel.
 */
#include "ui/viewer/vm/side_vm.h"

#include "utils/console.h"

namespace pagora {

void SideViewModel::toggleOutline(LeftPanel::Code code) {
    if (code == _leftPanel) {
        _isLeftOpen = !_isLeftOpen;
    } else {
        _leftPanel = code;
        _isLeftOpen = true;
    }
    consolePrint(QStringLiteral("toggleOutline: %1").arg(_isLeftOpen ? QStringLiteral("true") : QStringLiteral("false")));
    emit changed();
}

void SideViewModel::toggleROutline(RightPanel::Code code) {
    consolePrint(QString::number(code));
    if (code == _rightPanel) {
        _isRightOpen = !_isRightOpen;
    } else {
        _rightPanel = code;
        _isRightOpen = true;
    }
    emit changed();
}

}  // namespace pagora

#include "moc_side_vm.cpp"
