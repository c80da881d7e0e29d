#pragma once

#include "domain/models/tool/stroke_paint.h"
#include "domain/models/tool/tool.h"

#include <QList>
#include <QPointF>

#include <memory>

namespace pagora {

// One drawn annotation. Points are in page space (points from the displayed page's top-left,
// y down). Page lists, the eraser and the undo history hold the very same objects.
class Stroke {
public:
    Stroke(QList<QPointF> points, int pageNumber, StrokePaint paint, std::shared_ptr<Tool> tool);

    StrokePaint paint;
    int pageNumber;
    QList<QPointF> points;
    std::shared_ptr<Tool> tool;
    qint64 timestamp;  // ms since 1970 UTC; the time the record was made (or read)

    nlohmann::ordered_json toJson() const;
    // The stored "timestamp" is not read: a stroke read back is stamped now. Its paint gets round
    // caps and joins, as the drawing tools make them. Throws FormatError.
    static std::shared_ptr<Stroke> fromJson(const nlohmann::ordered_json& json);
    // A copy with its own tool, for work off the UI thread.
    std::shared_ptr<Stroke> clone() const;
};

using StrokePtr = std::shared_ptr<Stroke>;

// Points as the notes file writes them: [[x, y], ...].
nlohmann::ordered_json pointsToJson(const QList<QPointF>& points);
// Reads the JSON array, or the packed form of the notes file reader: a binary value of doubles
// (x, y, x, y, ...), or an empty one whose subtype is a PointsFault.
QList<QPointF> pointsFromJson(const nlohmann::ordered_json& array);

// How far `point` lies from the segment from `a` to `b` (from `a` when the two are one point).
double distanceToSegment(QPointF point, QPointF a, QPointF b);

// The line through `points` with as few of them as keep every dropped point within `tolerance`
// of it (Ramer-Douglas-Peucker): the same look, fewer points. The ends always stay.
QList<QPointF> simplifiedLine(const QList<QPointF>& points, double tolerance);

// Why a list of points cannot be read.
enum class PointsFault : std::uint8_t { none, notAPoint, xNotANumber, yNotANumber };

}  // namespace pagora
