#pragma once

#include <QString>

class QWidget;

namespace pagora {

// A short notice at the bottom of `anywhere`'s window, gone after a few seconds; a new one
// replaces the one showing.
void showNotice(QWidget* anywhere, const QString& text);

}  // namespace pagora
