#pragma once

// A book's annotations and drawing state, loaded from an empty notes folder of its own, with a
// tool manager: what the drawing tools need, without a reader tab.

#include "support/await.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_marker/vm/marker_vm.h"

#include <QTemporaryDir>

namespace pagora::test {

struct DrawingFixture {
    QTemporaryDir dir;
    MarkerViewModel markers{std::make_unique<ArchiveRepository>(dir.path())};
    DrawingViewModel drawing;

    explicit DrawingFixture(const BookPtr& book) {
        await(markers.loadArchive(book));
        drawing.initToolManager(ToolContext{&markers, &drawing});
    }
    ToolManager& manager() { return *drawing.toolManager(); }
    QList<StrokePtr> strokes(int page) { return markers.archive()->strokes.value(page); }
    // A press, then a drag through `points` (overlay pixels) on a page shown at `scale`.
    void drag(int page, qreal scale, const QList<QPointF>& points) {
        manager().handlePointerDown({points.first()});
        manager().handlePanStart({points.first()}, page, scale);
        for (qsizetype i = 1; i < points.size(); ++i) manager().handlePanUpdate({points[i]});
        manager().handlePanEnd();
    }
};

}  // namespace pagora::test
