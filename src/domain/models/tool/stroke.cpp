#include "domain/models/tool/stroke.h"

#include "domain/models/json_fields.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pagora {

using nlohmann::ordered_json;

Stroke::Stroke(QList<QPointF> points, int pageNumber, StrokePaint paint, std::shared_ptr<Tool> tool)
    : paint(paint), pageNumber(pageNumber), points(std::move(points)), tool(std::move(tool)),
      timestamp(QDateTime::currentMSecsSinceEpoch()) {}

ordered_json pointsToJson(const QList<QPointF>& points) {
    ordered_json array = ordered_json::array();
    array.get_ref<ordered_json::array_t&>().reserve(static_cast<size_t>(points.size()));
    for (const QPointF& point : points) array.push_back(ordered_json::array({point.x(), point.y()}));
    return array;
}

QList<QPointF> pointsFromJson(const ordered_json& array) {
    static_assert(sizeof(QPointF) == 2 * sizeof(double), "points are copied as pairs of doubles");
    if (array.is_binary()) {
        const auto& bytes = array.get_binary();
        if (bytes.has_subtype()) {
            switch (static_cast<PointsFault>(bytes.subtype())) {
            case PointsFault::xNotANumber: throw FormatError("\"x\" must be a number");
            case PointsFault::yNotANumber: throw FormatError("\"y\" must be a number");
            default: throw FormatError("a point must be [x, y]");
            }
        }
        QList<QPointF> points(static_cast<qsizetype>(bytes.size() / (2 * sizeof(double))));
        std::memcpy(static_cast<void*>(points.data()), bytes.data(), static_cast<size_t>(points.size()) * sizeof(QPointF));
        return points;
    }
    if (!array.is_array()) throw FormatError("\"points\" must be an array");
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(array.size()));
    for (const ordered_json& point : array) {
        if (!point.is_array() || point.size() < 2) throw FormatError("a point must be [x, y]");
        points.append(QPointF(json::requireNumber(point[0], "x"), json::requireNumber(point[1], "y")));
    }
    return points;
}

double distanceToSegment(QPointF point, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(point - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF off = point - a - t * d;
    return std::hypot(off.x(), off.y());
}

QList<QPointF> simplifiedLine(const QList<QPointF>& points, double tolerance) {
    if (points.size() < 3) return points;
    std::vector<char> keep(static_cast<size_t>(points.size()), 0);
    keep.front() = keep.back() = 1;
    // Spans still to look at, as [first, last]; a stack rather than recursion: lines are long.
    std::vector<std::pair<qsizetype, qsizetype>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = -1;
        qsizetype at = -1;
        for (qsizetype i = first + 1; i < last; ++i) {
            // Distance from the segment itself, not its line: a line that turns back on itself
            // keeps its turns.
            const double distance = distanceToSegment(points[i], points[first], points[last]);
            if (distance > farthest) {
                farthest = distance;
                at = i;
            }
        }
        if (at < 0 || farthest <= tolerance) continue;
        keep[static_cast<size_t>(at)] = 1;
        spans.push_back({first, at});
        spans.push_back({at, last});
    }
    QList<QPointF> kept;
    for (qsizetype i = 0; i < points.size(); ++i)
        if (keep[static_cast<size_t>(i)]) kept << points[i];
    return kept;
}

ordered_json Stroke::toJson() const {
    ordered_json json = ordered_json::object();
    json["paint"] = PaintJson::toJson(paint);
    json["points"] = pointsToJson(points);
    json["pageNumber"] = pageNumber;
    json["tool"] = tool ? tool->toJson() : ordered_json(nullptr);
    json["timestamp"] = timestamp;
    return json;
}

std::shared_ptr<Stroke> Stroke::fromJson(const ordered_json& json) {
    StrokePaint paint = PaintJson::fromJson(json::requireObject(json, "paint"));
    // The file keeps no caps or joins, and every tool draws with round ones: a stroke read back
    // looks as it did when it was drawn.
    paint.cap = StrokeCap::round;
    paint.join = StrokeJoin::round;
    const int pageNumber = json::requireInt(json, "pageNumber");
    std::shared_ptr<Tool> tool = Tool::fromJson(json::requireObject(json, "tool"));
    QList<QPointF> points = pointsFromJson(json::require(json, "points"));
    return std::make_shared<Stroke>(std::move(points), pageNumber, paint, std::move(tool));
}

std::shared_ptr<Stroke> Stroke::clone() const {
    auto copy = std::make_shared<Stroke>(*this);
    if (tool) copy->tool = tool->clone();
    return copy;
}

}  // namespace pagora
