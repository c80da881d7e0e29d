#pragma once

#include <QString>

namespace pagora {

// A plain console line, written in every build (unlike `logger`, which is silent in release builds).
void consolePrint(const QString& line);

}  // namespace pagora
