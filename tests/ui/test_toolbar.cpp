// The annotation toolbar through its real widgets, the lasso and the eraser.

#include "support/await.h"
#include "support/capture_stdout.h"
#include "support/drawing_fixture.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_canvas/vm/handlers/eraser_handler.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_canvas/vm/handlers/lasso_handler.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/widgets/topbar/top_bar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QSlider>
#include <QtTest>

#include <cmath>

using namespace pagora;

class TestToolbar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lassoGrabRules();
    void lassoResizesAndTurns();
    void lassoEditsAreUndoSteps();
    void lassoTurnsShapesWhole();
    void lassoTakesTextBoxesByTheirFrame();
    void lassoHandlesStayOnThePage();
    void lassoResizeOfAStraightLineStaysFinite();
    void eraserHitRules();
    void eraserDragRemovesEachStrokeAsAStep();
    void freshBookLook();
    void toolButtonsAndMenus();
    void markupAndHistoryButtons();
    void markerWidthReachesAFewLinesOfText();
};

namespace {

BookPtr book() {
    return std::make_shared<Book>(QStringLiteral("e0000000000000000000000000000001"), QStringLiteral("b"),
                                  QStringLiteral("/b.pdf"), QString());
}

StrokePtr pen(QList<QPointF> points, int page = 1) {
    StrokePaint paint;
    paint.style = PaintingStyle::stroke;
    paint.strokeWidth = 2;
    return std::make_shared<Stroke>(std::move(points), page, paint, std::make_shared<Pen>());
}

StrokePtr rectangle(QPointF a, QPointF b, int page = 1) {
    StrokePaint paint;
    paint.style = PaintingStyle::stroke;
    return std::make_shared<Stroke>(QList<QPointF>{a, b}, page, paint, std::make_shared<Shape>(ShapeType::rectangle));
}

struct Fixture : test::DrawingFixture {
    Fixture() : DrawingFixture(book()) {}
    QList<StrokePtr> strokes(int page = 1) { return DrawingFixture::strokes(page); }
    void drag(const QList<QPointF>& points) { DrawingFixture::drag(1, 1, points); }
    // A lasso around (90, 90)-(210, 160): catches what lies in (100, 100)-(200, 150).
    LassoHandler& lassoAround() {
        drawing.switchTool(ToolType::lasso);
        drawing.setDrawingMode(true);
        drag({{90, 90}, {210, 90}, {210, 160}, {90, 160}});
        return static_cast<LassoHandler&>(*manager().currentHandler());
    }
};

// The bar of a book, shown.
struct Bar : Fixture {
    ReaderViewModel reader{book()};
    TopBar bar{&reader, &markers, &drawing};
    Bar() {
        bar.resize(900, TopBar::barHeight);
        bar.show();
    }
};

bool same(QPointF a, QPointF b) { return (a - b).manhattanLength() < 1e-6; }

}  // namespace

void TestToolbar::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestToolbar::lassoGrabRules() {
    Fixture f;
    f.markers.addStroke(pen({{100, 100}, {200, 150}}), 1);
    f.markers.addStroke(pen({{300, 300}, {320, 320}}), 1);  // outside the lasso
    LassoHandler& lasso = f.lassoAround();
    QCOMPARE(lasso.selection().selectedStrokes.size(), 1);
    QCOMPARE(*lasso.selection().selectionRect, QRectF(100, 100, 100, 50));
    QCOMPARE(lasso.feedbackPage(), 1);

    const QRectF rect = *lasso.selection().selectionRect;
    // 15 units from the top-left corner: the corner handle, not the rectangle.
    QCOMPARE(LassoSelection::getControlPoint(rect, {100 - 15 / std::sqrt(2.0), 100 - 15 / std::sqrt(2.0)}),
             std::optional<ControlPoint>(ControlPoint::topLeft));
    QVERIFY(!lasso.selection().isPointOnSelectionRect({100 - 10, 100 - 10}));
    // The rotate handle, 30 above the top edge's middle; within 20 of it grabs it.
    QCOMPARE(LassoSelection::handlePosition(rect, ControlPoint::rotate), QPointF(150, 70));
    QCOMPARE(LassoSelection::getControlPoint(rect, {160, 65}), std::optional<ControlPoint>(ControlPoint::rotate));
    // Inside the rectangle grown by 20 (right and bottom edges excluded): a move.
    QVERIFY(lasso.selection().isPointOnSelectionRect({219, 125}));
    QVERIFY(!lasso.selection().isPointOnSelectionRect({220, 125}));

    // 25 units left of the left edge: a new lasso, the selection gone.
    f.manager().handlePanStart({{75, 125}}, 1, 1);
    QVERIFY(!lasso.selection().selectionRect);
    QVERIFY(lasso.currentStroke());
    f.manager().handlePanUpdate({{80, 130}});
    f.manager().handlePanEnd();
    // A lasso around nothing leaves no selection.
    QVERIFY(lasso.selection().selectedStrokes.isEmpty());
    QVERIFY(!lasso.selection().selectionRect);
    QCOMPARE(lasso.feedbackPage(), 0);
}

void TestToolbar::lassoResizesAndTurns() {
    Fixture f;
    const StrokePtr stroke = pen({{100, 100}, {150, 125}, {200, 150}});
    f.markers.addStroke(stroke, 1);
    LassoHandler& lasso = f.lassoAround();

    // The bottom-right corner by (+10, +10) on 100 x 50: 1.1 across and 1.2 down, from the top-left.
    f.drag({{200, 150}, {205, 155}, {210, 160}});
    QVERIFY(same(stroke->points[1], {100 + 50 * 1.1, 100 + 25 * 1.2}));
    QVERIFY(same(stroke->points[2], {210, 160}));
    QVERIFY(same(stroke->points[0], {100, 100}));
    QVERIFY(!lasso.activeControlPoint());

    // A quarter turn by the rotate handle, in small steps about the rectangle's centre.
    const QRectF before = *lasso.selection().selectionRect;
    const QPointF c = before.center();
    const QPointF handle = LassoSelection::handlePosition(before, ControlPoint::rotate);
    const qreal radius = c.y() - handle.y();
    QList<QPointF> path{handle, handle};  // the first movement only fixes the pivot
    for (int i = 1; i <= 30; ++i) {
        const qreal angle = -M_PI / 2 + (M_PI / 2) * i / 30;
        path << c + radius * QPointF(std::cos(angle), std::sin(angle));
    }
    const QList<QPointF> original = stroke->points;
    f.drag(path);
    for (int i = 0; i < original.size(); ++i) {
        const QPointF d = original[i] - c;
        QVERIFY(same(stroke->points[i], c + QPointF(-d.y(), d.x())));  // clockwise on screen
    }
    const QRectF& after = *lasso.selection().selectionRect;
    QVERIFY(qAbs(after.width() - before.height()) < 1e-6 && qAbs(after.height() - before.width()) < 1e-6);
    QVERIFY(same(after.center(), c));
}

void TestToolbar::lassoEditsAreUndoSteps() {
    Fixture f;
    const StrokePtr stroke = pen({{120, 120}, {180, 140}});
    f.markers.addStroke(stroke, 1);
    // A text box committed before the edits: undo must not reach it while edits are left.
    StrokePaint black;
    const auto box = std::make_shared<Stroke>(QList<QPointF>{{400, 400}}, 1, black, std::make_shared<TextTool>(QStringLiteral("注")));
    f.markers.addStroke(box, 1);
    f.markers.saveNow();
    ArchiveRepository::waitForSaves();
    QTRY_VERIFY(!f.markers.hasUnsavedChanges());
    LassoHandler& lasso = f.lassoAround();
    f.drag({{150, 130}, {155, 130}, {160, 130}});  // inside: a move by (+10, 0), in two steps
    QVERIFY(same(stroke->points[0], {130, 120}));
    QVERIFY(f.markers.hasUnsavedChanges());  // the notes file will have it
    // A turn by the handle, a quarter clockwise.
    const QRectF rect = *lasso.selection().selectionRect;
    const QPointF c = rect.center(), handle = lasso.selection().handleAt(ControlPoint::rotate);
    f.drag({handle, c + QPointF(c.y() - handle.y(), 0)});
    const QList<QPointF> turned = stroke->points;
    QVERIFY(!same(turned[0], {130, 120}));
    QCOMPARE(f.markers.history().undoStack.size(), 4);  // two additions, the move, the turn

    f.markers.undo();  // the turn
    QVERIFY(same(stroke->points[0], {130, 120}));
    f.markers.undo();  // the move
    QVERIFY(same(stroke->points[0], {120, 120}));
    QCOMPARE(f.strokes(), (QList<StrokePtr>{stroke, box}));
    f.markers.redo();
    f.markers.redo();
    QVERIFY(same(stroke->points[0], turned[0]) && same(stroke->points[1], turned[1]));
}

void TestToolbar::lassoTurnsShapesWhole() {
    Fixture f;
    StrokePaint outline;
    outline.style = PaintingStyle::stroke;
    outline.strokeWidth = 2;
    const auto shape = [&](ShapeType type, QPointF a, QPointF b) {
        auto stroke = std::make_shared<Stroke>(QList<QPointF>{a, b}, 1, outline, std::make_shared<Shape>(type));
        f.markers.addStroke(stroke, 1);
        return stroke;
    };
    const StrokePtr triangle = shape(ShapeType::triangle, {105, 105}, {145, 145});
    const StrokePtr star = shape(ShapeType::star, {150, 105}, {195, 145});
    // The area each covers, unturned: a turn must keep it.
    const auto area = [](const Stroke& s) {
        const QPolygonF p = strokeOutline(s);
        qreal twice = 0;
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QPointF a = p[i], b = p[(i + 1) % p.size()];
            twice += a.x() * b.y() - b.x() * a.y();
        }
        return qAbs(twice) / 2;
    };
    const qreal triangleArea = area(*triangle), starArea = area(*star);
    LassoHandler& lasso = f.lassoAround();
    QCOMPARE(lasso.selection().selectedStrokes.size(), 2);
    // The top handle dragged by 45 degrees about the selection's middle, in steps.
    const QPointF c = lasso.selection().selectionRect->center();
    const QPointF handle = lasso.selection().handleAt(ControlPoint::rotate);
    const qreal radius = c.y() - handle.y();
    QList<QPointF> path{handle};
    for (int i = 1; i <= 10; ++i) {
        const qreal angle = -M_PI / 2 + (M_PI / 4) * i / 10;
        path << c + radius * QPointF(std::cos(angle), std::sin(angle));
    }
    f.drag(path);
    for (const StrokePtr& s : {triangle, star}) {
        QCOMPARE(static_cast<const Shape&>(*s->tool).rotation, 45.0);
        QVERIFY(qAbs(area(*s) - (s == triangle ? triangleArea : starArea)) < 1e-6 * area(*s));
    }
    // Saved and read back, it is the same turned shape; a file without the key reads as before.
    const StrokePtr back = Stroke::fromJson(nlohmann::ordered_json::parse(star->toJson().dump()));
    QCOMPARE(static_cast<const Shape&>(*back->tool).rotation, 45.0);
    QCOMPARE(strokeOutline(*back), strokeOutline(*star));
    QVERIFY(!Stroke::fromJson(nlohmann::ordered_json::parse(triangle->toJson().dump()))->toJson()["tool"].is_null());
}

void TestToolbar::lassoTakesTextBoxesByTheirFrame() {
    Fixture f;
    StrokePaint black;
    const auto box = std::make_shared<Stroke>(QList<QPointF>{{60, 120}}, 1, black,
                                              std::make_shared<TextTool>(QStringLiteral("批注测试"), 20.0));
    f.markers.addStroke(box, 1);
    // The lasso passes round the text but not round its top-left corner.
    LassoHandler& lasso = f.lassoAround();
    QCOMPARE(lasso.selection().selectedStrokes, QList<StrokePtr>{box});
    QCOMPARE(*lasso.selection().selectionRect, strokeBounds(*box));
    QVERIFY(lasso.selection().selectionRect->width() > 40);
}

void TestToolbar::lassoHandlesStayOnThePage() {
    Fixture f;
    // A wide selection near the page's top: turned a quarter it stands out above the page.
    f.markers.addStroke(pen({{100, 40}, {500, 60}}), 1);
    f.drawing.switchTool(ToolType::lasso);
    f.drawing.setDrawingMode(true);
    f.manager().currentHandler()->pageSize = QSizeF(612, 792);
    f.drag({{90, 30}, {510, 30}, {510, 70}, {90, 70}});
    auto& lasso = static_cast<LassoHandler&>(*f.manager().currentHandler());
    const QRectF page(0, 0, 612, 792);
    const auto reachable = [&] {
        for (const ControlPoint h : {ControlPoint::topLeft, ControlPoint::topRight, ControlPoint::bottomLeft,
                                     ControlPoint::bottomRight, ControlPoint::rotate}) {
            if (!page.contains(lasso.selection().handleAt(h))) return false;
            if (lasso.selection().controlPointAt(lasso.selection().handleAt(h)) != h) return false;
        }
        return true;
    };
    QVERIFY(reachable());  // the rotate handle would be 30 above a top at 40: it goes below instead
    const QPointF c = lasso.selection().selectionRect->center();
    const QPointF handle = lasso.selection().handleAt(ControlPoint::rotate);
    f.drag({handle, c + (c - handle).transposed()});
    QVERIFY(lasso.selection().selectionRect->top() < 0);  // the strokes now reach above the page
    QVERIFY(reachable());
    // Nothing of it is painted beyond the page: the gap between pages keeps no pieces of it.
    QImage view(712, 892, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::white);
    QPainter painter(&view);
    painter.translate(50, 50);
    lasso.draw(painter, page.size());
    painter.end();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < view.width(); ++x) QCOMPARE(view.pixel(x, y), qRgb(255, 255, 255));
}

void TestToolbar::lassoResizeOfAStraightLineStaysFinite() {
    Fixture f;
    const StrokePtr line = pen({{110, 120}, {150, 120}, {190, 120}});
    f.markers.addStroke(line, 1);
    LassoHandler& lasso = f.lassoAround();
    QCOMPARE(lasso.selection().selectionRect->height(), 0.0);
    // Its right end is both right corners; the first in order, top-right, is grabbed and dragged
    // by (+10, +10): stretched across, and along the other axis only moved with the edge.
    f.drag({{190, 120}, {200, 130}});
    for (const QPointF& p : line->points) QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    QVERIFY(same(line->points[0], {110, 130}));
    QVERIFY(same(line->points[1], {155, 130}));
    QVERIFY(same(line->points[2], {200, 130}));
}

void TestToolbar::eraserHitRules() {
    Fixture f;
    f.drawing.switchTool(ToolType::eraser);
    QCOMPARE(f.drawing.eraserSize(), 10.0);
    const StrokePtr near = pen({{0, 110}, {200, 110}});  // 10 from (100, 100), between its two points
    const StrokePtr far = pen({{0, 110.5}, {200, 110.5}});  // 10.5 from it, along all its length
    const StrokePtr box = rectangle({100, 200}, {200, 250});
    for (const StrokePtr& s : {near, far, box}) f.markers.addStroke(s, 1);
    f.drag({{100, 100}});
    QCOMPARE(f.strokes(), (QList<StrokePtr>{far, box}));
    // The rectangle grown by 10: x 205 is inside, 210 (its right edge) is not.
    f.drag({{210, 220}});
    QCOMPARE(f.strokes().size(), 2);
    f.drag({{205, 220}});
    QCOMPARE(f.strokes(), QList<StrokePtr>{far});
    // A click without a drag erases nothing; hovering only moves the ring.
    f.manager().handlePointerDown({{100, 110}});
    f.manager().handlePointerHover({{100, 110}});
    QCOMPARE(f.strokes().size(), 1);
    const auto& eraser = static_cast<const EraserHandler&>(*f.manager().currentHandler());
    QCOMPARE(*eraser.cursorPosition(), QPointF(100, 110));
}

void TestToolbar::eraserDragRemovesEachStrokeAsAStep() {
    Fixture f;
    MarkerPtr markup = Marker::fromSelection(StrokePaint(), std::make_shared<HighlightMarkerTool>(),
                                             {1, {{0, 4}}, QRectF(40, 40, 40, 20)});
    f.markers.addMarker(markup);
    const StrokePtr a = pen({{50, 50}, {60, 60}});
    const StrokePtr b = pen({{52, 50}, {90, 90}});
    const StrokePtr c = pen({{48, 52}, {10, 10}});
    for (const StrokePtr& s : {a, b, c}) f.markers.addStroke(s, 1);
    f.drawing.switchTool(ToolType::eraser);
    test::CaptureStdout console;
    f.drag({{50, 50}, {51, 51}});
    QVERIFY(!f.markers.archive()->strokes.find(1));  // the page's last stroke gone with its entry
    QCOMPARE(f.markers.archive()->markers.value(1), QList<MarkerPtr>{markup});  // markups stay
    QCOMPARE(f.markers.history().undoStack.size(), 1 + 3 + 3);
    // Removed topmost first; undone in reverse, each back on top.
    f.markers.undo();
    QCOMPARE(f.strokes(), QList<StrokePtr>{a});
    f.markers.undo();
    QCOMPARE(f.strokes(), (QList<StrokePtr>{a, b}));
    f.markers.undo();
    QCOMPARE(f.strokes(), (QList<StrokePtr>{a, b, c}));

    // The ring is the very circle that erases (radius r = 10): its edge just inside, nothing
    // beyond it; the console lines.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    f.manager().currentHandler()->draw(painter, QSizeF(200, 200));
    painter.end();
    const QRgb ring = image.pixel(51 + 9, 51);
    QVERIFY(qRed(ring) > 240 && qGreen(ring) < 230);
    QVERIFY(qGreen(image.pixel(51 + 5, 51)) < 255);  // the disc fills the circle
    for (const int beyond : {11, 12, 20}) QCOMPARE(image.pixel(51 + beyond, 51), qRgb(255, 255, 255));
    const QString printed = QString::fromUtf8(console.text());
    for (const char* line : {"橡皮擦绘制信息:", "当前位置: (51.0, 51.0)", "橡皮擦大小: 10", "缩放比例: 1"})
        QVERIFY2(printed.contains(QString::fromUtf8(line)), line);
}

void TestToolbar::freshBookLook() {
    Bar f;
    TopBar& bar = f.bar;
    ReaderViewModel& reader = f.reader;
    QCOMPARE(bar.height(), 43);
    // No tool and no hand: a drag on text selects it.
    QVERIFY(bar.button(QStringLiteral("hand"))->iconColor() != QColor::fromRgba(0xFF2196F3));
    for (const char* tool : {"pen", "marker", "shape", "text"})
        QCOMPARE(bar.button(QString::fromLatin1(tool))->iconColor(), QColor::fromRgba(0xFF9E9E9E));
    QCOMPARE(bar.button(QStringLiteral("undo"))->iconColor(), QColor::fromRgba(0xFF8E8E93));
    QCOMPARE(bar.button(QStringLiteral("redo"))->iconColor(), QColor::fromRgba(0xFF8E8E93));

    // The reading modes drive the reader.
    QTest::mouseClick(bar.button(QStringLiteral("doublePage")), Qt::LeftButton);
    QVERIFY(reader.isDoublePageMode());
    QCOMPARE(bar.button(QStringLiteral("doublePage"))->iconColor(), QColor::fromRgba(0xFF2196F3));
    QTest::mouseClick(bar.button(QStringLiteral("splitView")), Qt::LeftButton);
    QVERIFY(reader.isSplitViewMode());
}

void TestToolbar::toolButtonsAndMenus() {
    Bar f;
    TopBar& bar = f.bar;
    BarButton* penButton = bar.button(QStringLiteral("pen"));
    // First press: the pen, in the pen's colour, drawing on.
    QTest::mouseClick(penButton, Qt::LeftButton);
    QVERIFY(f.drawing.isDrawingMode());
    QCOMPARE(f.drawing.currentTool(), ToolType::pen);
    QCOMPARE(penButton->iconColor(), QColor::fromRgba(f.drawing.penColor()));
    QVERIFY(!bar.openMenu());
    // Second press: its menu, under it.
    QTest::mouseClick(penButton, Qt::LeftButton);
    QTRY_VERIFY(bar.openMenu() && bar.openMenu()->isVisible());
    QCOMPARE(bar.openMenu()->y(), penButton->mapToGlobal(QPoint(0, penButton->height())).y());
    auto* penWidth = bar.openMenu()->findChild<StepSlider*>();
    QCOMPARE(penWidth->label()->text(), QStringLiteral("笔画粗细: 2.0"));
    // A click on the track goes there at once, not one step towards it.
    QSlider* track = penWidth->slider();
    QTest::mouseClick(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() - 3, track->height() / 2));
    QCOMPARE(f.drawing.penWidth(), 5.0);
    penWidth->slideTo(3.3);  // snaps to the step
    QCOMPARE(f.drawing.penWidth(), 3.5);
    QCOMPARE(penWidth->label()->text(), QStringLiteral("笔画粗细: 3.5"));
    auto* picker = bar.openMenu()->findChild<ColorPicker*>();
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->circleRect(2).center());
    QCOMPARE(f.drawing.penColor(), quint32(0xFFF44336));
    QCOMPARE(penButton->iconColor(), QColor::fromRgba(0xFFF44336));
    QTest::keyClick(bar.openMenu(), Qt::Key_Escape);
    QTRY_VERIFY(!bar.openMenu());

    // The marker pen's and the shape's menus show their percentages.
    QTest::mouseClick(bar.button(QStringLiteral("marker")), Qt::LeftButton);
    QTest::mouseClick(bar.button(QStringLiteral("marker")), Qt::LeftButton);
    QTRY_VERIFY(bar.openMenu());
    QStringList texts;
    for (QLabel* label : bar.openMenu()->findChildren<QLabel*>()) texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral("透明度: 50%")), qPrintable(texts.join(QLatin1Char('|'))));
    bar.openMenu()->close();
    QTest::mouseClick(bar.button(QStringLiteral("shape")), Qt::LeftButton);
    QTest::mouseClick(bar.button(QStringLiteral("shape")), Qt::LeftButton);
    QTRY_VERIFY(bar.openMenu());
    texts.clear();
    for (QLabel* label : bar.openMenu()->findChildren<QLabel*>()) texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("填充透明度: 30%")));
    QVERIFY(texts.contains(QStringLiteral("边框颜色:")) && texts.contains(QStringLiteral("填充颜色:")));
    QTest::mouseClick(bar.openMenu()->findChild<QToolButton*>(QStringLiteral("shape_star")), Qt::LeftButton);
    QCOMPARE(f.drawing.shapeType(), ShapeType::star);
    bar.openMenu()->close();

    // The text box tool has its button; pressed again, the size and colour of new boxes.
    QTest::mouseClick(bar.button(QStringLiteral("text")), Qt::LeftButton);
    QCOMPARE(f.drawing.currentTool(), ToolType::text);
    QCOMPARE(bar.button(QStringLiteral("text"))->toolTip(), QStringLiteral("文本"));
    QTest::mouseClick(bar.button(QStringLiteral("text")), Qt::LeftButton);
    QTRY_VERIFY(bar.openMenu() && bar.openMenu()->isVisible());
    auto* textSize = bar.openMenu()->findChild<StepSlider*>();
    QCOMPARE(textSize->label()->text(), QStringLiteral("字号: 14"));
    textSize->slideTo(24);
    QCOMPARE(f.drawing.textSize(), 24.0);
    auto* textColour = bar.openMenu()->findChild<ColorPicker*>();
    QTest::mouseClick(textColour, Qt::LeftButton, Qt::NoModifier, textColour->circleRect(2).center());
    QCOMPARE(f.drawing.textColor(), quint32(0xFFF44336));
    QCOMPARE(bar.button(QStringLiteral("text"))->iconColor(), QColor::fromRgba(0xFFF44336));
    bar.openMenu()->close();

    // The lasso turns drawing on; the hand ends it, and pressed again only turns itself.
    QTest::mouseClick(bar.button(QStringLiteral("lasso")), Qt::LeftButton);
    QVERIFY(f.drawing.isDrawingMode());
    QCOMPARE(bar.button(QStringLiteral("lasso"))->iconColor(), QColor::fromRgba(0xFF2196F3));
    // After a tool, the hand is taken up, and shown so; pressed again, it is put down.
    QTest::mouseClick(bar.button(QStringLiteral("hand")), Qt::LeftButton);
    QVERIFY(!f.drawing.isDrawingMode());
    QVERIFY(f.drawing.isHandMode());
    QCOMPARE(f.drawing.currentTool(), ToolType::pen);
    QCOMPARE(bar.button(QStringLiteral("lasso"))->iconColor(), QColor::fromRgba(0xFF9E9E9E));
    QCOMPARE(bar.button(QStringLiteral("hand"))->iconColor(), QColor::fromRgba(0xFF2196F3));
    QTest::mouseClick(bar.button(QStringLiteral("hand")), Qt::LeftButton);
    QVERIFY(!f.drawing.isHandMode());
    QVERIFY(bar.button(QStringLiteral("hand"))->iconColor() != QColor::fromRgba(0xFF2196F3));
    QVERIFY(!f.drawing.isDrawingMode());
    // A drawing tool puts the hand down.
    QTest::mouseClick(bar.button(QStringLiteral("hand")), Qt::LeftButton);
    QTest::mouseClick(bar.button(QStringLiteral("marker")), Qt::LeftButton);
    QVERIFY(!f.drawing.isHandMode());
    QVERIFY(bar.button(QStringLiteral("hand"))->iconColor() != QColor::fromRgba(0xFF2196F3));

    // The eraser is highlighted while it is the tool, drawing mode or not; pressed again, its size.
    QTest::mouseClick(bar.button(QStringLiteral("eraser")), Qt::LeftButton);
    f.drawing.setDrawingMode(false);
    QCOMPARE(bar.button(QStringLiteral("eraser"))->iconColor(), QColor::fromRgba(0xFF2196F3));
    QTest::mouseClick(bar.button(QStringLiteral("eraser")), Qt::LeftButton);
    QTRY_VERIFY(bar.openMenu());
    QCOMPARE(bar.openMenu()->findChild<StepSlider*>()->label()->text(), QStringLiteral("橡皮大小: 10.0"));
    bar.openMenu()->findChild<StepSlider*>()->slideTo(16);
    QCOMPARE(f.drawing.eraserSize(), 16.0);
    QCOMPARE(bar.openMenu()->findChild<StepSlider*>()->label()->text(), QStringLiteral("橡皮大小: 16.0"));
    // Whole strokes by default; the other choice erases only the part of a line under it.
    QCOMPARE(f.drawing.eraserMode(), EraserMode::wholeStroke);
    QTest::mouseClick(bar.openMenu()->findChild<QToolButton*>(QStringLiteral("erasePart")), Qt::LeftButton);
    QCOMPARE(f.drawing.eraserMode(), EraserMode::partial);
    bar.openMenu()->close();
}

void TestToolbar::markupAndHistoryButtons() {
    Bar f;
    TopBar& bar = f.bar;
    BarButton* underline = bar.button(QStringLiteral("underline"));
    QCOMPARE(underline->iconColor(), QColor::fromRgba(0xFF2196F3));
    QTest::mouseClick(underline, Qt::LeftButton);
    QTRY_VERIFY(bar.openMenu());
    QCOMPARE(bar.openMenu()->y(), underline->mapToGlobal(QPoint(0, 60)).y());
    // Width, the four styles with their tooltips, and the colours.
    QCOMPARE(bar.openMenu()->findChild<StepSlider*>()->label()->text(), QStringLiteral("线条粗细: 0.8"));
    for (const char* tip : {"Solid", "Dashed", "Dotted", "Wavy"})
        QVERIFY(bar.openMenu()->findChild<QToolButton*>(QStringLiteral("underlineStyle") + QLatin1String(tip)));
    QTest::mouseClick(bar.openMenu()->findChild<QToolButton*>(QStringLiteral("underlineStyleWavy")), Qt::LeftButton);
    QCOMPARE(f.markers.underlineSettings().style, UnderlineStyle::wavy);
    QTRY_VERIFY(bar.openMenu()->findChild<QToolButton*>(QStringLiteral("underlineStyleWavy")));  // redrawn
    auto* picker = bar.openMenu()->findChild<ColorPicker*>();
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->circleRect(4).center());
    QCOMPARE(underline->iconColor(), QColor::fromRgba(0xFF4CAF50));  // at once
    bar.openMenu()->close();

    // Undo and redo follow the history.
    f.markers.addStroke(pen({{1, 1}, {2, 2}}), 1);
    QCOMPARE(bar.button(QStringLiteral("undo"))->iconColor(), QColor::fromRgba(0xFF007AFF));
    QTest::mouseClick(bar.button(QStringLiteral("undo")), Qt::LeftButton);
    QVERIFY(f.strokes().isEmpty());
    QCOMPARE(bar.button(QStringLiteral("undo"))->iconColor(), QColor::fromRgba(0xFF8E8E93));
    QCOMPARE(bar.button(QStringLiteral("redo"))->iconColor(), QColor::fromRgba(0xFF007AFF));
}

void TestToolbar::markerWidthReachesAFewLinesOfText() {
    Bar f;
    TopBar& bar = f.bar;
    QTest::mouseClick(bar.button(QStringLiteral("marker")), Qt::LeftButton);
    QTest::mouseClick(bar.button(QStringLiteral("marker")), Qt::LeftButton);
    QTRY_VERIFY(bar.openMenu());
    StepSlider* width = nullptr;
    for (StepSlider* slider : bar.openMenu()->findChildren<StepSlider*>())
        if (slider->label()->text().startsWith(QStringLiteral("马克笔粗细"))) width = slider;
    QVERIFY(width);
    QCOMPARE(width->label()->text(), QStringLiteral("马克笔粗细: 4.0"));
    width->slideTo(36);  // three lines of 12 pt text
    QCOMPARE(f.drawing.markerWidth(), 36.0);
    QCOMPARE(width->label()->text(), QStringLiteral("马克笔粗细: 36.0"));
    width->slideTo(1.5);  // the half-point steps of narrower markers are still there
    QCOMPARE(f.drawing.markerWidth(), 1.5);
}

QTEST_MAIN(TestToolbar)
#include "test_toolbar.moc"
