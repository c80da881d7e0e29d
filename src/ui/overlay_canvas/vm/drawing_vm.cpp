/*
 * Holds a book's current tool and the toolbar's settings, and tells listeners through changed()
 * when they move. Plain settings go through set(), which ignores equal values; tool and mode
 * switches have their own methods, as they change several fields at once. The tool manager exists
 * only after initToolManager(); until then the tool choice is kept here and handed over when the
 * manager is made. After dispose() fields can still be written, but nothing is emitted.
 */
#include "ui/overlay_canvas/vm/drawing_vm.h"

#include "ui/overlay_marker/vm/marker_vm.h"
#include "utils/logger.h"

namespace pagora {

// A colour chosen for annotations replaces the defaults of pen, shape outline and shape fill;
// marker and text keep theirs, and with none chosen all the defaults stay.
DrawingViewModel::DrawingViewModel(QObject* parent) : QObject(parent) {
    if (const std::optional<quint32> colour = chosenAnnotationColor()) {
        _penColor = *colour;
        _shapeColor = *colour;
        _shapeFillColor = *colour;  // a shape's fill starts in its outline's colour, as without the setting
    }
}

DrawingViewModel::~DrawingViewModel() { dispose(); }

void DrawingViewModel::notify() {
    if (!_disposed) emit changed();
}

template <typename T>
void DrawingViewModel::set(T& field, T value) {
    if (field == value) return;
    field = value;
    notify();
}

// Assigning the new manager destroys the former one, so a pointer got from toolManager() before
// this call must not be used after it.
void DrawingViewModel::initToolManager(const ToolContext& context) {
    _toolManager = std::make_unique<ToolManager>(context);
    _toolManager->switchTool(_currentTool);
    notify();
}

void DrawingViewModel::switchTool(ToolType tool) {
    _currentTool = tool;
    // The lasso button turns drawing mode on itself, right after.
    _isDrawingMode = tool != ToolType::lasso;
    _isHandMode = false;  // a tool takes the pointer from the hand
    if (_toolManager) _toolManager->switchTool(tool);
    notify();
}

void DrawingViewModel::setDrawingMode(bool on) {
    // Drawing mode and hand mode exclude each other: turning one on turns the other off, while
    // turning one off leaves the other as it is, so both can be off.
    if (_isDrawingMode == on && !(on && _isHandMode)) return;
    _isDrawingMode = on;
    if (on) _isHandMode = false;
    notify();
}

void DrawingViewModel::setHandMode(bool on) {
    if (_isHandMode == on && (!on || !_isDrawingMode)) return;
    _isHandMode = on;
    if (on) _isDrawingMode = false;
    notify();
}

void DrawingViewModel::setEraserMode() {
    _currentTool = ToolType::pen;
    _isDrawingMode = false;
    notify();
}

void DrawingViewModel::setShapeType(ShapeType type) {
    // Picking a shape also makes shape the current tool, so both must match for a skip: choosing
    // the rectangle again while the pen is current still switches and notifies.
    if (_shapeType == type && _currentTool == ToolType::shape) return;
    _shapeType = type;
    _currentTool = ToolType::shape;
    notify();
}

void DrawingViewModel::setEraserSize(double size) { set(_eraserSize, size); }
void DrawingViewModel::setEraserMode(EraserMode mode) { set(_eraserMode, mode); }
void DrawingViewModel::setTextSize(double size) { set(_textSize, size); }
void DrawingViewModel::setTextColor(quint32 color) { set(_textColor, color); }
void DrawingViewModel::setPenColor(quint32 color) { set(_penColor, color); }
void DrawingViewModel::setPenWidth(double width) { set(_penWidth, width); }
void DrawingViewModel::setMarkerColor(quint32 color) { set(_markerColor, color); }
void DrawingViewModel::setMarkerOpacity(double opacity) { set(_markerOpacity, opacity); }
void DrawingViewModel::setMarkerWidth(double width) { set(_markerWidth, width); }
void DrawingViewModel::setShapeColor(quint32 color) { set(_shapeColor, color); }
void DrawingViewModel::setShapeWidth(double width) { set(_shapeWidth, width); }
void DrawingViewModel::setShapeFillColor(quint32 color) { set(_shapeFillColor, color); }
void DrawingViewModel::setShapeFillOpacity(double opacity) { set(_shapeFillOpacity, opacity); }

QString shapeIcon(ShapeType type) {
    switch (type) {
    case ShapeType::line: return QStringLiteral("horizontal_rule");
    case ShapeType::rectangle: return QStringLiteral("crop_square");
    case ShapeType::circle: return QStringLiteral("radio_button_unchecked");
    case ShapeType::arrow: return QStringLiteral("arrow_right_alt");
    case ShapeType::triangle: return QStringLiteral("change_history");
    case ShapeType::star: return QStringLiteral("star_border");
    }
    return {};
}

QString DrawingViewModel::getIcon(ToolType tool) const {
    switch (tool) {
    case ToolType::marker: return QStringLiteral("brush");
    case ToolType::shape: return shapeIcon(_shapeType);
    default: return QStringLiteral("edit");
    }
}

void DrawingViewModel::dispose() {
    if (_disposed) return;
    logger().i(QStringLiteral("DrawingViewModel dispose"));
    if (_toolManager) {
        // dispose() also runs from the destructor, where an escaping exception would end the
        // program, so a std::exception is logged instead.
        try {
            _toolManager->dispose();
        } catch (const std::exception& error) {
            logger().e(QStringLiteral("DrawingViewModel dispose错误: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    _disposed = true;
}

}  // namespace pagora

#include "moc_drawing_vm.cpp"
