#pragma once

#include "ui/overlay_canvas/vm/handlers/stroke_handler.h"

namespace pagora {

// The pen: a freehand line of every position the pointer reports.
class PenHandler : public StrokeHandler {
public:
    using StrokeHandler::StrokeHandler;

    QString className() const override { return QStringLiteral("PenHandler"); }
    ToolType toolType() const override { return ToolType::pen; }
    void onActivate() override;
    void onDeactivate() override;
    void onPanStart(const DragDetails& details, int pageNumber, qreal scale) override;
    void onPanUpdate(const DragDetails& details) override;
    void onPanEnd() override;
    void dispose() override;

private:
    QString strokePage() const;
};

// Points as log lines show them: "[(12.0, 34.5), ...]".
QString printedPoints(const QList<QPointF>& points);

}  // namespace pagora
