/*
 * Turns strokes into drawing and geometry in page coordinates. drawStroke() picks a function by
 * tool type from a table; strokeOutline(), strokeBounds() and strokeHit() answer where a stroke
 * lies. Shapes are drawn and hit through the same shapePath() and strokeTurn(), so a change to
 * either affects both. A shape is defined by its first and last points, a text by its first, and a
 * freehand line by all of them.
 */
#include "ui/overlay_canvas/painters/stroke_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPolygonF>
#include <QTransform>
#include <QtMath>

#include <functional>
#include <optional>

namespace pagora {

QPen strokePen(const StrokePaint& paint) {
    // The enum values serve as indexes, so the entries must keep the order of the cap and join
    // enumerators, and a value above 2 would read past the end.
    static const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    static const Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
    QPen pen(QColor::fromRgba(paint.color), paint.strokeWidth, Qt::SolidLine, caps[static_cast<int>(paint.cap)],
             joins[static_cast<int>(paint.join)]);
    return pen;
}

namespace {

// Draws `path` with the paint: filled, or stroked along.
void paintPath(QPainter& painter, const QPainterPath& path, const StrokePaint& paint) {
    if (paint.style == PaintingStyle::fill) {
        painter.fillPath(path, QColor::fromRgba(paint.color));
    } else {
        painter.strokePath(path, strokePen(paint));
    }
}

void drawFreehand(QPainter& painter, const Stroke& stroke) {
    if (stroke.points.isEmpty()) return;
    QPainterPath path(stroke.points.first());
    for (qsizetype i = 1; i < stroke.points.size(); ++i) path.lineTo(stroke.points[i]);
    if (stroke.points.size() > 1) paintPath(painter, path, stroke.paint);
}

void drawShape(QPainter& painter, const Stroke& stroke) {
    const auto* shape = dynamic_cast<const Shape*>(stroke.tool.get());
    if (!shape || stroke.points.isEmpty()) return;
    const QPointF a = stroke.points.first();
    const QPointF b = stroke.points.last();
    const QPainterPath path = shapePath(shape->shapeType, a, b);
    const bool turned = shape->rotation != 0;
    if (turned) {
        painter.save();
        // The true combines the turn with the painter's transform instead of replacing it, which
        // keeps the page's scale and position.
        painter.setTransform(strokeTurn(stroke), true);
    }
    // Lines and arrows are never filled, whatever a file says.
    const bool closed = shape->shapeType != ShapeType::line && shape->shapeType != ShapeType::arrow;
    // Filled first, so that the outline lies over the edge of the fill.
    if (closed && shape->fillPaint) painter.fillPath(path, QColor::fromRgba(shape->fillPaint->color));
    paintPath(painter, path, stroke.paint);
    if (turned) painter.restore();
}

// Text is laid out at a size of 100 and scaled down, so that fractional sizes are honoured.
constexpr qreal textUnit = 100;
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

QFont textFont(QFont font) {
    font.setHintingPreference(QFont::PreferNoHinting);  // the same shapes at every zoom
    font.setPixelSize(static_cast<int>(textUnit));
    return font;
}

void drawText(QPainter& painter, const Stroke& stroke) {
    const auto* text = dynamic_cast<const TextTool*>(stroke.tool.get());
    if (!text || stroke.points.isEmpty() || text->text.isEmpty()) return;
    painter.save();
    painter.translate(stroke.points.first());
    // A pixel size must be a whole number, but a scale need not be: size 12.5 becomes 100 drawn at
    // 0.125.
    painter.scale(text->fontSize / textUnit, text->fontSize / textUnit);
    painter.setFont(textFont(painter.font()));
    painter.setPen(QColor::fromRgba(text->color));
    // The box is vast so that it does not cut the text; without a word wrap flag, lines break only
    // at the text's own newlines.
    painter.drawText(QRectF(0, 0, 1e7, 1e7), textFlags, text->text);
    painter.restore();
}

using Draw = std::function<void(QPainter&, const Stroke&)>;

const QHash<ToolType, Draw>& painters() {
    static const QHash<ToolType, Draw> table{
        {ToolType::pen, drawFreehand},
        {ToolType::marker, drawFreehand},
        {ToolType::shape, drawShape},
        {ToolType::text, drawText},
        // Image strokes are kept and erased like the others but no tool makes them; they show nothing.
    };
    return table;
}

}  // namespace

QPainterPath shapePath(ShapeType type, QPointF a, QPointF b) {
    QPainterPath path;
    switch (type) {
    case ShapeType::line:
        path.moveTo(a);
        path.lineTo(b);
        break;
    // Dragged left or up, the rectangle has a negative width or height; normalizing it swaps the
    // edges.
    case ShapeType::rectangle: path.addRect(QRectF(a, b).normalized()); break;
    case ShapeType::circle: path.addEllipse(QRectF(a, b).normalized()); break;
    case ShapeType::arrow: {
        path.moveTo(a);
        path.lineTo(b);
        const qreal angle = std::atan2(b.y() - a.y(), b.x() - a.x());
        const qreal head = 20;
        // The two barbs run 20 back from the tip, 30 degrees to either side of the shaft. From (0,
        // 0) to (100, 0) they start near (82.7, 10) and (82.7, -10). Their length does not shrink
        // with a short arrow.
        path.moveTo(b - head * QPointF(std::cos(angle - M_PI / 6), std::sin(angle - M_PI / 6)));
        path.lineTo(b);
        path.lineTo(b - head * QPointF(std::cos(angle + M_PI / 6), std::sin(angle + M_PI / 6)));
        break;
    }
    case ShapeType::triangle:
        // The apex lies at the height of the first point and the base at that of the last, so a
        // drag upwards gives a triangle pointing down.
        path.moveTo((a.x() + b.x()) / 2, a.y());
        path.lineTo(b);
        path.lineTo(a.x(), b.y());
        path.closeSubpath();
        break;
    case ShapeType::star: {
        // Only the drag's width sizes the star; dragged leftwards, the radius is negative and it
        // points down.
        const QPointF c = (a + b) / 2;
        // Dragging from (0, 0) to (100, 40) gives the centre (50, 20) and a radius of 50, so the
        // first tip is at (50, -30), above the dragged box.
        const qreal r = c.x() - a.x();
        for (int i = 0; i < 5; ++i) {
            const qreal theta = i * 2 * M_PI / 5 - M_PI / 2;
            const QPointF outer = c + r * QPointF(std::cos(theta), std::sin(theta));
            if (i == 0) path.moveTo(outer);
            else path.lineTo(outer);
            // The inner corners lie at half the radius, 36 degrees on from each tip.
            path.lineTo(c + r / 2 * QPointF(std::cos(theta + M_PI / 5), std::sin(theta + M_PI / 5)));
        }
        path.closeSubpath();
        break;
    }
    }
    return path;
}

QSizeF textExtent(const TextTool& text, const QFont& font) {
    const QRectF box = QFontMetricsF(textFont(font)).boundingRect(QRectF(0, 0, 1e7, 1e7), textFlags, text.text);
    // Right and bottom are measured from the text's origin, so an offset of the box counts too.
    // Measured as 500 by 120 at the layout size, a text of size 20 takes 100 by 24.
    return QSizeF(box.right(), box.bottom()) * (text.fontSize / textUnit);
}

QTransform strokeTurn(const Stroke& stroke) {
    const auto* shape = dynamic_cast<const Shape*>(stroke.tool.get());
    if (!shape || shape->rotation == 0 || stroke.points.isEmpty()) return {};
    const QPointF c = (stroke.points.first() + stroke.points.last()) / 2;
    QTransform turn;
    // The calls take effect on a point in reverse order: it is shifted so that the shape's centre
    // is the origin, turned by the angle in degrees, and shifted back.
    turn.translate(c.x(), c.y());
    turn.rotate(shape->rotation);
    turn.translate(-c.x(), -c.y());
    return turn;
}

QPolygonF strokeOutline(const Stroke& stroke) {
    if (stroke.points.isEmpty() || !stroke.tool) return {};
    if (const auto* shape = dynamic_cast<const Shape*>(stroke.tool.get())) {
        // A line has no area, so its own points are used; the other shapes give their fill
        // polygon.
        if (shape->shapeType == ShapeType::line) return strokeTurn(stroke).map(QPolygonF(stroke.points));
        return shapePath(shape->shapeType, stroke.points.first(), stroke.points.last()).toFillPolygon(strokeTurn(stroke));
    }
    if (const auto* text = dynamic_cast<const TextTool*>(stroke.tool.get()))
        return QPolygonF(QRectF(stroke.points.first(), textExtent(*text, QFont())));
    return QPolygonF(stroke.points);
}

// The upright box around the turned outline, which can be larger than the unturned shape. The
// stroke's width is not added.
QRectF strokeBounds(const Stroke& stroke) { return strokeOutline(stroke).boundingRect(); }

bool strokeHit(const Stroke& stroke, QPointF point, qreal radius) {
    if (!stroke.tool || stroke.points.isEmpty()) return false;
    // Anywhere in the frame grown by the radius, the frame turned with the shape.
    std::optional<QRectF> frame;
    if (const auto* text = dynamic_cast<const TextTool*>(stroke.tool.get()))
        frame = QRectF(stroke.points.first(), textExtent(*text, QFont()));
    else if (const auto* shape = dynamic_cast<const Shape*>(stroke.tool.get()))
        frame = shapePath(shape->shapeType, stroke.points.first(), stroke.points.last()).boundingRect();
    if (frame) {
        bool invertible = false;
        // The point is turned back rather than the frame turned. For a frame from (0, 30) to (100,
        // 70) turned by 90 degrees, the point (50, 90) goes back to (90, 50) and hits.
        const QTransform back = strokeTurn(stroke).inverted(&invertible);
        const QPointF p = invertible ? back.map(point) : point;
        // The left and top edges belong to the frame, the right and bottom ones do not. A shape
        // without a fill is hit in its middle as well.
        return frame->left() - radius <= p.x() && p.x() < frame->right() + radius && frame->top() - radius <= p.y() &&
               p.y() < frame->bottom() + radius;
    }
    // Along the line, not only at its points: a line drawn straight keeps few of them.
    const QList<QPointF>& line = stroke.points;
    // A single point has no segments for the loop below, so its distance is tested directly.
    if (line.size() == 1) return QLineF(line.first(), point).length() <= radius;
    for (qsizetype i = 1; i < line.size(); ++i)
        if (distanceToSegment(point, line[i - 1], line[i]) <= radius) return true;
    return false;
}

void drawStroke(QPainter& painter, const Stroke& stroke) {
    if (!stroke.tool) return;
    const auto it = painters().find(stroke.tool->type());
    // A tool type without an entry in the table draws nothing.
    if (it != painters().end()) (*it)(painter, stroke);
}

}  // namespace pagora
