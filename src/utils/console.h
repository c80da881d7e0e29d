#pragma once

#include <QPointF>
#include <QString>

namespace pagora {

// A plain console line, written in every build (unlike `logger`, which is silent in release builds).
void consolePrint(const QString& line);

// A point as console and log lines show it: "(12.0, 34.5)".
inline QString pointText(QPointF point) {
    return QStringLiteral("(%1, %2)").arg(point.x(), 0, 'f', 1).arg(point.y(), 0, 'f', 1);
}

}  // namespace pagora
