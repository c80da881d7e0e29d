// Drawing on the pages: the tool framework, the pen, marker pen, shape and text tools, their
// paint, and the overlay in a real reader tab.

#include "domain/models/sort/sort_option.h"
#include "platform/pdf/annotated_copy.h"
#include "platform/pdf/pdf_types.h"
#include "platform/preferences/app_settings.h"
#include "support/await.h"
#include "support/capture_stdout.h"
#include "support/drawing_fixture.h"
#include "theme/app_theme.h"
#include "translation/utils/language_tables.h"
#include "translation/utils/languages.h"
#include "translation/utils/service_map.h"
#include "ui/common/look.h"
#include "ui/export/annotated_export.h"
#include "ui/overlay_canvas/painters/canvas_painter.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_canvas/vm/handlers/lasso_handler.h"
#include "ui/overlay_canvas/vm/handlers/text_handler.h"
#include "ui/overlay_canvas/vm/stroke_clipboard.h"
#include "ui/overlay_canvas/vm/tool_factory.h"
#include "ui/overlay_canvas/widgets/drawing_overlay.h"
#include "ui/overlay_canvas/widgets/text_input_overlay.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/overlay_marker/widgets/selection_controls.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/widgets/reader_screen.h"

#include <QFontInfo>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace pagora;

// Qt Test runs the slots in the order declared, and one with a _data twin once for each row. Cases
// on Fixture hand pointer positions, page and scale straight to the tool manager. Cases on
// SampleTab send mouse and key events to a shown reader tab and wait for what is answered later.
// The remaining ones paint into images, or compare exported marks and texts, without either.
class TestDrawing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void penDragMakesAStrokeInPageSpace();
    void switchingTools();
    void aNewHandlerOfATypeDisposesTheOlderOne();
    void markerPenAndShapePaints();
    void textBoxes();
    void textBoxesAreEditedWhereTheyAre();
    void strokesLookTheSameWhenReadBack();
    void turnedShapesAreExportedTurned();
    void shapesOnAPage();
    void canvasLayerFollowsTheStrokes();
    void overlayInAReaderTab();
    void strokeMenuAndSelectionKeys();
    void penLinesAreSimplified();
    void markerPenKeepsTheTextDark();
    void eraserCanTakePartOfALine();
    // One drag, one undo step; paste with any tool; a markup from the card ends the selection.
    void onePartialEraseDragIsOneUndoStep();
    void copiedStrokesPasteWithAnyTool_data();
    void copiedStrokesPasteWithAnyTool();
    void aMarkupFromTheCardEndsTheSelection_data();
    void aMarkupFromTheCardEndsTheSelection();
    void startColoursFollowTheChosenAnnotationColour_data();
    void startColoursFollowTheChosenAnnotationColour();
    void overlaysFollowTheLanguageAndTheTheme();
    void namesAndMessagesInEnglish();
    // Stroke widths in page points
    void toolWidthsArePagePointsAtAnyZoom_data();
    void toolWidthsArePagePointsAtAnyZoom();
    void strokeMenuMarksTheCurrentWidth_data();
    void strokeMenuMarksTheCurrentWidth();
};

namespace {

BookPtr book(const QString& path = QStringLiteral("/b.pdf")) {
    // Each call makes a new Book, but with the same id and name; only the path tells two of them
    // apart.
    return std::make_shared<Book>(QStringLiteral("d0000000000000000000000000000001"), QStringLiteral("b"), path, QString());
}

// Gives the shared fixture a default book so that a case can write just "Fixture f". drag(page,
// scale, points) takes screen positions, and strokes(page) returns what ended up on that page.
struct Fixture : test::DrawingFixture {
    Fixture() : DrawingFixture(book()) {}
};

QImage blank(QSize size = QSize(200, 200)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Filling it makes untouched pixels white, which the
    // comparisons of whole images and the checks for "nothing drawn here" rely on.
    image.fill(Qt::white);
    return image;
}

// A reader tab of the sample book, shown with its document and its (fresh) notes ready.
BookPtr freshSample() {
    const BookPtr sample = book(QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf"));
    // Must happen before the ReaderScreen is built, or the tab could load the old strokes.
    // SampleTab therefore calls freshSample in the initialiser of its screen. Removing a file that
    // is not there merely returns false.
    QFile::remove(ArchiveRepository().notesPath(*sample));  // a run before left its notes
    return sample;
}

// Once the constructor has passed its waits, the document is open and archive() is not null, so
// the cases can read strokes and page geometry directly.
struct SampleTab {
    ReaderScreen screen{freshSample()};
    CustomPdfViewer* viewer = nullptr;
    SampleTab() {
        screen.resize(1000, 700);
        screen.show();
        viewer = screen.inner()->viewer();
        // The document and the notes become ready separately, so each has its own wait: up to 20
        // seconds for the document, the macro's usual 5 for the notes.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
        QTRY_VERIFY(screen.markers().archive());
    }
};

// Draws without any page offset or zoom, so pixel (x, y) shows page point (x, y). Edges are
// antialiased, which is why single pixels are compared through near() and not exactly.
QImage render(const QList<StrokePtr>& strokes, QSize size = QSize(200, 200)) {
    QImage image = blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    CanvasPainter::drawStrokes(painter, strokes);
    return image;
}

// Makes a shape from its two dragged ends, by default with a blue outline 3 wide and an opaque
// green fill, so a pixel's colour tells outline from fill. Passing std::nullopt leaves the fill
// out. The fill is handed to lines too, which lets a case check that they ignore it.
StrokePtr shape(ShapeType type, QPointF a, QPointF b, std::optional<quint32> fill = 0xFF00FF00) {
    StrokePaint outline;
    outline.color = 0xFF0000FF;
    outline.style = PaintingStyle::stroke;
    outline.strokeWidth = 3;
    std::optional<StrokePaint> fillPaint;
    if (fill) {
        fillPaint = StrokePaint();
        fillPaint->color = *fill;
    }
    return std::make_shared<Stroke>(QList<QPointF>{a, b}, 1, outline, std::make_shared<Shape>(type, fillPaint));
}

// Allows each channel to be off by up to 39 and ignores alpha. That absorbs antialiasing but still
// separates the colours used: white and the pen's 0xFF2196F3 are 222 apart in red.
bool near(QRgb pixel, QRgb colour) {
    return qAbs(qRed(pixel) - qRed(colour)) < 40 && qAbs(qGreen(pixel) - qGreen(colour)) < 40 &&
           qAbs(qBlue(pixel) - qBlue(colour)) < 40;
}

}  // namespace

// Sends the standard data and settings folders to test locations, so nothing written here touches
// the user's own. It runs before every other slot.
void TestDrawing::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestDrawing::penDragMakesAStrokeInPageSpace() {
    Fixture f;
    // Choosing the pen turns drawing on by itself; no call to setDrawingMode is needed.
    f.drawing.switchTool(ToolType::pen);
    QVERIFY(f.drawing.isDrawingMode());
    // Three movements after the start: four points, each divided by the page's scale.
    f.drag(3, 1.5, {{30, 60}, {45, 60}, {60, 75}, {90, 90}});
    QCOMPARE(f.strokes(3).size(), 1);
    const Stroke& stroke = *f.strokes(3).first();
    // At scale 1.5, (30, 60) becomes (20, 40) and (90, 90) becomes (60, 60). The path bends at
    // both inner points, so simplifying the line must keep all four.
    QCOMPARE(stroke.points, (QList<QPointF>{{20, 40}, {30, 40}, {40, 50}, {60, 60}}));
    QCOMPARE(stroke.pageNumber, 3);
    QCOMPARE(stroke.paint.color, quint32(0xFF2196F3));
    QCOMPARE(stroke.paint.style, PaintingStyle::stroke);
    QCOMPARE(stroke.paint.strokeWidth, 2.0);  // in page points, whatever the scale
    QCOMPARE(stroke.paint.cap, StrokeCap::round);
    QCOMPARE(stroke.tool->type(), ToolType::pen);
    QVERIFY(f.markers.canUndo());

    // A press without movement draws nothing.
    f.manager().handlePointerDown({{5, 5}});
    QCOMPARE(f.strokes(3).size(), 1);
    QVERIFY(f.strokes(1).isEmpty());
}

void TestDrawing::switchingTools() {
    Fixture f;
    // A handler exists from the start, before any tool is chosen, even though drawing is still
    // off.
    QCOMPARE(f.manager().currentHandler()->className(), QStringLiteral("PenHandler"));
    QVERIFY(!f.drawing.isDrawingMode());
    QVERIFY(!f.drawing.isHandMode());
    f.drawing.setHandMode(true);

    f.drawing.switchTool(ToolType::lasso);
    QVERIFY(!f.drawing.isHandMode());  // a tool puts the hand down  // the lasso button turns drawing on itself, right after
    // Unlike the pen, the lasso does not switch drawing on; the caller has to.
    QVERIFY(!f.drawing.isDrawingMode());
    f.drawing.setDrawingMode(true);
    QVERIFY(f.drawing.isDrawingMode());

    f.drawing.switchTool(ToolType::eraser);
    // Without an argument this puts the view model back to the pen with drawing off. The tool
    // manager keeps its EraserHandler, so tool and handler differ until the next switchTool.
    f.drawing.setEraserMode();
    QCOMPARE(f.drawing.currentTool(), ToolType::pen);
    QVERIFY(!f.drawing.isDrawingMode());
    QCOMPARE(f.manager().currentHandler()->className(), QStringLiteral("EraserHandler"));  // not told
    f.drawing.switchTool(ToolType::marker);
    QCOMPARE(f.manager().currentHandler()->className(), QStringLiteral("MarkerHandler"));

    // Picking a shape also picks the shape tool, and the icon shown for that tool becomes the
    // chosen shape's.
    f.drawing.setShapeType(ShapeType::star);
    QCOMPARE(f.drawing.currentTool(), ToolType::shape);
    QCOMPARE(f.drawing.getIcon(ToolType::shape), shapeIcon(ShapeType::star));
    QCOMPARE(f.drawing.getIcon(ToolType::eraser), f.drawing.getIcon(ToolType::pen));

    // Hand and drawing exclude each other in both directions: choosing a tool ended the hand
    // above, and taking the hand ends drawing here.
    f.drawing.setHandMode(true);
    QVERIFY(!f.drawing.isDrawingMode());
    QSignalSpy changed(&f.drawing, &DrawingViewModel::changed);
    f.drawing.setPenWidth(f.drawing.penWidth());  // the same value: nobody is told
    f.drawing.setPenWidth(5);
    // Two calls, one signal: only the change from the present width to 5 is reported.
    QCOMPARE(changed.count(), 1);
}

void TestDrawing::aNewHandlerOfATypeDisposesTheOlderOne() {
    Fixture f;
    f.drawing.switchTool(ToolType::pen);
    // A shared pointer is kept, so the old handler can still be looked at after the factory has
    // disposed of it.
    const ToolHandlerPtr older = f.manager().currentHandler();
    f.manager().handlePanStart({{10, 10}}, 1, 1);
    f.manager().handlePanUpdate({{20, 20}});
    QVERIFY(older->currentStroke());

    // Another book's overlay makes a pen handler: this one's stroke is dropped.
    const ToolHandlerPtr newer = ToolFactory::createHandler(ToolType::pen, ToolContext{&f.markers, &f.drawing});
    QVERIFY(newer != older);
    QVERIFY(!older->currentStroke());
    QCOMPARE(ToolFactory::cached(ToolType::pen), newer);
    // The manager still holds the older handler. Ending its drag must not store a stroke, because
    // disposing dropped the one in progress.
    f.manager().handlePanEnd();  // nothing left to commit
    QVERIFY(f.strokes(1).isEmpty());

    // The factory makes no handler for images and reports that by throwing. QFAIL is reached only
    // if nothing was thrown.
    try {
        ToolFactory::createHandler(ToolType::image, ToolContext{&f.markers, &f.drawing});
        QFAIL("an image handler was made");
    } catch (const std::invalid_argument& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("未知工具类型: ToolType.image"));
    }
}

void TestDrawing::markerPenAndShapePaints() {
    Fixture f;
    f.drawing.switchTool(ToolType::marker);
    f.drawing.setMarkerColor(0xFFFFEB3B);
    f.drawing.setMarkerOpacity(0.5);
    f.drag(1, 2, {{0, 0}, {10, 0}});
    const StrokePtr marker = f.strokes(1).first();
    // 0.5 × 255 is 127.5, rounded to 128, which is 0x80. The opacity replaces the alpha of the
    // chosen colour; red, green and blue stay.
    QCOMPARE(marker->paint.color, quint32(0x80FFEB3B));  // 0.5 of 255, rounded
    QCOMPARE(marker->paint.strokeWidth, 4.0);              // page points, not divided by the scale
    QCOMPARE(marker->tool->type(), ToolType::marker);
    // A stroke carries its own copy of the paint, so changing the tool's settings affects only
    // strokes drawn afterwards.
    f.drawing.setMarkerColor(0xFFFF0000);  // later settings leave it alone
    QCOMPARE(marker->paint.color, quint32(0x80FFEB3B));

    f.drawing.switchTool(ToolType::shape);
    for (const ShapeType type : {ShapeType::line, ShapeType::arrow, ShapeType::triangle}) {
        f.drawing.setShapeType(type);
        f.drawing.switchTool(ToolType::shape);
        f.drag(2, 1, {{10, 10}, {40, 20}, {80, 60}});
        const StrokePtr made = f.strokes(2).last();
        // The middle position (40, 20) only moved the preview. A shape stores two points, however
        // many movements the drag had.
        QCOMPARE(made->points, (QList<QPointF>{{10, 10}, {80, 60}}));  // the start and the last end only
        const auto& descriptor = static_cast<const Shape&>(*made->tool);
        QCOMPARE(descriptor.shapeType, type);
        // Of the three, only the triangle encloses an area, so only it gets a fill paint.
        QCOMPARE(descriptor.fillPaint.has_value(), type == ShapeType::triangle);
        // 0.3 × 255 is 76.5, rounded to 77, which is 0x4D, over the shape's default colour.
        if (descriptor.fillPaint) QCOMPARE(descriptor.fillPaint->color, quint32(0x4D2196F3));  // 0.3 opacity
    }
}

void TestDrawing::textBoxes() {
    Fixture f;
    // Started before the text tool is chosen, so that the lines printed when the handler is
    // created and activated are caught as well.
    test::CaptureStdout console;
    f.drawing.switchTool(ToolType::text);
    auto text = std::dynamic_pointer_cast<TextHandler>(f.manager().currentHandler());
    QVERIFY(text);
    // A box on page 2 at scale 2.
    text->pageNumber = 2;
    // handlePointerDown passes a position only; the handler takes the page and the scale from
    // these two fields, so they have to be set before the press.
    text->scale = 2;
    f.manager().handlePointerDown({{100, 40}});
    QVERIFY(text->isEditing());
    // (100, 40) on screen at scale 2 is (50, 20) on the page.
    QCOMPARE(*text->inputPosition(), QPointF(50, 20));
    text->controller()->setPlainText(QStringLiteral("  第一  \n"));
    // A second box on page 4: the first is saved to page 2 first, trimmed.
    text->pageNumber = 4;
    text->scale = 1;
    f.manager().handlePointerDown({{10, 10}});
    QCOMPARE(f.strokes(2).size(), 1);
    const Stroke& saved = *f.strokes(2).first();
    // Spaces and the line break around the words are removed, and the point stays where the box
    // was opened.
    QCOMPARE(static_cast<const TextTool&>(*saved.tool).text, QStringLiteral("第一"));
    QCOMPARE(static_cast<const TextTool&>(*saved.tool).fontSize, 14.0);
    QCOMPARE(saved.points, QList<QPointF>{QPointF(50, 20)});
    QCOMPARE(text->textPageNumber(), 4);

    text->controller()->setPlainText(QStringLiteral("   "));
    text->saveText();  // only spaces: nothing saved, the box closes
    QVERIFY(f.strokes(4).isEmpty());
    QVERIFY(!text->isEditing());

    f.manager().handlePointerDown({{10, 10}});
    text->controller()->setPlainText(QStringLiteral("gone"));
    // Cancelling drops what was typed, where saveText would have stored it.
    text->cancelEditing();
    QVERIFY(f.strokes(4).isEmpty());

    // Leaving the tool saves an open box.
    f.manager().handlePointerDown({{30, 30}});
    text->controller()->setPlainText(QStringLiteral("kept"));
    f.drawing.switchTool(ToolType::pen);
    // Switching tools deactivates the text handler, and that saves "kept" to page 4, the page its
    // box was opened on.
    QCOMPARE(f.strokes(4).size(), 1);

    // Another tab disposing of the handlers keeps what was typed into an open box.
    f.drawing.switchTool(ToolType::text);
    // The handler is asked for again from the manager, as tools were switched since the first
    // pointer was taken.
    text = std::dynamic_pointer_cast<TextHandler>(f.manager().currentHandler());
    text->pageNumber = 5;
    f.manager().handlePointerDown({{10, 10}});
    text->controller()->setPlainText(QStringLiteral("typed"));
    // Disposing drops a pen's unfinished stroke, but an open text box is saved first: "typed"
    // lands on page 5.
    ToolFactory::dispose();
    QCOMPARE(f.strokes(5).size(), 1);

    const QString printed = QString::fromUtf8(console.text());
    // Each line only has to occur somewhere in the output; order and extra lines do not matter.
    // QVERIFY2 names the one that is missing.
    for (const char* line : {"TextHandler: 创建新实例 - 页码: 0", "TextHandler: 工具激活 - 页码: 0",
                             "TextHandler: onPointerDown - 页码: 0", "TextHandler: 创建新文本输入框 - 位置: (50.0, 20.0)",
                             "TextHandler: 保存文本", "TextHandler: 工具停用 - 页码: 4"})
        QVERIFY2(printed.contains(QString::fromUtf8(line)), line);
}

void TestDrawing::textBoxesAreEditedWhereTheyAre() {
    Fixture f;
    f.drawing.setTextSize(20);
    f.drawing.setTextColor(0xFFF44336);
    f.drawing.switchTool(ToolType::text);
    auto text = std::dynamic_pointer_cast<TextHandler>(f.manager().currentHandler());
    text->pageNumber = 1;
    text->scale = 1;
    f.manager().handlePointerDown({{100, 100}});
    text->controller()->setPlainText(QStringLiteral("a box of words"));
    text->saveText();
    // value(0) gives a null pointer when the page has no stroke, so the next line fails the test
    // where first() on an empty list would abort it.
    const StrokePtr box = f.strokes(1).value(0);
    QVERIFY(box);
    // A function and not a reference to the descriptor: it looks at box->tool again on each call,
    // so the checks after an edit, an undo and a redo see the descriptor then in place.
    const auto& tool = [&] { return static_cast<const TextTool&>(*box->tool); };
    QCOMPARE(tool().fontSize, 20.0);
    QCOMPARE(tool().color, quint32(0xFFF44336));
    const QRectF frame = strokeBounds(*box);
    // Makes sure the text is wide enough for the press below to be well away from the box's only
    // stored point.
    QVERIFY(frame.width() > 60);

    // A press anywhere on it edits it: the same box, at its place, with its text.
    f.manager().handlePointerDown({{frame.left() + frame.width() * 0.8, frame.center().y()}});
    QVERIFY(text->isEditing());
    QCOMPARE(text->editedStroke(), box);
    QCOMPARE(*text->inputPosition(), QPointF(100, 100));
    QCOMPARE(text->controller()->toPlainText(), QStringLiteral("a box of words"));
    QCOMPARE(text->fontSize(), 20.0);
    text->controller()->setPlainText(QStringLiteral("other words"));
    // Counted after the box is open, so the one new step is the saved change of text; undo and
    // redo then switch the same stroke between its two texts.
    const qsizetype steps = f.markers.history().undoStack.size();
    text->saveText();
    // Compares pointers: the edit changes the existing stroke in place and does not put a new one
    // on the page.
    QCOMPARE(f.strokes(1), QList<StrokePtr>{box});
    QCOMPARE(tool().text, QStringLiteral("other words"));
    QCOMPARE(f.markers.history().undoStack.size(), steps + 1);
    f.markers.undo();
    QCOMPARE(tool().text, QStringLiteral("a box of words"));
    f.markers.redo();
    QCOMPARE(tool().text, QStringLiteral("other words"));
    // Emptied, it goes.
    f.manager().handlePointerDown({{110, 110}});
    text->controller()->clear();
    text->saveText();
    QVERIFY(f.strokes(1).isEmpty());
    // Brings the emptied box back, so that the eraser below has something to take.
    f.markers.undo();

    // The eraser takes a box wherever it touches its frame, not only near its corner.
    f.drawing.switchTool(ToolType::eraser);
    const QRectF now = strokeBounds(*box);
    // A drag of one point, 2 inside the lower right corner, the far end from the stored point.
    f.drag(1, 1, {{now.right() - 2, now.bottom() - 2}});
    QVERIFY(f.strokes(1).isEmpty());
}

void TestDrawing::strokesLookTheSameWhenReadBack() {
    // A pen line and a turned star, as drawn and as read back from the notes file.
    Fixture f;
    f.drawing.setPenWidth(12);
    f.drawing.switchTool(ToolType::pen);
    f.drawing.setDrawingMode(true);
    f.drag(1, 1, {{30, 30}, {60, 120}, {150, 60}});
    const StrokePtr drawn = f.strokes(1).value(0);
    QVERIFY(drawn);
    const StrokePtr star = shape(ShapeType::star, {60, 60}, {140, 140});
    // Set on the descriptor because rotation belongs to Shape, not to Stroke. The value is in
    // degrees.
    static_cast<Shape&>(*star->tool).rotation = 30;
    star->paint.cap = StrokeCap::round;  // as the shape tool makes it
    star->paint.join = StrokeJoin::round;
    for (const StrokePtr& stroke : {drawn, star}) {
        // Goes through the written text and not just the JSON object, so number formatting and
        // parsing take part as they do with a file.
        const StrokePtr back = Stroke::fromJson(nlohmann::ordered_json::parse(stroke->toJson().dump()));
        // Compares every pixel with no tolerance. Whatever the JSON loses shows up here if it
        // affects the look, without the test having to list the fields.
        QCOMPARE(render({back}), render({stroke}));
    }
}

void TestDrawing::turnedShapesAreExportedTurned() {
    Archive archive(LocalDateTime::now(), std::nullopt);
    const StrokePtr upright = shape(ShapeType::rectangle, {100, 100}, {200, 150});
    const StrokePtr turned = shape(ShapeType::rectangle, {100, 100}, {200, 150});
    static_cast<Shape&>(*turned->tool).rotation = 90;
    const StrokePtr star = shape(ShapeType::star, {300, 300}, {400, 400});
    static_cast<Shape&>(*star->tool).rotation = 36;
    for (const StrokePtr& s : {upright, turned, star}) archive.strokes.append(1, s);
    // The marks come in the order the strokes were added, which the indexes below depend on.
    const QList<pdf::AnnotationMark> marks = annotationMarks(archive, QFont());
    QCOMPARE(marks.size(), 3);
    using Kind = pdf::AnnotationMark::Kind;
    // An unturned rectangle keeps its own kind and its two corners. Only turned shapes need their
    // outline written out as a polygon.
    QCOMPARE(marks[0].kind, Kind::square);
    QCOMPARE(marks[0].points, (QList<QPointF>{{100, 100}, {200, 150}}));
    // A quarter turn about its middle (150, 125): standing, 50 wide and 100 high.
    QCOMPARE(marks[1].kind, Kind::polygon);
    // Half of the new width, 25, left of 150 gives 125; half of the new height, 50, above 125
    // gives 75.
    const QRectF standing = QPolygonF(marks[1].points).boundingRect();
    QVERIFY(qAbs(standing.left() - 125) < 1e-6 && qAbs(standing.top() - 75) < 1e-6);
    QVERIFY(qAbs(standing.width() - 50) < 1e-6 && qAbs(standing.height() - 100) < 1e-6);
    // Becoming a polygon must not cost the shape its fill.
    QVERIFY(marks[1].fill.has_value());
    // The star as it is seen: its corners are the turned outline's.
    QCOMPARE(marks[2].kind, Kind::polygon);
    // strokeBounds takes the rotation into account and adds no room for the line's thickness;
    // otherwise it could not match the polygon's box to within 1e-6.
    const QRectF seen = strokeBounds(*star), written = QPolygonF(marks[2].points).boundingRect();
    QVERIFY(qAbs(seen.left() - written.left()) + qAbs(seen.top() - written.top()) + qAbs(seen.right() - written.right()) +
                qAbs(seen.bottom() - written.bottom()) < 1e-6);
}

void TestDrawing::shapesOnAPage() {
    // Dragged either way, a rectangle is the same rectangle.
    QCOMPARE(render({shape(ShapeType::rectangle, {40, 50}, {160, 150})}),
             render({shape(ShapeType::rectangle, {160, 150}, {40, 50})}));
    // Filled below its outline; a line has no fill whatever its descriptor says.
    const QImage rectangle = render({shape(ShapeType::rectangle, {40, 50}, {160, 150})});
    QVERIFY(near(rectangle.pixel(100, 100), 0xFF00FF00));
    QVERIFY(near(rectangle.pixel(40, 100), 0xFF0000FF));
    QVERIFY(near(rectangle.pixel(20, 100), 0xFFFFFFFF));
    const QImage line = render({shape(ShapeType::line, {40, 50}, {160, 150})});
    // (100, 100) is the middle of the segment. (60, 130) lies inside the box spanned by its two
    // ends, where a fill would have shown.
    QVERIFY(near(line.pixel(100, 100), 0xFF0000FF));  // on the segment
    QVERIFY(near(line.pixel(60, 130), 0xFFFFFFFF));   // no fill beside it
    const QImage circle = render({shape(ShapeType::circle, {40, 50}, {160, 150})});
    QVERIFY(near(circle.pixel(100, 100), 0xFF00FF00));
    // The ellipse has its centre at (100, 100) and radii 60 and 50. For (45, 55) the sum is
    // (55/60)² + (45/50)², about 1.65, which is more than 1 and so outside.
    QVERIFY(near(circle.pixel(45, 55), 0xFFFFFFFF));  // the corner lies outside the ellipse

    // A star dragged rightwards points up, leftwards down.
    const QImage up = render({shape(ShapeType::star, {50, 50}, {150, 150})});
    const QImage down = render({shape(ShapeType::star, {150, 50}, {50, 150})});
    // (100, 56) lies just inside the tip at the top and (100, 144) in the gap between the two
    // lower points; for the star dragged leftwards the two change places.
    QVERIFY(!near(up.pixel(100, 56), 0xFFFFFFFF) && near(up.pixel(100, 144), 0xFFFFFFFF));
    QVERIFY(near(down.pixel(100, 56), 0xFFFFFFFF) && !near(down.pixel(100, 144), 0xFFFFFFFF));

    // The arrowhead: 20 units back from the end at ±30°.
    const QPainterPath arrow = shapePath(ShapeType::arrow, {0, 0}, {100, 0});
    QCOMPARE(arrow.elementCount(), 5);
    // Elements 2 and 4 are the ends of the wings, with the arrow's tip at 3 between them. For an
    // arrow to (100, 0) they lie at about (82.7, 10) and (82.7, -10).
    const QPointF wing1 = arrow.elementAt(2);
    const QPointF wing2 = arrow.elementAt(4);
    QVERIFY((wing1 - QPointF(100 - 20 * std::cos(M_PI / 6), 20 * std::sin(M_PI / 6))).manhattanLength() < 1e-9);
    QVERIFY((wing2 - QPointF(100 - 20 * std::cos(M_PI / 6), -20 * std::sin(M_PI / 6))).manhattanLength() < 1e-9);
    QCOMPARE(QPointF(arrow.elementAt(3)), QPointF(100, 0));

    // Text at its first point, 14 units high, black.
    const auto note = std::make_shared<Stroke>(QList<QPointF>{{20, 20}}, 1, StrokePaint(),
                                               std::make_shared<TextTool>(QStringLiteral("ABC"), 14.0, 0xFF000000));
    const QImage written = render({note});
    // Counting the dark pixels matters: on an empty image the position checks in the loop would
    // never run, and the test would pass without any text.
    int inked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(written.pixel(x, y)) < 128) {
                ++inked;
                // The text's first point is its upper left corner, so no ink may lie left of it or
                // above it, with one pixel allowed for antialiasing. The lower limit of 40 holds a
                // single line of height 14.
                QVERIFY(x >= 19 && y >= 19 && y <= 40);
            }
    QVERIFY(inked > 20);
}

void TestDrawing::canvasLayerFollowsTheStrokes() {
    CanvasPainter canvas;
    // Page point (x, y) falls on pixel (10 + 2x, 10 + 2y), which the pixel positions below make
    // use of.
    const QRectF page(10, 10, 300, 300);  // a 150-point page at 200 %
    const QSizeF pageSize(150, 150);
    QList<StrokePtr> strokes{shape(ShapeType::rectangle, {10, 10}, {60, 60})};
    // Paints with the same CanvasPainter each time, so a layer it keeps from an earlier call is
    // used again. strokes is captured by reference, so later changes to the list are seen.
    auto paint = [&](const ToolHandler* handler = nullptr, int pageNumber = 1) {
        QImage image = blank(QSize(320, 320));
        QPainter painter(&image);
        canvas.paint(painter, pageNumber, page, pageSize, strokes, handler);
        return image;
    };
    // The reference picture: a new CanvasPainter has no earlier layer, so any difference from
    // paint() means that the kept layer is out of date.
    auto fresh = [&] {
        CanvasPainter other;
        QImage image = blank(QSize(320, 320));
        QPainter painter(&image);
        other.paint(painter, 1, page, pageSize, strokes, nullptr);
        return image;
    };
    const QImage first = paint();
    // Pixel 80 is page point 35, the middle of a rectangle from 10 to 60.
    QVERIFY(near(first.pixel(10 + 70, 10 + 70), 0xFF00FF00));  // at twice the page's size
    // A stroke added, one removed: the layer shows exactly the list.
    strokes.append(shape(ShapeType::circle, {80, 80}, {140, 140}));
    QCOMPARE(paint(), fresh());
    strokes.removeFirst();
    QCOMPARE(paint(), fresh());
    QVERIFY(near(paint().pixel(80, 80), 0xFFFFFFFF));
    // A stroke moved in place shows once its page is drawn again.
    strokes.first()->points = {{10, 10}, {40, 40}};
    // The list still holds the same pointer, so changing the points alone gives the canvas nothing
    // to notice. Whoever alters a stroke in place has to invalidate its page.
    canvas.invalidate(1);
    QCOMPARE(paint(), fresh());

    // A page of many strokes is drawn on a worker: at first without its strokes, then, once the
    // layer is ready, with them; while the zoom changes, the old layer stands in, scaled.
    QList<StrokePtr> many;
    // Makes 120 level lines of 200 points each, 24,000 points in all, at y from 10 to 129 and x
    // from 10 to 109.5.
    for (int i = 0; i < 120; ++i) {
        QList<QPointF> line;
        for (int j = 0; j < 200; ++j) line << QPointF(10 + j * 0.5, 10 + i);
        many << std::make_shared<Stroke>(line, 1, strokes.first()->paint, std::make_shared<Pen>());
    }
    // Guards the premise: if the limit were raised above 24,000, the page would no longer count as
    // heavy and the rest would test the wrong path.
    QVERIFY(120 * 200 > CanvasPainter::heavyPoints);
    CanvasPainter heavy;
    QSignalSpy ready(&heavy, &CanvasPainter::layerReady);
    // paint() returns whether the page is still waiting for its layer; the caller gets that answer
    // through the pointer and the picture as the result.
    auto paintHeavy = [&](const QRectF& rect, bool* waiting) {
        QImage image = blank(QSize(320, 320));
        QPainter painter(&image);
        *waiting = heavy.paint(painter, 1, rect, pageSize, many, nullptr);
        return image;
    };
    // Draws the strokes straight onto the image with the same offset and scale, without a layer or
    // a worker, as the picture the finished layer should agree with.
    auto direct = [&](const QRectF& rect) {
        QImage image = blank(QSize(320, 320));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        painter.scale(rect.width() / pageSize.width(), rect.height() / pageSize.height());
        CanvasPainter::drawStrokes(painter, many);
        return image;
    };
    bool waiting = false;
    // The first paint does not hold up the caller: it leaves the page blank and reports that it is
    // waiting.
    QCOMPARE(paintHeavy(page, &waiting), blank(QSize(320, 320)));
    QVERIFY(waiting);
    // Called after the paint that found the layer missing. The signal comes through the event
    // loop, which wait() runs, and carries the page number.
    heavy.startRenders();
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.first().first().toInt(), 1);
    const QImage drawn = paintHeavy(page, &waiting);
    QVERIFY(!waiting);
    // Pixel 70 is page point 30, and the line with i = 20 runs at y = 30 there, so the compared
    // pixel carries ink.
    QCOMPARE(drawn.pixel(10 + 60, 10 + 60), direct(page).pixel(10 + 60, 10 + 60));
    // 200 pixels for 150 points is about 133 %, where the finished layer was made for 200 %.
    const QRectF smaller(10, 10, 200, 200);
    QVERIFY(paintHeavy(smaller, &waiting) != blank(QSize(320, 320)));  // the old layer, scaled
    QVERIFY(waiting);
    heavy.startRenders();
    QVERIFY(ready.wait(10000));
    paintHeavy(smaller, &waiting);
    QVERIFY(!waiting);

    // The stroke in progress shows on its own page only.
    Fixture f;
    f.drawing.switchTool(ToolType::pen);
    // The line runs from (0, 150) to (150, 150), along the lower edge of the page, and is never
    // ended, so it exists only in the handler.
    f.manager().handlePanStart({{0, 150}}, 2, 1);
    f.manager().handlePanUpdate({{150, 150}});
    const ToolHandler* pen = f.manager().currentHandler().get();
    // Page point 150 falls on row 310, exactly where the page ends, so the row above is accepted
    // as well.
    QVERIFY(near(paint(pen, 2).pixel(10 + 150, 10 + 300), 0xFF2196F3) ||
            near(paint(pen, 2).pixel(10 + 150, 10 + 299), 0xFF2196F3));
    QCOMPARE(paint(pen, 1), paint(nullptr, 1));
}

void TestDrawing::overlayInAReaderTab() {
    SampleTab tab;
    ReaderScreen& screen = tab.screen;
    CustomPdfViewer* viewer = tab.viewer;
    QWidget* viewport = viewer->viewport();
    // Pages 2 to 4 in view at once.
    viewer->setZoom(0.25, QPointF(0, 0));
    viewer->goToPage(3, false);
    QTRY_VERIFY(viewer->pageRectInView(3).intersects(viewport->rect()));
    // Painted at once and not at some later event, so the view has drawn its present layout before
    // the first press.
    viewport->repaint();
    // Presses, moves in three equal steps and releases on the given page; positions count from the
    // page's upper left corner in pixels.
    const auto dragOn = [&](int page, QPointF from, QPointF to) {
        // On whole pixels, so that the press and the release (whole pixels themselves) stay on
        // the line of the moves wherever the page sits (centred, it may sit between pixels).
        const QPointF exact = viewer->pageRectInView(page).topLeft();
        const QPointF origin(std::round(exact.x()), std::round(exact.y()));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, (origin + from).toPoint());
        for (int i = 1; i <= 3; ++i) {
            const QPointF at = origin + from + (to - from) * i / 3;
            // The event is built by hand because it has to say that the left button is held: no
            // button for the event itself, the left one in the state of the buttons.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, (origin + to).toPoint());
    };

    // Drawing mode off: the view keeps the pointer, no stroke is made.
    dragOn(3, {20, 20}, {80, 60});
    QVERIFY(screen.markers().archive()->strokes.isEmpty());

    // On: a drag on page 3 draws on page 3, at page 3's scale, whichever page was painted last.
    screen.drawing().switchTool(ToolType::pen);
    viewport->repaint();
    dragOn(3, {20, 20}, {80, 60});
    const QList<StrokePtr> drawn = screen.markers().archive()->strokes.value(3);
    QCOMPARE(drawn.size(), 1);
    QCOMPARE(drawn.first()->points.size(), 2);  // four points on one straight line: its two ends
    // Pixels per page point, taken from the width of the page as shown, so the check does not have
    // to assume what a zoom of 0.25 means in pixels.
    const qreal scale = viewer->pageRectInView(3).width() / viewer->document()->geometry(3).size().width();
    QCOMPARE(drawn.first()->paint.strokeWidth, 2.0);  // the pen's width in page points
    // Rounding the origin moves the press by up to half a pixel in each direction, 1 in all by
    // this measure, hence the limit of 1.5.
    QVERIFY((drawn.first()->points.first() * scale - QPointF(20, 20)).manhattanLength() < 1.5);  // within a pixel

    // A text box: a real editor over its page; the check mark saves it.
    screen.drawing().switchTool(ToolType::text);
    const QPoint at = (viewer->pageRectInView(2).topLeft() + QPointF(30, 30)).toPoint();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    auto* overlay = viewport->findChild<TextInputOverlay*>();
    QVERIFY(overlay);
    // The editor is waited for, since it need not be visible by the time the click returns.
    QTRY_VERIFY(overlay->isVisible());
    // The editor's own corner lies up and left of the click by textOrigin(), the room taken by its
    // frame. Without that offset the saved text would jump when the editor closes.
    QVERIFY((overlay->pos() + overlay->textOrigin() - at).manhattanLength() <= 2);  // the text starts where it is saved
    QCOMPARE(overlay->field()->placeholderText(), QStringLiteral("输入文字..."));
    QCOMPARE(overlay->width(), 200);
    // Typed at the size it will have on the page at this zoom.
    const qreal pageScale = viewer->pageRectInView(2).width() / viewer->document()->geometry(2).size().width();
    // 14 is the text size in page points; multiplied by the page's scale it gives pixels, with one
    // allowed for rounding.
    QVERIFY(qAbs(QFontInfo(overlay->field()->font()).pixelSize() - 14 * pageScale) <= 1);
    // Also passes when no widget of the application has the focus, as in a window that the system
    // did not activate.
    QTRY_VERIFY(overlay->field()->hasFocus() || !QApplication::focusWidget());
    // Typed through an input method, as Chinese is.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("批注"));
    QApplication::sendEvent(overlay->field(), &typed);
    // It follows its page while the view scrolls.
    viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->value() + 10);
    QTRY_VERIFY((overlay->pos() + overlay->textOrigin() - (at - QPoint(0, 10))).manhattanLength() <= 2);
    QTest::mouseClick(overlay->saveButton(), Qt::LeftButton);
    // Waits until the editor is no longer a child of the viewport, so it has to be removed and not
    // just hidden.
    QTRY_VERIFY(!viewport->findChild<TextInputOverlay*>());
    const QList<StrokePtr> notes = screen.markers().archive()->strokes.value(2);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(static_cast<const TextTool&>(*notes.first()->tool).text, QStringLiteral("批注"));

    // Undo takes it away again.
    screen.markers().undo();
    QVERIFY(screen.markers().archive()->strokes.value(2).isEmpty());
}

void TestDrawing::strokeMenuAndSelectionKeys() {
    SampleTab tab;
    ReaderScreen& screen = tab.screen;
    CustomPdfViewer* viewer = tab.viewer;
    QWidget* viewport = viewer->viewport();
    viewer->setZoom(1.0, QPointF(0, 0));
    viewer->goToPage(1, false);
    viewport->repaint();
    MarkerViewModel& markers = screen.markers();
    StrokePaint ink;
    ink.color = 0xFF000000;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 2;
    // The pointer is kept so that the checks can see the menu change this very stroke in place.
    const auto line = std::make_shared<Stroke>(QList<QPointF>{{100, 100}, {150, 150}}, 1, ink, std::make_shared<Pen>());
    markers.addStroke(line, 1);
    // Turns a page point into a viewport pixel through the page's present position and the zoom.
    const auto at = [&](QPointF pagePoint) { return (viewer->pageRectInView(1).topLeft() + pagePoint * viewer->zoom()).toPoint(); };

    // The right-click menu: another colour, another width, each one undo step; then delete.
    const auto menuOn = [&](QPointF pagePoint) {
        // Opens the menu with a right click and then looks for it by name, waiting because it may
        // appear later.
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at(pagePoint));
        QMenu* menu = nullptr;
        // QTRY_VERIFY leaves the enclosing function with a plain return, which does not fit one
        // that returns a pointer. The inner lambda takes that return, and menuOn still hands back
        // its result, null if no menu came.
        [&] { QTRY_VERIFY((menu = viewport->findChild<QMenu*>(QStringLiteral("strokeMenu")))); }();
        return menu;
    };
    const auto action = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    QMenu* menu = menuOn({125, 125});
    QVERIFY(menu);
    // Counted after addStroke, so only the menu's own changes are measured.
    const qsizetype steps = markers.history().undoStack.size();
    action(menu->findChild<QMenu*>(QStringLiteral("strokeColours")), QStringLiteral("红色"))->trigger();
    QCOMPARE(line->paint.color, quint32(0xFFF44336));
    menu->close();
    // A new menu is opened for each change, after the earlier one was closed, because the lookup
    // goes by name alone.
    menu = menuOn({125, 125});
    action(menu->findChild<QMenu*>(QStringLiteral("strokeWidths")), QStringLiteral("5"))->trigger();
    QCOMPARE(line->paint.strokeWidth, 5.0);
    QCOMPARE(markers.history().undoStack.size(), steps + 2);
    // The steps are undone one at a time, last first: the width goes back to 2 while the new
    // colour stays, then the colour goes too.
    markers.undo();
    QCOMPARE(line->paint.strokeWidth, 2.0);
    QCOMPARE(line->paint.color, quint32(0xFFF44336));
    markers.undo();
    QCOMPARE(line->paint.color, quint32(0xFF000000));
    menu->close();
    menu = menuOn({125, 125});
    action(menu, QStringLiteral("删除"))->trigger();
    QVERIFY(markers.archive()->strokes.value(1).isEmpty());
    markers.undo();
    // Undoing the delete returns the same stroke object, not an equal copy.
    QCOMPARE(markers.archive()->strokes.value(1), QList<StrokePtr>{line});
    menu->close();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at({400, 400}));  // on no stroke: no menu
    // Lets pending events run first, so that a closed menu due for deletion is gone and a wrongly
    // opened one would be found.
    QTest::qWait(0);
    QVERIFY(!viewport->findChild<QMenu*>(QStringLiteral("strokeMenu")));

    // The lasso around it, then Ctrl+C, the pointer elsewhere, Ctrl+V: a copy there, selected.
    screen.drawing().switchTool(ToolType::lasso);
    screen.drawing().setDrawingMode(true);
    // A closed path from 80 to 170, with room on every side of the line from (100, 100) to (150,
    // 150).
    const QList<QPointF> around{{80, 80}, {170, 80}, {170, 170}, {80, 170}, {80, 80}};
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at(around.first()));
    for (const QPointF& corner : around) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at(corner)), viewport->mapToGlobal(QPointF(at(corner))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at(around.last()));
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_C, Qt::ControlModifier);
    // A move with no button held. Its only use is to tell the view where the pointer is, as the
    // paste is centred there.
    QMouseEvent hover(QEvent::MouseMove, QPointF(at({300, 400})), viewport->mapToGlobal(QPointF(at({300, 400}))), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &hover);
    QTest::keyClick(viewer, Qt::Key_V, Qt::ControlModifier);
    const QList<StrokePtr> now = markers.archive()->strokes.value(1);
    QCOMPARE(now.size(), 2);
    const StrokePtr copy = now.last();
    QVERIFY(copy != line);
    // The original's centre is (125, 125), so the copy has moved by (175, 275). First and last
    // point serve as opposite corners, which is right for a line of two points; the limit of 2
    // covers rounding to whole pixels.
    QVERIFY((QRectF(copy->points.first(), copy->points.last()).center() - QPointF(300, 400)).manhattanLength() < 2);
    // The paste undone, the selection lets go of what is no longer on the page.
    auto* lasso = dynamic_cast<LassoHandler*>(screen.drawing().toolManager()->currentHandler().get());
    QVERIFY(lasso && lasso->selection().selectedStrokes == QList<StrokePtr>{copy});
    markers.undo();
    QVERIFY(!lasso->hasSelection());
    markers.redo();
    // The undo emptied the selection, so the stroke brought back by the redo is selected again by
    // hand before the Delete key.
    lasso->select(1, {copy});
    // Delete takes the pasted copy away as one step; undo brings it back.
    QTest::keyClick(viewer, Qt::Key_Delete);
    QCOMPARE(markers.archive()->strokes.value(1), QList<StrokePtr>{line});
    markers.undo();
    QCOMPARE(markers.archive()->strokes.value(1).size(), 2);
    // The delete was undone just before, so the next step on the stack is the paste.
    markers.undo();  // the paste
    QCOMPARE(markers.archive()->strokes.value(1), QList<StrokePtr>{line});
}

void TestDrawing::penLinesAreSimplified() {
    Fixture f;
    f.drawing.switchTool(ToolType::pen);
    QList<QPointF> arc;
    // Half a circle of radius 80 in 301 positions, drawn at scale 2, so the stored arc has radius
    // 40.
    for (int i = 0; i <= 300; ++i) arc << QPointF(100 + 80 * std::cos(i * M_PI / 300), 100 + 80 * std::sin(i * M_PI / 300));
    f.drag(1, 2, arc);  // at 200 %
    const QList<QPointF> kept = f.strokes(1).value(0)->points;
    QVERIFY2(kept.size() < 60, qPrintable(QString::number(kept.size())));
    // Simplifying may drop inner points but never the two ends, so the line starts and stops
    // exactly where the pointer did.
    QCOMPARE(kept.first(), arc.first() / 2);
    QCOMPARE(kept.last(), arc.last() / 2);
    // Every point drawn lies within a quarter pixel of the line kept.
    for (const QPointF& drawn : arc) {
        const QPointF p = drawn / 2;
        double nearest = 1e9;
        for (qsizetype i = 1; i < kept.size(); ++i) {
            const QPointF d = kept[i] - kept[i - 1];
            // The projection onto the segment is held between 0 and 1, so the distance is to the
            // piece itself and not to the endless line through it. Two equal neighbours among the
            // kept points would make the divisor zero.
            const double t = std::clamp(QPointF::dotProduct(p - kept[i - 1], d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            nearest = std::min(nearest, QLineF(kept[i - 1] + t * d, p).length());
        }
        // nearest is in page points; times 2 it is in screen pixels. A quarter pixel at this zoom
        // is therefore 0.125 points.
        QVERIFY(nearest * 2 <= 0.25 + 1e-9);
    }
    // The marker pen's lines are kept as drawn.
    f.drawing.switchTool(ToolType::marker);
    f.drag(2, 2, arc);
    // All 301 points stay, which sets the marker pen apart from the pen above.
    QCOMPARE(f.strokes(2).value(0)->points.size(), arc.size());
}

void TestDrawing::markerPenKeepsTheTextDark() {
    // Black "text" under a yellow marker pen line and under a pen line of the same colour.
    CanvasPainter canvas;
    StrokePaint paint;
    paint.color = 0x80FFEB3B;
    paint.style = PaintingStyle::stroke;
    paint.strokeWidth = 20;
    // Both lines have the same paint and length and differ only in their tool, so any difference
    // in the picture comes from how the canvas treats that tool.
    const auto marker = std::make_shared<Stroke>(QList<QPointF>{{10, 50}, {190, 50}}, 1, paint, std::make_shared<MTool>());
    const auto pen = std::make_shared<Stroke>(QList<QPointF>{{10, 150}, {190, 150}}, 1, paint, std::make_shared<Pen>());
    QImage page = blank(QSize(200, 200));
    QPainter painter(&page);
    // The black bar covers x from 90 to 109 and y from 40 to 159, so it crosses both lines, which
    // are 20 wide around y = 50 and y = 150.
    painter.fillRect(QRect(90, 40, 20, 120), Qt::black);
    canvas.paint(painter, 1, QRectF(0, 0, 200, 200), QSizeF(200, 200), {marker, pen}, nullptr);
    // The painter is ended before the pixels are read, so that all drawing has reached the image.
    painter.end();
    QCOMPARE(qGray(page.pixel(100, 50)), 0);     // the text under the marker pen: still black
    // Half-transparent yellow laid over black gives about (128, 118, 30), a grey of roughly 107.
    // Under the marker pen the same place stays 0, so there the colour can only darken the page.
    QVERIFY(qGray(page.pixel(100, 150)) > 60);   // under the pen: covered
    // On white, the blue channel falls to about 157, halfway between 255 and 0x3B, while red stays
    // near 255.
    QVERIFY(qBlue(page.pixel(40, 50)) < 200 && qRed(page.pixel(40, 50)) > 240);  // yellow on white
}

void TestDrawing::eraserCanTakePartOfALine() {
    Fixture f;
    StrokePaint ink;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 2;
    QList<QPointF> points;
    // 21 points, 10 apart, from x = 0 to 200.
    for (int x = 0; x <= 200; x += 10) points << QPointF(x, 100);
    const auto line = std::make_shared<Stroke>(points, 1, ink, std::make_shared<Pen>());
    f.markers.addStroke(line, 1);
    f.drawing.setEraserMode(EraserMode::partial);
    f.drawing.switchTool(ToolType::eraser);
    const qsizetype steps = f.markers.history().undoStack.size();
    f.drag(1, 1, {{100, 100}});  // radius 10: takes 90 to 110, the pieces ending on the circle
    const QList<StrokePtr> pieces = f.strokes(1);
    // The line is replaced by two new strokes that carry its paint, and the replacement counts as
    // one undo step.
    QCOMPARE(pieces.size(), 2);
    QCOMPARE(pieces[0]->points.last(), QPointF(90, 100));
    QCOMPARE(pieces[1]->points.first(), QPointF(110, 100));
    QCOMPARE(pieces[0]->paint, line->paint);
    QCOMPARE(f.markers.history().undoStack.size(), steps + 1);
    f.markers.undo();
    QCOMPARE(f.strokes(1), QList<StrokePtr>{line});
    // A line drawn straight, with its two ends only, loses the middle and keeps both sides.
    const auto straight = std::make_shared<Stroke>(QList<QPointF>{{0, 300}, {300, 300}}, 1, ink, std::make_shared<Pen>());
    f.markers.addStroke(straight, 1);
    f.drag(1, 1, {{150, 300}});
    QCOMPARE(f.strokes(1).size(), 3);
    // Index 0 is the earlier line, which the undo put back and this drag never came near.
    QCOMPARE(f.strokes(1)[1]->points, (QList<QPointF>{{0, 300}, {140, 300}}));
    QCOMPARE(f.strokes(1)[2]->points, (QList<QPointF>{{160, 300}, {300, 300}}));
    // The default mode takes a line whole.
    f.drawing.setEraserMode(EraserMode::wholeStroke);
    // With whole strokes, one touch near the left end is enough to remove the entire line. The two
    // pieces of the other one, 200 further down, remain.
    f.drag(1, 1, {{10, 100}});
    QCOMPARE(f.strokes(1).size(), 2);
    QVERIFY(!f.strokes(1).contains(line));
}

void TestDrawing::onePartialEraseDragIsOneUndoStep() {
    Fixture f;
    StrokePaint ink;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 2;
    // Makes a level line of 31 points, 10 apart, from x = 0 to 300 at the given height.
    const auto pen = [&](qreal y) {
        QList<QPointF> points;
        for (int x = 0; x <= 300; x += 10) points << QPointF(x, y);
        return std::make_shared<Stroke>(points, 1, ink, std::make_shared<Pen>());
    };
    const StrokePtr upper = pen(100), lower = pen(200);
    f.markers.addStroke(upper, 1);
    f.markers.addStroke(lower, 1);
    const QList<StrokePtr> before = f.strokes(1);
    f.drawing.setEraserMode(EraserMode::partial);
    f.drawing.switchTool(ToolType::eraser);
    const qsizetype steps = f.markers.history().undoStack.size();
    // Back and forth over both lines, cutting each again and again: pieces of pieces among them.
    f.drag(1, 1, {{50, 100}, {50, 200}, {100, 100}, {150, 200}, {150, 100}, {250, 200}, {250, 100}});
    const QList<StrokePtr> after = f.strokes(1);
    // The upper line is touched at x = 50, 100, 150 and 250, which leaves five pieces; the lower
    // at 50, 150 and 250, which leaves four.
    QCOMPARE(after.size(), 9);
    QVERIFY(!after.contains(upper) && !after.contains(lower));
    // The cuts made along the way are gathered into one step, so a single undo brings back both
    // lines.
    QCOMPARE(f.markers.history().undoStack.size(), steps + 1);
    f.markers.undo();
    // Compared as sets: the strokes must be the same objects, but their order on the page after an
    // undo is not prescribed.
    QCOMPARE(QSet<StrokePtr>(f.strokes(1).cbegin(), f.strokes(1).cend()), QSet<StrokePtr>(before.cbegin(), before.cend()));
    // Cutting makes new strokes and leaves the points of the original alone, so putting the
    // original back is enough to undo it.
    QCOMPARE(upper->points.size(), 31);
    f.markers.redo();
    QCOMPARE(QSet<StrokePtr>(f.strokes(1).cbegin(), f.strokes(1).cend()), QSet<StrokePtr>(after.cbegin(), after.cend()));
    QCOMPARE(f.markers.history().undoStack.size(), steps + 1);
}

void TestDrawing::copiedStrokesPasteWithAnyTool_data() {
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<ToolType>("tool");
    // Here only the drawing flag matters: with it off the pen is merely the tool that would be
    // used next.
    QTest::newRow("no tool") << false << ToolType::pen;
    QTest::newRow("pen") << true << ToolType::pen;
    QTest::newRow("eraser") << true << ToolType::eraser;
    QTest::newRow("text") << true << ToolType::text;
}

void TestDrawing::copiedStrokesPasteWithAnyTool() {
    QFETCH(bool, drawing);
    QFETCH(ToolType, tool);
    StrokePaint ink;
    ink.color = 0xFF000000;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 2;
    // Copied in another tab: only the clipboard joins the two.
    copyStrokes({std::make_shared<Stroke>(QList<QPointF>{{10, 10}, {50, 30}}, 3, ink, std::make_shared<Pen>())});
    SampleTab tab;
    CustomPdfViewer* viewer = tab.viewer;
    QWidget* viewport = viewer->viewport();
    viewer->setZoom(1.0, QPointF(0, 0));
    viewer->goToPage(1, false);
    viewport->repaint();
    tab.screen.drawing().switchTool(tool);
    // Comes after switchTool, which turns drawing on for the pen and would otherwise undo the "no
    // tool" row.
    tab.screen.drawing().setDrawingMode(drawing);
    MarkerViewModel& markers = tab.screen.markers();
    const qsizetype steps = markers.history().undoStack.size();
    // Page point (200, 250) in viewport pixels; the hover that follows makes it the place of the
    // paste.
    const QPoint at = (viewer->pageRectInView(1).topLeft() + QPointF(200, 250) * viewer->zoom()).toPoint();
    QMouseEvent hover(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &hover);
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_V, Qt::ControlModifier);
    const QList<StrokePtr> now = markers.archive()->strokes.value(1);
    QCOMPARE(now.size(), 1);
    // The stroke was copied from page 3. The paste has to give it the number of the page it lands
    // on, as well as a new position.
    QCOMPARE(now.first()->pageNumber, 1);
    // The centre of the copied points is (30, 20), so both ends move by (170, 230).
    QVERIFY((QRectF(now.first()->points.first(), now.first()->points.last()).center() - QPointF(200, 250)).manhattanLength() < 2);
    QCOMPARE(markers.history().undoStack.size(), steps + 1);
    markers.undo();
    QVERIFY(markers.archive()->strokes.value(1).isEmpty());
}

void TestDrawing::aMarkupFromTheCardEndsTheSelection_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<MarkerType>("type");
    // The buttons are found by their captions, so these rows depend on the interface being in
    // Chinese.
    QTest::newRow("highlight") << QStringLiteral("高亮") << MarkerType::highlight;
    QTest::newRow("underline") << QStringLiteral("下划线") << MarkerType::underline;
    QTest::newRow("strikethrough") << QStringLiteral("删除线") << MarkerType::strikethrough;
}

void TestDrawing::aMarkupFromTheCardEndsTheSelection() {
    QFETCH(QString, button);
    QFETCH(MarkerType, type);
    SampleTab tab;
    CustomPdfViewer* viewer = tab.viewer;
    viewer->goToPage(1, false);
    auto* card = viewer->viewport()->findChild<CustomTextSelectionControls*>();
    QVERIFY(card);
    // The page's text comes from a worker: the whole page is selected once it is there.
    QTRY_VERIFY_WITH_TIMEOUT((viewer->selectPageText(), !viewer->selection().isEmpty()), 10000);
    // The selection above is retried on every poll, as selecting has no effect until the text has
    // arrived; the card then shows itself for the finished selection.
    QTRY_VERIFY(card->isVisible());
    // The number before the click is taken as the base, so the test needs no assumption about
    // markers already on the page.
    const qsizetype earlier = tab.screen.markers().archive()->markers.value(1).size();
    QTest::mouseClick(card->button(button), Qt::LeftButton);
    const QList<MarkerPtr> made = tab.screen.markers().archive()->markers.value(1);
    QCOMPARE(made.size(), earlier + 1);
    QCOMPARE(made.last()->tool->type(), type);
    // The selection is held in more than one place: by the viewer, as ranges in the view model,
    // and visibly through the card. Each has to be cleared.
    QVERIFY(viewer->selection().isEmpty());
    QVERIFY(tab.screen.markers().selectedTextRanges.isEmpty());
    QVERIFY(!card->isVisible());
}

void TestDrawing::startColoursFollowTheChosenAnnotationColour_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<quint32>("pen");
    QTest::addColumn<quint32>("shape");
    QTest::addColumn<quint32>("highlight");
    QTest::addColumn<quint32>("underline");
    QTest::addColumn<quint32>("strikethrough");
    QTest::newRow("none: each tool its own")
        << QString() << 0xFF2196F3u << 0xFF2196F3u << 0xFFFFEB3Bu << 0xFF2196F3u << 0xFFF44336u;
    QTest::newRow("chosen") << QStringLiteral("#E91E63") << 0xFFE91E63u << 0xFFE91E63u << 0xFFE91E63u << 0xFFE91E63u
                            << 0xFFE91E63u;
    // Black has red, green and blue all zero, so this row makes sure it is taken as a choice and
    // not mistaken for none.
    QTest::newRow("black") << QStringLiteral("#000000") << 0xFF000000u << 0xFF000000u << 0xFF000000u << 0xFF000000u
                           << 0xFF000000u;
}

void TestDrawing::startColoursFollowTheChosenAnnotationColour() {
    QFETCH(QString, chosen);
    QFETCH(quint32, pen);
    QFETCH(quint32, shape);
    QFETCH(quint32, highlight);
    QFETCH(quint32, underline);
    QFETCH(quint32, strikethrough);
    // The settings are shared by all cases. The guard puts the colour back even when a failing
    // comparison leaves the function early.
    const auto restore = qScopeGuard([] { AppSettings::instance().setAnnotationColor(QString()); });
    ReaderScreen open{freshSample()};  // a tab opened before the colour was chosen
    AppSettings::instance().setAnnotationColor(chosen);
    // Tools take the colour when their tab is made, so this one, built after the choice, has it
    // and the one above does not.
    ReaderScreen fresh{freshSample()};
    QCOMPARE(fresh.drawing().penColor(), pen);
    QCOMPARE(fresh.drawing().shapeColor(), shape);
    // The shape's fill takes the same base colour as its outline; its opacity is a separate
    // setting.
    QCOMPARE(fresh.drawing().shapeFillColor(), shape);
    QCOMPARE(fresh.markers().highlightSettings().color, highlight);
    QCOMPARE(fresh.markers().underlineSettings().color, underline);
    QCOMPARE(fresh.markers().strikethroughSettings().color, strikethrough);
    // The marker pen and text boxes keep their own colours.
    QCOMPARE(fresh.drawing().markerColor(), 0xFFFFEB3Bu);
    QCOMPARE(fresh.drawing().textColor(), 0xFF000000u);
    // A tab already open keeps what it started with.
    QCOMPARE(open.drawing().penColor(), 0xFF2196F3u);
    QCOMPARE(open.markers().underlineSettings().color, 0xFF2196F3u);
}

namespace {

bool hasChinese(const QString& text) {
    // Besides the ideographs this matches CJK punctuation and full-width forms, so a Chinese comma
    // or bracket left in an English text is found too.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0x3000 && c.unicode() <= 0x303F) ||
               (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
    });
}

// English and dark until the end of the scope, then Chinese and light again.
auto englishAndDark() {
    applyInterfaceLanguage(InterfaceLanguage::english);
    applyTheme(AppTheme::darkTheme());
    // The caller has to keep the returned guard in a named variable: it switches back when
    // destroyed, and an unnamed one would do so at once.
    return qScopeGuard([] {
        applyInterfaceLanguage(InterfaceLanguage::chinese);
        applyTheme(AppTheme::lightTheme());
    });
}

// Lists the captions of a menu from top to bottom, each submenu's title followed by its entries,
// to any depth. Separators have no caption and are skipped.
QStringList texts(const QList<QAction*>& actions) {
    QStringList all;
    for (const QAction* action : actions) {
        if (action->isSeparator()) continue;
        all << action->text();
        if (action->menu()) all << texts(action->menu()->actions());
    }
    return all;
}

}  // namespace

void TestDrawing::overlaysFollowTheLanguageAndTheTheme() {
    SampleTab tab;
    CustomPdfViewer* viewer = tab.viewer;
    QWidget* viewport = viewer->viewport();
    viewer->setZoom(1.0, QPointF(0, 0));
    viewer->goToPage(1, false);
    viewport->repaint();
    auto* card = viewport->findChild<CustomTextSelectionControls*>();
    QVERIFY(card);
    // Reads the buttons again on every call, so the same check works before, during and after the
    // change of language.
    const auto cardTexts = [card] {
        QStringList all;
        for (const QToolButton* button : card->findChildren<QToolButton*>()) all << button->text();
        return all;
    };
    const QStringList chinese{QStringLiteral("高亮"), QStringLiteral("下划线"), QStringLiteral("删除线"),
                              QStringLiteral("复制"), QStringLiteral("翻译"), QStringLiteral("问AI")};
    QCOMPARE(cardTexts(), chinese);
    // Taken while the light theme is on, to prove later that this colour has left the style sheet
    // and come back again.
    const QString lightInk = themeColor("onSurface").name();
    {
        // Lives to the end of this block, so the checks after it see Chinese and the light theme
        // once more.
        const auto back = englishAndDark();
        // The selection card: its words and its colours follow at once.
        QCOMPARE(cardTexts(), (QStringList{"Highlight", "Underline", "Strikethrough", "Copy", "Translate", "Ask AI"}));
        // Measured in a 12-pixel font: an English word is often longer than the Chinese one, and a
        // button that kept its old width would cut it off.
        for (const QToolButton* button : card->findChildren<QToolButton*>()) {
            QFont font = button->font();
            font.setPixelSize(12);
            QVERIFY2(button->width() > QFontMetrics(font).horizontalAdvance(button->text()), qPrintable(button->text()));
        }
        // The lookup goes by the caption now shown, so the same button answers to "Copy" here and
        // to its Chinese name after the block.
        QToolButton* copy = card->button(QStringLiteral("Copy"));
        QVERIFY(copy);
        QVERIFY(copy->styleSheet().contains(themeColor("onSurface").name()));
        // Looking for the dark colour alone would not show that the old one has been replaced.
        QVERIFY(!copy->styleSheet().contains(lightInk));

        // A stroke's menu, made in English.
        StrokePaint ink;
        ink.color = 0xFF000000;
        ink.style = PaintingStyle::stroke;
        ink.strokeWidth = 2;
        tab.screen.markers().addStroke(
            std::make_shared<Stroke>(QList<QPointF>{{100, 100}, {150, 150}}, 1, ink, std::make_shared<Pen>()), 1);
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier,
                          (viewer->pageRectInView(1).topLeft() + QPointF(125, 125) * viewer->zoom()).toPoint());
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = viewport->findChild<QMenu*>(QStringLiteral("strokeMenu"))));
        // Includes the entries of the submenus, so the names of the colours are checked along with
        // the top level.
        const QStringList shown = texts(menu->actions());
        QVERIFY2(shown.contains(QStringLiteral("Delete")) && shown.contains(QStringLiteral("Red")),
                 qPrintable(shown.join(", ")));
        for (const QString& text : shown) QVERIFY2(!hasChinese(text), qPrintable(text));
        menu->close();

        // The text box editor, opened in English, turns Chinese with the interface.
        tab.screen.drawing().switchTool(ToolType::text);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                          (viewer->pageRectInView(1).topLeft() + QPointF(40, 40)).toPoint());
        TextInputOverlay* editor = nullptr;
        QTRY_VERIFY((editor = viewport->findChild<TextInputOverlay*>()));
        QCOMPARE(editor->field()->placeholderText(), QStringLiteral("Type text..."));
        QCOMPARE(editor->saveButton()->toolTip(), QStringLiteral("Save"));
        QCOMPARE(editor->cancelButton()->toolTip(), QStringLiteral("Cancel"));
        // The language changes while the editor is open, so its texts have to be set again on the
        // living widget. The guard later applies Chinese a second time, which changes nothing.
        applyInterfaceLanguage(InterfaceLanguage::chinese);
        QCOMPARE(editor->field()->placeholderText(), QStringLiteral("输入文字..."));
        QCOMPARE(editor->cancelButton()->toolTip(), QStringLiteral("取消"));
    }
    QCOMPARE(cardTexts(), chinese);
    QVERIFY(card->button(QStringLiteral("复制"))->styleSheet().contains(lightInk));
}

void TestDrawing::namesAndMessagesInEnglish() {
    // Stored names stay the keys; what is shown follows the interface.
    QCOMPARE(translation::languageDisplayName(QStringLiteral("英语")), QStringLiteral("英语"));
    QCOMPARE(translation::serviceDisplayName(QStringLiteral("baidu")), QStringLiteral("百度翻译"));
    // Held to the end of the function, so everything below is checked in English.
    const auto back = englishAndDark();
    QCOMPARE(translation::languageDisplayName(QStringLiteral("英语")), QStringLiteral("English"));
    QCOMPARE(translation::languageDisplayName(translation::autoDetect), QStringLiteral("Auto"));
    QCOMPARE(translation::languageDisplayName(QStringLiteral("繁体中文")), QStringLiteral("Traditional Chinese"));
    QCOMPARE(translation::languageDisplayName(QStringLiteral("克林贡语")), QStringLiteral("Klingon"));
    QCOMPARE(translation::languageDisplayName(QStringLiteral("Esperanto")),
             QStringLiteral("Esperanto"));  // unknown: as it is
    // Every language of every service has an English name, and no service shows two alike.
    using Tables = QList<const translation::LanguageTable*>;
    for (const translation::LanguageTable* table :
         Tables{&translation::baiduLanguages(), &translation::caiyunLanguages(), &translation::niutransLanguages(),
                &translation::volcengineLanguages(), &translation::youdaoLanguages(), &translation::bingLanguages(),
                &translation::deeplLanguages(), &translation::googleLanguages(), &translation::yandexLanguages()}) {
        // Started anew for each service: two services may well share a language name, but one list
        // must not show the same name twice.
        QSet<QString> seen;
        for (const auto& [name, code] : *table) {
            // The table's own name is the key and stays in Chinese; only the name looked up from
            // it follows the interface.
            const QString shown = translation::languageDisplayName(name);
            QVERIFY2(!hasChinese(shown), qPrintable(name));
            QVERIFY2(!seen.contains(shown), qPrintable(shown));
            seen.insert(shown);
        }
    }
    for (const auto& [id, name] : translation::translationServiceMap()) {
        QVERIFY2(!hasChinese(name), qPrintable(id));
        // The map and the single lookup are two ways to the same name, and they have to agree in
        // the language now set.
        QCOMPARE(translation::serviceDisplayName(id), name);
    }
    QCOMPARE(translation::serviceDisplayName(QStringLiteral("baidu")), QStringLiteral("Baidu Translate"));
    // An id that is not in the map comes back as it is, so the user still sees something
    // meaningful.
    QCOMPARE(translation::serviceDisplayName(QStringLiteral("myOwn")), QStringLiteral("myOwn"));
    for (const pdf::OpenError error :
         {pdf::OpenError::fileMissing, pdf::OpenError::notAFile, pdf::OpenError::unreadable, pdf::OpenError::notPdf,
          pdf::OpenError::damaged, pdf::OpenError::passwordRequired, pdf::OpenError::wrongPassword}) {
        const QString message = pdf::openErrorMessage(error);
        // An empty text would pass the check for Chinese characters, so it is ruled out first.
        QVERIFY(!message.isEmpty());
        QVERIFY2(!hasChinese(message), qPrintable(message));
    }
    QCOMPARE(pdf::openErrorMessage(pdf::OpenError::wrongPassword), QStringLiteral("Wrong password"));
    QCOMPARE(sortOptionLabel(SortOption::fileSize), QStringLiteral("File size"));
    const QString sample = QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf");
    // Source and target are the same path. The call refuses with an error text and does not write,
    // so the sample stays usable for the other cases.
    QCOMPARE(pdf::writeAnnotatedCopy(sample, sample, {}).error,
             QStringLiteral("The original file cannot be overwritten; choose another name or location"));
}

// Builds a full application with widgets, which the reader tabs need. The slots defined below it
// run as well, because they are found through the class's declarations and not by their place in
// the file.
QTEST_MAIN(TestDrawing)
// ---- Stroke widths in page points ----

void TestDrawing::toolWidthsArePagePointsAtAnyZoom_data() {
    QTest::addColumn<ToolType>("tool");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("pen at 100%") << ToolType::pen << 1.0;
    // An uneven zoom: if the width were divided by the scale, 2 would become about 0.94 and the
    // comparison would fail.
    QTest::newRow("pen at 212%") << ToolType::pen << 2.12;
    QTest::newRow("marker at 50%") << ToolType::marker << 0.5;
    QTest::newRow("shape at 300%") << ToolType::shape << 3.0;
}

void TestDrawing::toolWidthsArePagePointsAtAnyZoom() {
    QFETCH(ToolType, tool);
    QFETCH(qreal, scale);
    Fixture f;
    // The three widths all differ, so a tool that took another one's setting would be noticed.
    f.drawing.setPenWidth(2);
    f.drawing.setMarkerWidth(24);
    f.drawing.setShapeWidth(3.5);
    f.drawing.switchTool(tool);
    f.drag(1, scale, {{10, 10}, {40, 20}, {80, 60}});
    QCOMPARE(f.strokes(1).size(), 1);
    const double expected = tool == ToolType::pen ? 2 : tool == ToolType::marker ? 24 : 3.5;
    QCOMPARE(f.strokes(1).first()->paint.strokeWidth, expected);
}

void TestDrawing::strokeMenuMarksTheCurrentWidth_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("checked");
    QTest::newRow("one of the offered widths") << 2.0 << QStringLiteral("2");
    QTest::newRow("a wide marker line") << 24.0 << QStringLiteral("24");
    // The value is 2 / 2.12, a width of 2 divided by a zoom of 212 %. The menu shows it with one
    // decimal, as 0.9.
    QTest::newRow("drawn before widths were in points") << 0.9433962264 << QStringLiteral("0.9");
}

void TestDrawing::strokeMenuMarksTheCurrentWidth() {
    QFETCH(double, width);
    QFETCH(QString, checked);
    SampleTab tab;
    CustomPdfViewer* viewer = tab.viewer;
    QWidget* viewport = viewer->viewport();
    viewer->setZoom(1.0, QPointF(0, 0));
    viewer->goToPage(1, false);
    viewport->repaint();
    StrokePaint ink;
    ink.color = 0xFF000000;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = width;
    const auto line = std::make_shared<Stroke>(QList<QPointF>{{100, 100}, {150, 150}}, 1, ink, std::make_shared<Pen>());
    tab.screen.markers().addStroke(line, 1);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier,
                      (viewer->pageRectInView(1).topLeft() + QPointF(125, 125) * viewer->zoom()).toPoint());
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = viewport->findChild<QMenu*>(QStringLiteral("strokeMenu"))));
    // Collects every checked entry, so the comparison also fails if none or more than one is
    // marked.
    QStringList marked;
    QStringList all;
    for (QAction* a : menu->findChild<QMenu*>(QStringLiteral("strokeWidths"))->actions()) {
        all << a->text();
        if (a->isChecked()) marked << a->text();
    }
    QCOMPARE(marked, QStringList{checked});
    QVERIFY2(all.contains(QStringLiteral("5")), qPrintable(all.join(QLatin1Char('|'))));  // the usual widths stay on offer
    // Another width from the menu is the stroke's width, in points.
    for (QAction* a : menu->findChild<QMenu*>(QStringLiteral("strokeWidths"))->actions())
        if (a->text() == QStringLiteral("5")) a->trigger();
    // The menu changes the stroke itself, which is why the pointer made above shows the new width.
    QCOMPARE(line->paint.strokeWidth, 5.0);
    menu->close();
}

#include "test_drawing.moc"
