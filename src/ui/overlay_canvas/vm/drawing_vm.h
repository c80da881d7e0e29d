#pragma once

#include "ui/overlay_canvas/vm/tool_manager.h"

#include <QObject>

#include <memory>

namespace pagora {

// What the eraser takes: every stroke it touches whole, or only the part of a line under it.
enum class EraserMode { wholeStroke, partial };

// A book's drawing state: the current tool, whether the pages take the pointer, and every tool
// setting the toolbar edits. Settings apply to strokes started afterwards.
class DrawingViewModel : public QObject {
    Q_OBJECT
public:
    explicit DrawingViewModel(QObject* parent = nullptr);
    ~DrawingViewModel() override;

    ToolManager* toolManager() const { return _toolManager.get(); }
    bool isDrawingMode() const { return _isDrawingMode; }
    // The hand: a drag anywhere on the pages moves them, text or not. Without it and without a
    // drawing tool, a drag on text selects it.
    bool isHandMode() const { return _isHandMode; }
    ToolType currentTool() const { return _currentTool; }
    double eraserSize() const { return _eraserSize; }
    EraserMode eraserMode() const { return _eraserMode; }
    double textSize() const { return _textSize; }
    quint32 textColor() const { return _textColor; }
    quint32 penColor() const { return _penColor; }
    // Line widths are in page points, whatever the zoom they are drawn at.
    double penWidth() const { return _penWidth; }
    quint32 markerColor() const { return _markerColor; }
    double markerOpacity() const { return _markerOpacity; }
    double markerWidth() const { return _markerWidth; }
    ShapeType shapeType() const { return _shapeType; }
    quint32 shapeColor() const { return _shapeColor; }
    double shapeWidth() const { return _shapeWidth; }
    quint32 shapeFillColor() const { return _shapeFillColor; }
    double shapeFillOpacity() const { return _shapeFillOpacity; }

    // A new tool manager for `context`, with the current tool.
    void initToolManager(const ToolContext& context);
    void switchTool(ToolType tool);
    void setDrawingMode(bool on);
    void setHandMode(bool on);
    // The eraser button's own state: pen as the current tool and the pages letting the pointer
    // through; the tool manager is not told.
    void setEraserMode();
    void setShapeType(ShapeType type);
    void setEraserSize(double size);
    void setEraserMode(EraserMode mode);
    // For text boxes typed from now on; page units at 100 % (points).
    void setTextSize(double size);
    void setTextColor(quint32 color);
    void setPenColor(quint32 color);
    void setPenWidth(double width);
    void setMarkerColor(quint32 color);
    void setMarkerOpacity(double opacity);
    void setMarkerWidth(double width);
    void setShapeColor(quint32 color);
    void setShapeWidth(double width);
    void setShapeFillColor(quint32 color);
    void setShapeFillOpacity(double opacity);

    // The Material Icons glyph of a tool's toolbar button.
    QString getIcon(ToolType tool) const;

    void dispose();

signals:
    void changed();

private:
    template <typename T>
    void set(T& field, T value);
    void notify();

    std::unique_ptr<ToolManager> _toolManager;
    bool _isDrawingMode = false;
    bool _isHandMode = false;
    ToolType _currentTool = ToolType::pen;
    double _eraserSize = 10;
    EraserMode _eraserMode = EraserMode::wholeStroke;
    double _textSize = 14;
    quint32 _textColor = 0xFF000000;
    quint32 _penColor = 0xFF2196F3;
    double _penWidth = 2;
    quint32 _markerColor = 0xFFFFEB3B;
    double _markerOpacity = 0.5;
    double _markerWidth = 4;
    ShapeType _shapeType = ShapeType::rectangle;
    quint32 _shapeColor = 0xFF2196F3;
    double _shapeWidth = 2;
    quint32 _shapeFillColor = 0xFF2196F3;
    double _shapeFillOpacity = 0.3;
    bool _disposed = false;
};

// The glyph of a shape, as the toolbar and its shape menu show it.
QString shapeIcon(ShapeType type);

}  // namespace pagora
