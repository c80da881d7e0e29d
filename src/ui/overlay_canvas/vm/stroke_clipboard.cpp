/*
 * Carries strokes over the system clipboard as JSON under a private format. Copying writes them,
 * reading rebuilds them, and placedCopies() then makes shifted clones for a page, leaving the
 * strokes it was given untouched.
 */
#include "ui/overlay_canvas/vm/stroke_clipboard.h"

#include "platform/json/json_depth.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

namespace pagora {

namespace {
const QString strokesType = QStringLiteral("application/x-pagora-strokes");
}

void copyStrokes(const QList<StrokePtr>& strokes) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const StrokePtr& stroke : strokes)
        if (stroke) list.push_back(stroke->toJson());
    auto* data = new QMimeData();
    data->setData(strokesType, QByteArray::fromStdString(list.dump()));
    // Programs that do not know the private format get a plain text count of the strokes instead.
    data->setText(QCoreApplication::translate("pagora::StrokeClipboard", "%n 个笔画", nullptr, int(list.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QList<StrokePtr> strokesOnClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(strokesType)) return {};
    QList<StrokePtr> strokes;
    // One record that throws discards the whole list, including strokes already read, so a paste
    // is never partial.
    try {
        const QByteArray text = data->data(strokesType);
        const auto list = parseJsonWithin(text.cbegin(), text.cend());
        if (!list.is_array()) return {};
        for (const auto& record : list) strokes << Stroke::fromJson(record);
    } catch (const std::exception&) {
        return {};  // another program's data under our name: nothing to paste
    }
    return strokes;
}

QList<StrokePtr> placedCopies(const QList<StrokePtr>& strokes, int page, QPointF centre) {
    QRectF covered;
    for (const StrokePtr& stroke : strokes) covered |= strokeBounds(*stroke);
    // One shift for all keeps their arrangement: a joint box centred on (20, 15) and a target of
    // (100, 100) move every point by (80, 85).
    const QPointF shift = centre - covered.center();
    QList<StrokePtr> copies;
    for (const StrokePtr& stroke : strokes) {
        StrokePtr copy = stroke->clone();
        copy->pageNumber = page;
        for (QPointF& p : copy->points) p += shift;
        copies << copy;
    }
    return copies;
}

}  // namespace pagora
