#pragma once

#include "domain/models/tool/stroke_paint.h"

#include <QSizeF>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace pagora {

// pen, marker and shape come first, in this order: the toolbar lists them so.
enum class ToolType { pen, marker, shape, eraser, lasso, text, image };
enum class ShapeType { line, rectangle, circle, arrow, triangle, star };
enum class ControlPoint { topLeft, topRight, bottomLeft, bottomRight, rotate };

QString toolTypeName(ToolType type);
QString shapeTypeName(ShapeType type);
std::optional<ShapeType> shapeTypeFromName(const QString& name);

// What kind of stroke a stroke is. How each kind is drawn belongs to the drawing code.
class Tool {
public:
    virtual ~Tool() = default;
    virtual ToolType type() const = 0;
    virtual nlohmann::ordered_json toJson() const;
    virtual std::shared_ptr<Tool> clone() const = 0;

    // Throws FormatError "Unknown tool type: {type}" for any other type, "lasso" included.
    static std::shared_ptr<Tool> fromJson(const nlohmann::ordered_json& json);
};

class Pen : public Tool {
public:
    ToolType type() const override { return ToolType::pen; }
    std::shared_ptr<Tool> clone() const override { return std::make_shared<Pen>(*this); }
};

// The marker pen.
class MTool : public Tool {
public:
    ToolType type() const override { return ToolType::marker; }
    std::shared_ptr<Tool> clone() const override { return std::make_shared<MTool>(*this); }
};

class Shape : public Tool {
public:
    explicit Shape(ShapeType shapeType = ShapeType::line, std::optional<StrokePaint> fillPaint = std::nullopt)
        : shapeType(shapeType), fillPaint(fillPaint) {}
    ToolType type() const override { return ToolType::shape; }
    nlohmann::ordered_json toJson() const override;
    std::shared_ptr<Tool> clone() const override { return std::make_shared<Shape>(*this); }

    ShapeType shapeType;
    std::optional<StrokePaint> fillPaint;
    // Degrees, clockwise on the page, about the middle of the stroke's two points (which give the
    // shape unturned). Written as "rotation" only when not 0, so that files of unturned shapes
    // stay as they were and readers that do not know the key draw the shape whole, unturned.
    double rotation = 0;
};

class TextTool : public Tool {
public:
    TextTool(QString text = {}, double fontSize = 16.0, quint32 color = 0xFF000000)
        : text(std::move(text)), fontSize(fontSize), color(color) {}
    ToolType type() const override { return ToolType::text; }
    nlohmann::ordered_json toJson() const override;
    std::shared_ptr<Tool> clone() const override { return std::make_shared<TextTool>(*this); }

    QString text;
    double fontSize;
    quint32 color;  // ARGB
};

class ImageTool : public Tool {
public:
    ImageTool(QString imagePath = {}, QSizeF imageSize = {}) : imagePath(std::move(imagePath)), imageSize(imageSize) {}
    ToolType type() const override { return ToolType::image; }
    nlohmann::ordered_json toJson() const override;
    std::shared_ptr<Tool> clone() const override { return std::make_shared<ImageTool>(*this); }

    QString imagePath;
    QSizeF imageSize;
};

// Only ever the lasso's own outline, which never enters an archive.
class Lasso : public Tool {
public:
    ToolType type() const override { return ToolType::lasso; }
    std::shared_ptr<Tool> clone() const override { return std::make_shared<Lasso>(*this); }
};

}  // namespace pagora
