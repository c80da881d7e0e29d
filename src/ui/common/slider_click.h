#pragma once

class QSlider;

namespace pagora {

// A click on the slider's track moves the handle to the click at once, as desktop sliders do,
// rather than one step towards it; the handle can then be dragged on from there.
void jumpToClick(QSlider* slider);

}  // namespace pagora
