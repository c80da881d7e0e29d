#include "platform/pdf/pdf_document.h"
#include "support/await.h"
#include "support/capture_stdout.h"
#include "support/pdf_builder.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/overlay_marker/widgets/marker_overlay.h"

#include <QImage>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>
#include <QtMath>
#include <QtTest>

using namespace pagora;

class TestMarkup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void underlinePaths();
    void applyMarkMakesOneMarkerPerPageOfTheSelection();
    void settingsApplyToNewMarkupsOnly();
    void paintsWhereTheTextIs_data();
    void paintsWhereTheTextIs();
    void markersFromTheNotesFile();
    void markupOverTwoLinesMarksEachLine();

    // Note marks, comment tooltips and the markup's menu.
    void noteMarkFollowsTheZoom_data();
    void noteMarkFollowsTheZoom();
    void commentToolTipWrapsAndShowsMarkupAsText();
    void markupOnAViewTellsItsCommentAndOpensItsMenuAtThePointer();

private:
    QTemporaryDir _dir;
    pdf::PdfDocumentPtr _document;
    std::shared_ptr<const pdf::PageText> _texts[2];
};

namespace {

BookPtr book() {
    return std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"),
                                  QStringLiteral("/b.pdf"), QString());
}

struct Fixture {
    QTemporaryDir dir;
    MarkerViewModel vm{std::make_unique<ArchiveRepository>(dir.path())};
    Fixture() { test::await(vm.loadArchive(book())); }
};

PageTextRanges selectionOn(int page, int start = 0, int end = 4) {
    return {page, {{start, end}}, QRectF(72, 700, 40, 12)};
}

// The end points of a path's drawn pieces: (x of the move, x of the piece's last point).
QList<std::pair<qreal, qreal>> pieces(const QPainterPath& path) {
    QList<std::pair<qreal, qreal>> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) result.append({e.x, e.x});
        else result.last().second = e.x;
    }
    return result;
}

QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

bool isWhite(QRgb pixel) { return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245; }

}  // namespace

void TestMarkup::initTestCase() {
    // One line of text on an upright page and on a page turned a quarter.
    test::PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int resources = test::helveticaResources(pdf);
    const int upright = pdf.add(test::textPage(pdf, pages, resources, "Marked words here"));
    const int turned = pdf.add(test::textPage(pdf, pages, resources, "Marked words here", 612, 792, " /Rotate 90"));
    pdf.set(pages, "<< /Type /Pages /Kids [" + test::PdfBuilder::ref(upright) + " " + test::PdfBuilder::ref(turned) +
                       "] /Count 2 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + test::PdfBuilder::ref(pages) + " >>");
    const QString path = _dir.filePath(QStringLiteral("markup.pdf"));
    QVERIFY(test::writeFile(path, pdf.build(catalog)));
    _document = pdf::PdfDocument::openBlocking(path).document;
    QVERIFY(_document);
    for (int page = 1; page <= 2; ++page) {
        QFuture<std::shared_ptr<const pdf::PageText>> text = _document->pageText(page);
        text.waitForFinished();
        _texts[page - 1] = text.result();
        QVERIFY(_texts[page - 1] && _texts[page - 1]->text().startsWith(QStringLiteral("Marked")));
    }
}

void TestMarkup::underlinePaths() {
    const QPointF start(10, 50);
    const auto at = [&](qreal width) { return start + QPointF(width, 0); };

    QCOMPARE(pieces(getUnderlinePath(UnderlineStyle::dashed, start, at(12))),
             (QList<std::pair<qreal, qreal>>{{10, 15}, {20, 22}}));  // the last dash cut at the end

    // Dots of diameter 2 at 0, 4 and 8.
    const QList<QPolygonF> dots = getUnderlinePath(UnderlineStyle::dotted, start, at(9)).toSubpathPolygons();
    QCOMPARE(dots.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QRectF box = dots[i].boundingRect();
        QVERIFY(qAbs(box.center().x() - (10 + 4 * i)) < 1e-6 && qAbs(box.center().y() - 50) < 1e-6);
        QVERIFY(qAbs(box.width() - 2) < 1e-6);
    }

    // Two waves of 6, then a half of 2 whose control point is 2 above the line.
    const QPainterPath wavy = getUnderlinePath(UnderlineStyle::wavy, start, at(14));
    QCOMPARE(wavy.elementCount(), 1 + 5 * 3);  // each quadratic half is stored as a cubic
    const QList<qreal> ends{13, 16, 19, 22, 24};
    for (int i = 0; i < 5; ++i) {
        const QPainterPath::Element end = wavy.elementAt(3 + 3 * i);
        QCOMPARE(QPointF(end), QPointF(ends[i], 50));
    }
    // Back from the cubic's first control point to the quadratic one: q = (3 c1 - p0) / 2.
    const QPointF last = (3 * QPointF(wavy.elementAt(13)) - QPointF(22, 50)) / 2;
    QVERIFY((last - QPointF(23, 48)).manhattanLength() < 1e-6);
    const QPointF first = (3 * QPointF(wavy.elementAt(1)) - start) / 2;
    QVERIFY((first - QPointF(11.5, 48)).manhattanLength() < 1e-6);

    // No width: nothing but the solid line, which still goes to its end point.
    for (const UnderlineStyle style : {UnderlineStyle::dashed, UnderlineStyle::dotted, UnderlineStyle::wavy})
        QVERIFY(getUnderlinePath(style, start, start).isEmpty());
    const QPainterPath solid = getUnderlinePath(UnderlineStyle::solid, start, QPointF(10, 53));
    QCOMPARE(solid.elementCount(), 2);
    QCOMPARE(QPointF(solid.elementAt(1)), QPointF(10, 53));
}

void TestMarkup::applyMarkMakesOneMarkerPerPageOfTheSelection() {
    Fixture f;
    QSignalSpy changed(&f.vm, &MarkerViewModel::changed);
    f.vm.applyMark(MarkerType::highlight);  // nothing selected
    QVERIFY(f.vm.archive()->markers.isEmpty());
    QVERIFY(!f.vm.canUndo());
    QCOMPARE(changed.count(), 0);

    f.vm.selectedTextRanges = {selectionOn(3, 10, 40), selectionOn(4, 0, 12)};
    f.vm.setMarkupColor(MarkerType::highlight, 0x10FF0000);  // nearly transparent red
    f.vm.applyMark(MarkerType::highlight);
    QCOMPARE(f.vm.history().undoStack.size(), 2);
    const MarkerPtr three = f.vm.archive()->markers.value(3).value(0);
    const MarkerPtr four = f.vm.archive()->markers.value(4).value(0);
    QVERIFY(three && four);
    QCOMPARE(three->textRanges->ranges, (QList<TextRange>{{10, 40}}));
    QCOMPARE(four->pageNumber, 4);
    QCOMPARE(three->paint.color, quint32(0xB3FF0000));  // opacity 0.7, whatever the colour's alpha
    QCOMPARE(three->paint.style, PaintingStyle::fill);
    QCOMPARE(three->tool->type(), MarkerType::highlight);

    // The selection stays: applying again marks the same text once more.
    QCOMPARE(f.vm.selectedTextRanges.size(), 2);
    f.vm.setUnderlineStyle(UnderlineStyle::wavy);
    f.vm.setMarkupWidth(MarkerType::underline, 2.5);
    f.vm.applyMark(MarkerType::underline);
    QCOMPARE(f.vm.archive()->markers.value(3).size(), 2);
    const MarkerPtr underline = f.vm.archive()->markers.value(3).last();
    QCOMPARE(underline->paint.color, quint32(0xFF2196F3));
    QCOMPARE(underline->paint.strokeWidth, 2.5);
    QCOMPARE(underline->paint.style, PaintingStyle::stroke);
    QCOMPARE(static_cast<const UnderlineMarkerTool&>(*underline->tool).style, UnderlineStyle::wavy);
    f.vm.applyMark(MarkerType::strikethrough);
    QCOMPARE(f.vm.archive()->markers.value(4).last()->paint.color, quint32(0xFFF44336));
    QCOMPARE(f.vm.history().undoStack.size(), 6);

    f.vm.undo();  // the strikethrough, page by page
    f.vm.undo();
    QCOMPARE(f.vm.archive()->markers.value(3).size(), 2);
    QCOMPARE(f.vm.archive()->markers.value(4).last()->tool->type(), MarkerType::underline);
}

void TestMarkup::settingsApplyToNewMarkupsOnly() {
    Fixture f;
    QCOMPARE(f.vm.highlightSettings().color, quint32(0xFFFFEB3B));
    QCOMPARE(f.vm.underlineSettings().style, UnderlineStyle::solid);
    QCOMPARE(f.vm.getMarkupWidth(MarkerType::underline), 0.8);
    QCOMPARE(f.vm.getMarkupWidth(MarkerType::strikethrough), 0.8);
    QCOMPARE(f.vm.getMarkupWidth(MarkerType::highlight), 0.0);

    QSignalSpy changed(&f.vm, &MarkerViewModel::changed);
    f.vm.setMarkupWidth(MarkerType::strikethrough, 3);
    f.vm.setMarkupWidth(MarkerType::highlight, 3);  // a highlight has no width
    QCOMPARE(changed.count(), 0);  // the toolbar refreshes its own menu
    QCOMPARE(f.vm.getMarkupWidth(MarkerType::strikethrough), 3.0);
    QCOMPARE(f.vm.getMarkupWidth(MarkerType::highlight), 0.0);
    f.vm.setMarkupColor(MarkerType::underline, 0xFF00FF00);
    f.vm.setUnderlineStyle(UnderlineStyle::dotted);
    QCOMPARE(changed.count(), 2);

    // An underline keeps its paint after the width changes: the page looks the same.
    f.vm.selectedTextRanges = {{1, {{0, 6}}, _texts[0]->pdfBoundsOf(0, 6)}};
    f.vm.applyMark(MarkerType::underline);
    const pdf::PageGeometry& geometry = _document->geometry(1);
    const QRectF page(QPointF(0, 0), geometry.size() * 2);
    auto render = [&] {
        QImage image = blank(page.size().toSize());
        QPainter painter(&image);
        f.vm.paintMarkers(painter, page, 1, geometry, _texts[0].get());
        return image;
    };
    test::CaptureStdout quiet;
    const QImage before = render();
    f.vm.setMarkupWidth(MarkerType::underline, 6);
    QCOMPARE(render(), before);
    QVERIFY(before != blank(before.size()));
}

void TestMarkup::paintsWhereTheTextIs_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("upright, 150 %") << 1 << 1.5;
    QTest::newRow("turned a quarter, 300 %") << 2 << 3.0;
}

void TestMarkup::paintsWhereTheTextIs() {
    QFETCH(int, page);
    QFETCH(qreal, zoom);
    const pdf::PageText& text = *_texts[page - 1];
    const pdf::PageGeometry& geometry = _document->geometry(page);
    const QRectF displayed(QPointF(20, 30), geometry.size() * zoom);
    // "Marked" and "here": one highlighted, one struck through; "words" underlined.
    const int words = static_cast<int>(text.text().indexOf(QStringLiteral("words")));
    const int here = static_cast<int>(text.text().indexOf(QStringLiteral("here")));
    auto marker = [&](quint32 color, std::shared_ptr<MarkerTool> tool, int start, int end) {
        StrokePaint paint;
        paint.color = color;
        paint.strokeWidth = 1.5;
        paint.style = tool->type() == MarkerType::underline ? PaintingStyle::stroke : PaintingStyle::fill;
        return Marker::fromSelection(paint, std::move(tool), {page, {{start, end}}, std::nullopt});
    };
    const QList<MarkerPtr> markers{
        marker(0xB3FFEB3B, std::make_shared<HighlightMarkerTool>(), 0, 6),
        marker(0xFF0000FF, std::make_shared<UnderlineMarkerTool>(UnderlineStyle::solid), words, words + 5),
        marker(0xFFFF0000, std::make_shared<StrikethroughMarkerTool>(), here, here + 4),
    };
    QImage image = blank(QSize(qCeil(displayed.right()) + 20, qCeil(displayed.bottom()) + 20));
    test::CaptureStdout console;
    {
        QPainter painter(&image);
        QVERIFY(paintMarkers(painter, displayed, markers, geometry, &text));  // the points were stored
    }
    QCOMPARE(QString::fromUtf8(console.text()).count(QStringLiteral("DEBUG: Processing marker with 1 ranges")), 3);

    // A point of a text box, given as fractions across (left to right) and up (bottom to top) the
    // text's own lines, on the image.
    auto inBox = [&](int start, int end, qreal across, qreal up) {
        const QRectF box = *text.pdfBoundsOf(start, end);  // y up: top() is the text's bottom
        const QPointF pdfPoint(box.left() + across * box.width(), box.top() + up * box.height());
        return geometry.pageToDisplay(displayed).map(geometry.pdfToPage(pdfPoint)).toPoint();
    };
    const QRgb highlighted = image.pixel(inBox(0, 6, 0.5, 0.5));
    QVERIFY2(qRed(highlighted) > 240 && qGreen(highlighted) > 220 && qBlue(highlighted) < 150, "the highlight fills its box");
    QVERIFY(isWhite(image.pixel(inBox(0, 6, 0.5, 2.5))));  // nothing above the line

    const QRgb under = image.pixel(inBox(words, words + 5, 0.5, 0));
    QVERIFY2(qBlue(under) > 200 && qRed(under) < 120, "the underline runs along the text's bottom");
    QVERIFY(isWhite(image.pixel(inBox(words, words + 5, 0.5, 0.5))));
    QVERIFY(isWhite(image.pixel(inBox(words, words + 5, 0.5, 1))));  // not along the top

    const QRgb through = image.pixel(inBox(here, here + 4, 0.5, 0.5));
    QVERIFY2(qRed(through) > 200 && qBlue(through) < 120, "the strikethrough crosses the middle");
    QVERIFY(isWhite(image.pixel(inBox(here, here + 4, 0.5, 0.1))));

    // Each marker now has the two points of its box, (left, top) and (right, bottom) in PDF space.
    const QRectF box = *text.pdfBoundsOf(0, 6);
    QCOMPARE(markers[0]->points, (QList<QPointF>{{box.left(), box.bottom()}, {box.right(), box.top()}}));
}

void TestMarkup::markersFromTheNotesFile() {
    // Read from a file: no text ranges, only the two points.
    const QRectF box = *_texts[0]->pdfBoundsOf(0, 6);
    StrokePaint paint;
    paint.color = 0xFF00C000;
    const auto make = [&](QList<QPointF> points) {
        return std::make_shared<Marker>(LocalDateTime::now(), paint, 1, std::move(points),
                                        std::make_shared<HighlightMarkerTool>());
    };
    const pdf::PageGeometry& geometry = _document->geometry(1);
    const QRectF displayed(QPointF(0, 0), geometry.size());
    auto render = [&](const QList<MarkerPtr>& markers) {
        QImage image = blank(displayed.size().toSize());
        QPainter painter(&image);
        paintMarkers(painter, displayed, markers, geometry, _texts[0].get());
        return image;
    };

    test::CaptureStdout console;
    const QImage lone = render({make({box.topLeft()})});
    QCOMPARE(lone, blank(lone.size()));  // one point: skipped
    QVERIFY(QString::fromUtf8(console.text()).contains(QStringLiteral(" DEBUG: Processing marker with 1 points")));

    const QImage drawn = render({make({{box.left(), box.bottom()}, {box.right(), box.top()}})});
    const QPoint centre = geometry.pdfToDisplay(box, displayed).center().toPoint();
    QCOMPARE(QColor(drawn.pixel(centre)).green() > 150 && QColor(drawn.pixel(centre)).red() < 60, true);

    // Nothing is painted before the book's notes have been read.
    QTemporaryDir dir;
    MarkerViewModel unloaded{std::make_unique<ArchiveRepository>(dir.path())};
    QImage image = blank(displayed.size().toSize());
    QPainter painter(&image);
    unloaded.paintMarkers(painter, displayed, 1, geometry, _texts[0].get());
    painter.end();
    QCOMPARE(image, blank(image.size()));
}

void TestMarkup::markupOverTwoLinesMarksEachLine() {
    // "The first line of text" over "and the second line"; selected: "line of text" to "and the s".
    test::PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int resources = test::helveticaResources(pdf);
    const int content =
        pdf.add(test::PdfBuilder::stream("BT /F1 12 Tf 72 720 Td (The first line of text) Tj 0 -16 Td (and the second line) Tj ET"));
    const int page = pdf.add("<< /Type /Page /Parent " + test::PdfBuilder::ref(pages) +
                             " /MediaBox [0 0 612 792] /Resources " + test::PdfBuilder::ref(resources) + " /Contents " +
                             test::PdfBuilder::ref(content) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + test::PdfBuilder::ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + test::PdfBuilder::ref(pages) + " >>");
    const QString path = _dir.filePath(QStringLiteral("two-lines.pdf"));
    QVERIFY(test::writeFile(path, pdf.build(catalog)));
    const pdf::PdfDocumentPtr document = pdf::PdfDocument::openBlocking(path).document;
    QVERIFY(document);
    QFuture<std::shared_ptr<const pdf::PageText>> reading = document->pageText(1);
    reading.waitForFinished();
    const std::shared_ptr<const pdf::PageText> text = reading.result();
    const QString all = text->text();
    const int start = static_cast<int>(all.indexOf(QStringLiteral("line of")));
    const int end = static_cast<int>(all.indexOf(QStringLiteral("second"))) + 1;
    QVERIFY(start > 0 && end > start);

    Fixture f;
    f.vm.selectedTextRanges = {{1, {{start, end}}, text->pdfBoundsOf(start, end), text->pdfLineBoxesOf(start, end)}};
    for (const MarkerType type : {MarkerType::highlight, MarkerType::underline}) {
        f.vm.applyMark(type);
        const MarkerPtr marker = f.vm.archive()->markers.value(1).last();
        QCOMPARE(marker->pdfBoxes().size(), 2);
        const pdf::PageGeometry& geometry = document->geometry(1);
        const QRectF shown(QPointF(0, 0), geometry.size());
        const auto render = [&](const MarkerPtr& m) {
            QImage image = blank(shown.size().toSize());
            QPainter painter(&image);
            paintMarkers(painter, shown, {m}, geometry, text.get());
            return image;
        };
        const QImage drawn = render(marker);
        // Marked: under or over the selected words of both lines. Not marked: the first line before
        // the selection and the second line after it.
        // Down the middle of the characters' boxes, clear of the lines above and below (the
        // boxes of two lines overlap a little), to the underline's place at the bottom.
        const auto markedNear = [&](int from, int to, int below = 0) {
            const QRectF box = *text->boundsOf(from, to);
            const int x = qRound(box.center().x());
            for (int y = qCeil(box.top()) + 3; y <= qFloor(box.bottom()) + below; ++y)
                if (!isWhite(drawn.pixel(x, y))) return true;
            return false;
        };
        QVERIFY(markedNear(start, start + 4, 1));
        QVERIFY(markedNear(end - 5, end - 1, 1));  // "and t"
        QVERIFY(!markedNear(0, 3, -3));             // "The"
        QVERIFY(!markedNear(end + 1, end + 5, -3));  // "cond"
        // Read back from the notes file, it draws the same.
        const MarkerPtr back = Marker::fromJson(nlohmann::ordered_json::parse(marker->toJson().dump()));
        QCOMPARE(render(back), drawn);
    }
}

// Note marks, comment tooltips and the markup's menu.

namespace {

// A highlight over "Marked" on the first page, as read from the notes file.
MarkerPtr markedWord(const pdf::PageText& text, const QString& comment = {}) {
    const QRectF box = *text.pdfBoundsOf(0, 6);
    StrokePaint paint;
    paint.color = 0xB3FFEB3B;
    auto marker = std::make_shared<Marker>(LocalDateTime::now(), paint, 1,
                                           QList<QPointF>{{box.left(), box.bottom()}, {box.right(), box.top()}},
                                           std::make_shared<HighlightMarkerTool>());
    marker->comment = comment;
    return marker;
}

}  // namespace

void TestMarkup::noteMarkFollowsTheZoom_data() {
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<qreal>("side");
    QTest::newRow("50 %: the least size") << 0.5 << MarkerOverlayBuilder::noteMarkMinPixels;
    QTest::newRow("100 %") << 1.0 << MarkerOverlayBuilder::noteMarkPoints;
    QTest::newRow("200 %") << 2.0 << 2 * MarkerOverlayBuilder::noteMarkPoints;
    QTest::newRow("400 %: the greatest size") << 4.0 << MarkerOverlayBuilder::noteMarkMaxPixels;
}

void TestMarkup::noteMarkFollowsTheZoom() {
    QFETCH(qreal, zoom);
    QFETCH(qreal, side);
    const pdf::PageText& text = *_texts[0];
    const pdf::PageGeometry& geometry = _document->geometry(1);
    const QRectF displayed(QPointF(10, 10), geometry.size() * zoom);
    const QList<QRectF> boxes = markerRectsInDisplay(*markedWord(text), geometry, displayed);
    const QRectF mark = MarkerOverlayBuilder::noteMarkRect(boxes, zoom);
    QCOMPARE(mark.size(), QSizeF(side, side));
    QVERIFY(mark.left() >= boxes.last().right());
    // Past the marked word, over the top of the next one at most: its lowercase letters stay clear.
    const int next = static_cast<int>(text.text().indexOf(QStringLiteral("words")));
    const QRectF letter = geometry.pdfToDisplay(*text.pdfBoundsOf(next, next + 1), displayed);
    QVERIFY2(mark.intersected(letter).height() <= letter.height() * 0.3,
             qPrintable(QStringLiteral("the mark covers %1 of %2 px").arg(mark.intersected(letter).height()).arg(letter.height())));
}

void TestMarkup::commentToolTipWrapsAndShowsMarkupAsText() {
    const QFont font = QToolTip::font();
    const QString comment = QStringLiteral(
        "A definition worth keeping: <b>bold</b> & <i>not</i> markup, said in a sentence long enough to run on "
        "well past the width of any tooltip: https://example.org/a/long/address/without/any/space/in/it/at/all.\n这一段中文没有空格，也要在提示框的宽度之内折行，不能一直延伸到窗口之外去。这一段中文没有空格。");
    const QString tip = MarkerOverlayBuilder::commentToolTip(comment, font);
    QVERIFY(Qt::mightBeRichText(tip));
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(tip);
    const QString shown = document.toPlainText();
    // Every word there, the markup as typed, nothing but line breaks added.
    QCOMPARE(QString(shown).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
             QString(comment).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 4, qPrintable(shown));
    for (const QString& line : lines)
        QVERIFY2(QFontMetricsF(font).horizontalAdvance(line) <= MarkerOverlayBuilder::toolTipWidth, qPrintable(line));
    QVERIFY(shown.contains(QStringLiteral("all.\n这一段")));  // the comment's own break kept

    // A short comment is one line, spaces as typed.
    QTextDocument one;
    one.setHtml(MarkerOverlayBuilder::commentToolTip(QStringLiteral("a  b <c>"), font));
    QCOMPARE(one.toPlainText(), QStringLiteral("a  b <c>"));
}

void TestMarkup::markupOnAViewTellsItsCommentAndOpensItsMenuAtThePointer() {
    PageViewOptions options;
    options.path = _dir.filePath(QStringLiteral("markup.pdf"));
    options.readOnly = true;
    options.startZoom = 1;
    CustomPdfViewer viewer(options, nullptr);
    viewer.resize(700, 500);
    viewer.show();
    viewer.openDocument();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.isReady(), 20000);
    Fixture f;
    const QString comment = QStringLiteral("一个很长的评论，").repeated(5);  // too wide, though narrower than the screen
    const MarkerPtr marker = markedWord(*_texts[0], comment);
    f.vm.addMarker(marker);
    auto* overlay = new MarkerOverlayBuilder(&viewer, &f.vm);
    viewer.addPageOverlay(overlay);
    QWidget* viewport = viewer.viewport();
    const QRectF box = markerRectsInDisplay(*marker, viewer.document()->geometry(1), viewer.pageRectInView(1)).value(0);
    QVERIFY(viewport->rect().contains(box.toAlignedRect()));
    const QPoint inside = box.center().toPoint();

    // Resting on it: the comment in lines of the tooltip's width.
    QTest::mouseMove(viewport, inside - QPoint(3, 0));
    QTest::mouseMove(viewport, inside);
    QTRY_VERIFY(QToolTip::isVisible());
    QWidget* tip = nullptr;
    for (QWidget* each : QApplication::topLevelWidgets())
        if (each->objectName() == QStringLiteral("qtooltip_label") && each->isVisible()) tip = each;
    QVERIFY(tip);
    QVERIFY2(tip->width() <= MarkerOverlayBuilder::toolTipWidth + 40, qPrintable(QString::number(tip->width())));
    QCOMPARE(QToolTip::text(), MarkerOverlayBuilder::commentToolTip(comment, QToolTip::font()));
    QToolTip::hideText();

    // A right click: the menu's corner at the pointer.
    const QPoint click = inside + QPoint(7, 2);
    {
        test::CaptureStdout quiet;  // the menu's console lines
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, click);
    }
    QTRY_VERIFY(overlay->menu() && overlay->menu()->isVisible());
    QCOMPARE(overlay->menu()->geometry().topLeft(), viewport->mapToGlobal(click));
    overlay->menu()->close();
}

QTEST_MAIN(TestMarkup)
#include "test_markup.moc"
