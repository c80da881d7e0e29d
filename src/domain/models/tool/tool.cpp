#include "domain/models/tool/tool.h"

#include "domain/models/json_fields.h"

#include <cmath>

namespace pagora {

using nlohmann::ordered_json;

QString toolTypeName(ToolType type) {
    switch (type) {
    case ToolType::pen: return QStringLiteral("pen");
    case ToolType::marker: return QStringLiteral("marker");
    case ToolType::shape: return QStringLiteral("shape");
    case ToolType::eraser: return QStringLiteral("eraser");
    case ToolType::lasso: return QStringLiteral("lasso");
    case ToolType::text: return QStringLiteral("text");
    case ToolType::image: return QStringLiteral("image");
    }
    return {};
}

namespace {

const ShapeType allShapes[] = {ShapeType::line,  ShapeType::rectangle, ShapeType::circle,
                               ShapeType::arrow, ShapeType::triangle,  ShapeType::star};

}  // namespace

QString shapeTypeName(ShapeType type) {
    switch (type) {
    case ShapeType::line: return QStringLiteral("line");
    case ShapeType::rectangle: return QStringLiteral("rectangle");
    case ShapeType::circle: return QStringLiteral("circle");
    case ShapeType::arrow: return QStringLiteral("arrow");
    case ShapeType::triangle: return QStringLiteral("triangle");
    case ShapeType::star: return QStringLiteral("star");
    }
    return {};
}

std::optional<ShapeType> shapeTypeFromName(const QString& name) {
    for (ShapeType type : allShapes)
        if (shapeTypeName(type) == name) return type;
    return std::nullopt;
}

ordered_json Tool::toJson() const { return ordered_json{{"type", json::text(toolTypeName(type()))}}; }

ordered_json Shape::toJson() const {
    ordered_json out = Tool::toJson();
    out["shapeType"] = json::text(shapeTypeName(shapeType));
    out["fillPaint"] = fillPaint ? PaintJson::toJson(*fillPaint) : ordered_json(nullptr);
    if (rotation != 0) out["rotation"] = rotation;
    return out;
}

ordered_json TextTool::toJson() const {
    ordered_json out = Tool::toJson();
    out["text"] = json::text(text);
    out["fontSize"] = fontSize;
    out["color"] = color;
    return out;
}

ordered_json ImageTool::toJson() const {
    ordered_json out = Tool::toJson();
    out["imagePath"] = json::text(imagePath);
    out["imageSize"] = ordered_json{{"width", imageSize.width()}, {"height", imageSize.height()}};
    return out;
}

std::shared_ptr<Tool> Tool::fromJson(const ordered_json& json) {
    const QString type = json::requireString(json, "type");
    if (type == QLatin1String("pen")) return std::make_shared<Pen>();
    if (type == QLatin1String("marker")) return std::make_shared<MTool>();
    if (type == QLatin1String("shape")) {
        const QString name = json::requireString(json, "shapeType");
        const std::optional<ShapeType> shapeType = shapeTypeFromName(name);
        if (!shapeType) throw FormatError("unknown shape type: " + name.toStdString());
        std::optional<StrokePaint> fill;
        if (const ordered_json* paint = json::find(json, "fillPaint")) fill = PaintJson::fromJson(*paint);
        auto shape = std::make_shared<Shape>(*shapeType, fill);
        if (const ordered_json* turn = json::find(json, "rotation")) {
            shape->rotation = json::requireNumber(*turn, "rotation");
            if (!std::isfinite(shape->rotation)) throw FormatError("\"rotation\" must be finite");
        }
        return shape;
    }
    if (type == QLatin1String("text")) {
        return std::make_shared<TextTool>(json::requireString(json, "text"), json::requireReal(json, "fontSize"),
                                          static_cast<quint32>(json::requireInteger(json, "color")));
    }
    if (type == QLatin1String("image")) {
        const ordered_json& size = json::requireObject(json, "imageSize");
        return std::make_shared<ImageTool>(json::requireString(json, "imagePath"),
                                           QSizeF(json::requireReal(size, "width"), json::requireReal(size, "height")));
    }
    throw FormatError("Unknown tool type: " + type.toStdString());
}

}  // namespace pagora
