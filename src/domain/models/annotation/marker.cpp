#include "domain/models/annotation/marker.h"

#include "domain/models/json_fields.h"
#include "domain/models/tool/stroke.h"

namespace pagora {

using nlohmann::ordered_json;

QString markerTypeName(MarkerType type) {
    switch (type) {
    case MarkerType::highlight: return QStringLiteral("highlight");
    case MarkerType::underline: return QStringLiteral("underline");
    case MarkerType::strikethrough: return QStringLiteral("strikethrough");
    }
    return {};
}

QString underlineStyleName(UnderlineStyle style) {
    switch (style) {
    case UnderlineStyle::solid: return QStringLiteral("solid");
    case UnderlineStyle::dashed: return QStringLiteral("dashed");
    case UnderlineStyle::dotted: return QStringLiteral("dotted");
    case UnderlineStyle::wavy: return QStringLiteral("wavy");
    }
    return {};
}

std::optional<UnderlineStyle> underlineStyleFromName(const QString& name) {
    for (UnderlineStyle style :
         {UnderlineStyle::solid, UnderlineStyle::dashed, UnderlineStyle::dotted, UnderlineStyle::wavy})
        if (underlineStyleName(style) == name) return style;
    return std::nullopt;
}

ordered_json MarkerTool::toJson() const { return ordered_json{{"type", json::text(markerTypeName(type()))}}; }

ordered_json UnderlineMarkerTool::toJson() const {
    ordered_json out = MarkerTool::toJson();
    out["style"] = json::text(underlineStyleName(style));
    return out;
}

std::shared_ptr<MarkerTool> MarkerTool::fromJson(const ordered_json& json) {
    const QString type = json::requireString(json, "type");
    if (type == QLatin1String("highlight")) return std::make_shared<HighlightMarkerTool>();
    if (type == QLatin1String("strikethrough")) return std::make_shared<StrikethroughMarkerTool>();
    if (type == QLatin1String("underline")) {
        const QString name = json::requireString(json, "style");
        const std::optional<UnderlineStyle> style = underlineStyleFromName(name);
        if (!style) throw FormatError("unknown underline style: " + name.toStdString());
        return std::make_shared<UnderlineMarkerTool>(*style);
    }
    throw FormatError("Unknown tool type");
}

Marker::Marker(LocalDateTime timestamp, StrokePaint paint, int pageNumber, QList<QPointF> points,
               std::shared_ptr<MarkerTool> tool, std::optional<PageTextRanges> textRanges)
    : timestamp(timestamp), paint(paint), pageNumber(pageNumber), points(std::move(points)), tool(std::move(tool)),
      textRanges(std::move(textRanges)) {}

namespace {

// PDF page space has y up: a box's top edge is its larger y.
void appendCorners(QList<QPointF>& points, const QRectF& box) {
    points << QPointF(box.left(), box.bottom()) << QPointF(box.right(), box.top());
}

}  // namespace

QList<QPointF> Marker::pointsOfLines(const QList<QRectF>& pdfLines) {
    QList<QPointF> points;
    if (pdfLines.isEmpty()) return points;
    QRectF all;
    for (const QRectF& line : pdfLines) all |= line.normalized();
    appendCorners(points, all);
    if (pdfLines.size() > 1)
        for (const QRectF& line : pdfLines) appendCorners(points, line.normalized());
    return points;
}

QList<QRectF> Marker::pdfBoxes() const {
    QList<QRectF> boxes;
    if (points.size() < 2) return boxes;
    if (points.size() < 4) return {QRectF(points[0], points[1]).normalized()};
    for (qsizetype i = 2; i + 1 < points.size(); i += 2) boxes << QRectF(points[i], points[i + 1]).normalized();
    return boxes;
}

MarkerPtr Marker::fromSelection(StrokePaint paint, std::shared_ptr<MarkerTool> tool, PageTextRanges selection) {
    QList<QPointF> points;
    if (!selection.pdfLineBoxes.isEmpty()) {
        points = pointsOfLines(selection.pdfLineBoxes);
    } else if (const auto& box = selection.firstRangeBounds) {
        appendCorners(points, *box);
    }
    const int page = selection.pageNumber;
    return std::make_shared<Marker>(LocalDateTime::now(), paint, page, std::move(points), std::move(tool),
                                    std::move(selection));
}

ordered_json Marker::toJson() const {
    ordered_json json = ordered_json::object();
    json["timestamp"] = json::text(timestamp.toIsoString(QLatin1Char(' ')));
    json["paint"] = PaintJson::toJson(paint);
    json["points"] = pointsToJson(points);
    json["pageNumber"] = pageNumber;
    json["tool"] = tool ? tool->toJson() : ordered_json(nullptr);
    if (!comment.isEmpty()) json["comment"] = json::text(comment);
    return json;
}

MarkerPtr Marker::fromJson(const ordered_json& json) {
    const QString stamp = json::requireString(json, "timestamp");
    const std::optional<LocalDateTime> timestamp = LocalDateTime::parse(stamp);
    if (!timestamp) throw FormatError("unparsable marker timestamp: " + stamp.toStdString());
    StrokePaint paint = PaintJson::fromJson(json::requireObject(json, "paint"));
    QList<QPointF> points = pointsFromJson(json::require(json, "points"));
    const int pageNumber = json::requireInt(json, "pageNumber");
    std::shared_ptr<MarkerTool> tool = MarkerTool::fromJson(json::requireObject(json, "tool"));
    auto marker = std::make_shared<Marker>(*timestamp, paint, pageNumber, std::move(points), std::move(tool));
    if (json::find(json, "comment")) marker->comment = json::requireString(json, "comment");
    return marker;
}

MarkerPtr Marker::clone() const {
    auto copy = std::make_shared<Marker>(*this);
    if (tool) copy->tool = tool->clone();
    return copy;
}

}  // namespace pagora
