#include "domain/models/tool/stroke_paint.h"

#include "domain/models/json_fields.h"

namespace pagora::PaintJson {

using nlohmann::ordered_json;

ordered_json toJson(const StrokePaint& paint) {
    ordered_json json = ordered_json::object();
    json["color"] = paint.color;
    json["style"] = paint.style == PaintingStyle::fill ? "PaintingStyle.fill" : "PaintingStyle.stroke";
    json["strokeWidth"] = paint.strokeWidth;
    json["alpha"] = paint.color >> 24;
    return json;
}

StrokePaint fromJson(const ordered_json& json) {
    StrokePaint paint;
    const qint64 color = json::requireInteger(json, "color");
    const qint64 alpha = json::requireInteger(json, "alpha");
    if (alpha < 0 || alpha > 255) throw FormatError("\"alpha\" must be between 0 and 255");
    paint.color = (static_cast<quint32>(color) & 0x00FFFFFFu) | (static_cast<quint32>(alpha) << 24);
    const QString style = json::requireString(json, "style");
    if (style == QLatin1String("PaintingStyle.fill"))
        paint.style = PaintingStyle::fill;
    else if (style == QLatin1String("PaintingStyle.stroke"))
        paint.style = PaintingStyle::stroke;
    else
        throw FormatError("unknown painting style: " + style.toStdString());
    paint.strokeWidth = json::requireReal(json, "strokeWidth");
    return paint;
}

}  // namespace pagora::PaintJson
