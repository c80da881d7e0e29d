// Annotations brought in from a PDF: every kind of the reader's own written into a PDF and read
// back gives the same annotations; the reader offers the PDF's annotations once, draws them itself
// once they are in, and `pagora --import-annotations` does the same without a window.

#include "platform/pdf/annotated_copy.h"
#include "platform/pdf/pdf_document.h"
#include "support/pdf_builder.h"
#include "ui/export/annotated_export.h"
#include "ui/export/annotation_import.h"
#include "ui/overlay_canvas/painters/stroke_painter.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/widgets/lsb/annotation_list.h"
#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "utils/file_utils.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;

namespace {

// Colours are written 0xAARRGGBB, so the alpha travels with the colour: 0x80FFEB3B is a half
// transparent yellow. A caller that gives no width gets 2.0.
StrokePaint line(quint32 colour, double width = 2.0) {
    StrokePaint paint;
    paint.color = colour;
    paint.style = PaintingStyle::stroke;
    paint.strokeWidth = width;
    paint.cap = StrokeCap::round;
    paint.join = StrokeJoin::round;
    return paint;
}

// Two points are all a shape stores; its outline is worked out from them when it is drawn or
// described. Without a fill the inside stays nullopt, which is different from a transparent fill:
// describe() prints "-" for it.
StrokePtr shape(int page, ShapeType type, QPointF a, QPointF b, quint32 colour, std::optional<quint32> fill = {}) {
    std::optional<StrokePaint> inside;
    if (fill) {
        inside = StrokePaint();
        inside->color = *fill;
        inside->style = PaintingStyle::fill;
    }
    return std::make_shared<Stroke>(QList<QPointF>{a, b}, page, line(colour), std::make_shared<Shape>(type, inside));
}

// One of every kind the reader makes, over three pages.
ArchivePtr everyKind() {
    // Four markups and nine strokes make 13 records, and the cases below count on the spread: two
    // markers each on pages 1 and 2, then two, three and four strokes on pages 1, 2 and 3. Adding
    // a record here changes the numbers expected there, the texts shown to the user included.
    ArchivePtr archive = Archive::empty();
    // The page goes in twice, as the archive's key and in the marker itself, and both must agree.
    // The boxes are in PDF coordinates, with y growing upwards.
    const auto markup = [&](int page, std::shared_ptr<MarkerTool> tool, quint32 colour, QList<QRectF> lines, QString comment = {}) {
        StrokePaint paint;
        paint.color = colour;
        auto marker = std::make_shared<Marker>(LocalDateTime::now(), paint, page, Marker::pointsOfLines(lines), std::move(tool));
        marker->comment = comment;
        archive->markers.append(page, marker);
    };
    markup(1, std::make_shared<HighlightMarkerTool>(), 0xCCFFEB3B, {{72, 700, 200, 14}}, QStringLiteral("关键的一句"));
    // Two boxes in one call make one marker over two lines, not two markers, so the import has to
    // bring both lines back as a single record.
    markup(1, std::make_shared<UnderlineMarkerTool>(), 0xFF2196F3, {{72, 650, 180, 14}, {72, 634, 90, 14}});
    // The same kind of tool as the one above with another style, so a round trip that dropped the
    // style would show up as a difference.
    markup(2, std::make_shared<UnderlineMarkerTool>(UnderlineStyle::wavy), 0xFF4CAF50, {{72, 600, 120, 14}});
    markup(2, std::make_shared<StrikethroughMarkerTool>(), 0xFFF44336, {{72, 560, 150, 14}}, QStringLiteral("wrong"));
    // The key is read from the stroke, so a stroke cannot be filed under a page other than its
    // own.
    const auto add = [&](StrokePtr stroke) { archive->strokes.append(stroke->pageNumber, stroke); };
    add(std::make_shared<Stroke>(QList<QPointF>{{100, 100}, {140, 130}, {190, 110}}, 1, line(0xFF000000, 3), std::make_shared<Pen>()));
    add(std::make_shared<Stroke>(QList<QPointF>{{100, 300}, {260, 300}}, 1, line(0x80FFEB3B, 12), std::make_shared<MTool>()));
    add(shape(2, ShapeType::line, {50, 50}, {200, 80}, 0xFF9C27B0));
    add(shape(2, ShapeType::arrow, {220, 90}, {300, 40}, 0xFFF44336));
    // Outline and fill differ in alpha (0xFF against 0x40, about a quarter opaque), so an import
    // that used one opacity for both would not match.
    add(shape(2, ShapeType::rectangle, {60, 200}, {180, 260}, 0xFF2196F3, 0x402196F3));
    add(shape(3, ShapeType::circle, {60, 100}, {160, 180}, 0xFF4CAF50));
    add(shape(3, ShapeType::triangle, {200, 100}, {280, 180}, 0xFFFF9800, 0xFFFFEB3B));
    add(shape(3, ShapeType::star, {300, 300}, {380, 380}, 0xFF795548));
    // A text stroke has one point, the place of the text. The text itself mixes Chinese, Latin and
    // a line break, and all three have to survive the PDF.
    add(std::make_shared<Stroke>(QList<QPointF>{{90, 420}}, 3, line(0xFF2196F3),
                                 std::make_shared<TextTool>(QStringLiteral("小结：two lines\nof text"), 16, 0xFF2196F3)));
    return archive;
}

// Each axis is compared on its own, so this is a square of 0.05 around the point and not a
// distance. Exact equality would be too strict for coordinates that have been written to a file
// and converted back.
bool near(QPointF a, QPointF b, qreal tolerance = 0.05) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// What a stroke looks like, to compare records that may be stored differently (the two corners of
// a box either way round): its kind, colours, width, text and drawn outline.
QString describe(const Stroke& stroke) {
    // Two strokes count as the same when these strings are equal, and a failing comparison then
    // shows in words what differs.
    QString kind = toolTypeName(stroke.tool->type());
    std::optional<quint32> fill;
    if (const auto* s = dynamic_cast<const Shape*>(stroke.tool.get())) {
        kind += QLatin1Char('/') + shapeTypeName(s->shapeType);
        if (s->fillPaint) fill = s->fillPaint->color;
    }
    QString text;
    if (const auto* t = dynamic_cast<const TextTool*>(stroke.tool.get()))
        text = QStringLiteral("%1 %2 %3").arg(t->text).arg(t->fontSize).arg(t->color, 8, 16);
    // One decimal is enough to tell shapes apart and hides tiny differences: 140.02 and 140.0 both
    // print as 140.0.
    QStringList outline;
    for (const QPointF& point : strokeOutline(stroke)) outline << QStringLiteral("(%1,%2)").arg(point.x(), 0, 'f', 1).arg(point.y(), 0, 'f', 1);
    // The outline of these two may start at another corner or run the other way round and still
    // look the same, so only the bounding box is kept. The test relies on shapeTypeName() ending
    // in these words.
    if (kind.endsWith(QLatin1String("circle")) || kind.endsWith(QLatin1String("rectangle"))) {
        const QRectF box = strokeOutline(stroke).boundingRect();
        outline = {QStringLiteral("[%1,%2 %3x%4]").arg(box.x(), 0, 'f', 1).arg(box.y(), 0, 'f', 1).arg(box.width(), 0, 'f', 1).arg(box.height(), 0, 'f', 1)};
    }
    // The last three values go into one arg() call on purpose: Qt then replaces them in a single
    // pass, so a percent sign in the text is not taken for a place marker. The width of a text
    // stroke is printed as 0, which leaves it out of the comparison.
    return QStringLiteral("p%1 %2 %3 w%4 fill %5 %6 %7")
        .arg(stroke.pageNumber)
        .arg(kind)
        .arg(stroke.paint.color, 8, 16)
        .arg(stroke.tool->type() == ToolType::text ? 0 : stroke.paint.strokeWidth)
        .arg(fill ? QString::number(*fill, 16) : QStringLiteral("-"), text, outline.join(QLatin1Char(' ')));
}

// A book for the annotations of everyKind; `pages` (3 or more) makes each test's book, and so
// its notes, its own.
QString bookOf(const QTemporaryDir& dir, int pages) {
    // Another page count gives other bytes, and with them another file hash, which is what a Book
    // is made with. An empty result means the file could not be written.
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    return test::writeFile(path, test::manyPages(pages)) ? path : QString();
}

}  // namespace

// The cases share one path: everyKind() becomes marks through annotationMarks(),
// writeAnnotatedCopy() puts them into a PDF, and that PDF is then read directly, opened in a
// reader or handed to the program itself. Stored notes outlive a case, so a new case needs a page
// count no other case uses.
class TestAnnotationImport : public QObject {
    Q_OBJECT
private slots:
    void exportThenImportGivesTheSameAnnotations() {
        QTemporaryDir dir;
        const QString book = bookOf(dir, 3);
        QVERIFY(!book.isEmpty());
        const ArchivePtr original = everyKind();
        const QString copy = dir.filePath(QStringLiteral("annotated.pdf"));
        QVERIFY(pdf::writeAnnotatedCopy(book, copy, annotationMarks(*original, QApplication::font())).written);
        const pdf::ReadAnnotations read = pdf::readAnnotations(copy);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // The marks alone are not enough to rebuild the records: the importer asks for the
        // geometry of each page, which only an opened document can give.
        const pdf::PdfDocumentPtr document = pdf::PdfDocument::openBlocking(copy).document;
        QVERIFY(document);
        const ImportedRecords back = importedRecords(read.marks, [&](int page) { return document->geometry(page); });

        // Markups: kind, colour, the boxes of their lines, the comment.
        QList<MarkerPtr> markers;
        // Flattened page by page, because the importer returns one plain list. The comparison
        // below goes by index, so the import has to keep the order of pages and the order within a
        // page.
        for (const auto& [page, list] : original->markers.entries()) markers << list;
        // Checked before the loop, which would otherwise index past the end of a shorter list.
        QCOMPARE(back.markers.size(), markers.size());
        for (qsizetype i = 0; i < markers.size(); ++i) {
            const Marker& want = *markers[i];
            const Marker& got = *back.markers[i];
            QCOMPARE(got.pageNumber, want.pageNumber);
            // Comparing the JSON covers the kind of tool and whatever settings it stores, without
            // a case for each tool.
            QCOMPARE(got.tool->toJson().dump(), want.tool->toJson().dump());
            QCOMPARE(got.paint.color, want.paint.color);
            QCOMPARE(got.comment, want.comment);
            const QList<QRectF> wanted = want.pdfBoxes();
            const QList<QRectF> gotten = got.pdfBoxes();
            QCOMPARE(gotten.size(), wanted.size());
            // Two opposite corners fix a box, so position and size are both covered.
            for (qsizetype j = 0; j < wanted.size(); ++j)
                QVERIFY2(near(gotten[j].topLeft(), wanted[j].topLeft()) && near(gotten[j].bottomRight(), wanted[j].bottomRight()),
                         qPrintable(QStringLiteral("marker %1 line %2").arg(i).arg(j)));
        }
        // Everything drawn: the same kind, colours, width, text and outline.
        QStringList wanted, gotten;
        // Same order rule as for the markers: the lists are compared as a whole, so a stroke
        // missing or out of place fails too.
        for (const auto& [page, list] : original->strokes.entries())
            for (const StrokePtr& stroke : list) wanted << describe(*stroke);
        for (const StrokePtr& stroke : back.strokes) gotten << describe(*stroke);
        QCOMPARE(gotten, wanted);
    }

    void theReaderOffersOnceAndDrawsThemItself() {
        QTemporaryDir dir;
        const QString book = bookOf(dir, 4);
        const QString annotated = dir.filePath(QStringLiteral("annotated.pdf"));
        QVERIFY(pdf::writeAnnotatedCopy(book, annotated, annotationMarks(*everyKind(), QApplication::font())).written);
        // Both screens get a Book with the same hash, and that is how the second one finds the
        // notes the first one left.
        auto open = [&] {
            auto screen = std::make_unique<ReaderScreen>(std::make_shared<Book>(FileUtils::fileHashBlocking(annotated),
                                                                                QStringLiteral("a"), annotated, QString()));
            screen->resize(1000, 800);
            screen->show();
            return screen;
        };
        {
            // The block ends the first screen's life before the file is opened again, so the
            // second screen has to work from what was stored.
            auto screen = open();
            CustomPdfViewer* viewer = screen->inner()->viewer();
            QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
            QPushButton* take = nullptr;
            // The assignment sits inside the condition because the offer appears only after the
            // PDF has been read; the search is repeated until it finds the button.
            QTRY_VERIFY_WITH_TIMEOUT((take = screen->findChild<QPushButton*>(QStringLiteral("importPdfAnnotations"))), 20000);
            // 13 is the four markups and nine strokes of everyKind().
            QCOMPARE(take->text(), QStringLiteral("导入此 PDF 中的 13 条注释"));
            QVERIFY(viewer->markupsShown());
            // The highlight on page 1, as the page renderer draws it before the import.
            const pdf::PdfDocumentPtr document = viewer->document();
            // The first highlight covers x 72 to 272 and y 700 to 714, so (136, 707) lies well
            // inside it, at half its height. The result is used directly as a pixel position,
            // which needs a render at one pixel per page unit.
            const QPointF inside = document->geometry(1).pdfToPage(QPointF(136, 707));
            const auto pagePixel = [&] {
                // The callback writes into this local, so it must not outlive the lambda. The
                // receiver is declared after it and so is destroyed first.
                QImage shot;
                QObject receiver;
                document->render({1, 1.0, 1.0, {}, 0, false}, &receiver, [&](const QImage& image) { shot = image; });
                // QTRY_VERIFY returns without a value when it fails, which a lambda returning a
                // QColor does not allow; the inner lambda takes that return. The null check on the
                // next line then handles the failed case.
                [&] { QTRY_VERIFY_WITH_TIMEOUT(!shot.isNull(), 10000); }();
                return shot.isNull() ? QColor() : shot.pixelColor(inside.toPoint());
            };
            // Blue is the channel that tells yellow from white: 0x3B (59) at alpha 0.8 over white
            // (255) comes to about 98, while a plain page stays near 255.
            QVERIFY(pagePixel().blue() < 200);  // yellow
            take->click();
            MarkerViewModel& markers = screen->markers();
            // The import finishes some time after the click, so the first check waits; the ones
            // after it can then be made directly.
            QTRY_COMPARE(markers.archive()->markers.value(1).size(), 2);
            QCOMPARE(markers.pdfAnnotations(), Archive::PdfAnnotations::imported);
            // From now on only the reader draws them: the page itself is left plain.
            QVERIFY(!viewer->markupsShown());
            // The flag alone would not prove it: this renders the page again and finds the
            // highlight gone from the image.
            QVERIFY(pagePixel().blue() > 240);
            QTRY_VERIFY(!screen->findChild<QFrame*>(QStringLiteral("pdfAnnotations")));
        }
        // Opened again: nothing offered, the pages still plain, the annotations the reader's.
        auto again = open();
        // The archive is null until the notes have been loaded, so it is tested before anything is
        // read from it.
        QTRY_VERIFY_WITH_TIMEOUT(again->markers().archive() && again->inner()->viewer()->isReady(), 20000);
        QTRY_VERIFY(!again->inner()->viewer()->markupsShown());
        // Circle, triangle, star and text: four, not eight, so nothing was brought in a second
        // time.
        QCOMPARE(again->markers().archive()->strokes.value(3).size(), 4);
        // Lets events already queued run first; an offer still on its way would otherwise be
        // missed by the check for its absence.
        QTest::qWait(0);
        QVERIFY(!again->findChild<QPushButton*>(QStringLiteral("importPdfAnnotations")));
    }

    // The import from the annotation list's menu: one undo step for all it brought in, and a word
    // when the PDF has nothing to bring in.
    void fromTheListsMenu_data() {
        QTest::addColumn<bool>("annotated");
        QTest::addColumn<bool>("listOpenAtStart");  // the list made with the screen, before its menu's command is given
        QTest::newRow("a PDF with annotations") << true << false;
        QTest::newRow("a PDF without") << false << false;
        QTest::newRow("a PDF without, the list open at start") << false << true;
    }
    void fromTheListsMenu() {
        QFETCH(bool, annotated);
        QFETCH(bool, listOpenAtStart);
        QTemporaryDir dir;
        // Three rows, three page counts (7, 9 and 8), so that no row finds the notes of another.
        const QString book = bookOf(dir, annotated ? 7 : listOpenAtStart ? 9 : 8);
        QString path = book;
        if (annotated) {
            path = dir.filePath(QStringLiteral("menu.pdf"));
            QVERIFY(pdf::writeAnnotatedCopy(book, path, annotationMarks(*everyKind(), QApplication::font())).written);
        }
        ReaderScreen screen(std::make_shared<Book>(FileUtils::fileHashBlocking(path), QStringLiteral("m"), path, QString()));
        screen.resize(1000, 800);
        // Has to come before show(), so that the panel exists while the document is still being
        // opened.
        if (listOpenAtStart) screen.side().toggleOutline(LeftPanel::annotations);
        screen.show();
        CustomPdfViewer* viewer = screen.inner()->viewer();
        MarkerViewModel& markers = screen.markers();
        QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady() && markers.archive(), 20000);
        if (!listOpenAtStart) screen.findChild<LeftFoldedSidebar*>()->findChild<QToolButton*>(QStringLiteral("panel_5"))->click();
        AnnotationListPanel* panel = nullptr;
        // Both halves matter: a panel may exist without being the one on view.
        QTRY_VERIFY((panel = screen.findChild<AnnotationListPanel*>()) && panel->isVisible());
        panel->menuButton()->click();
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = panel->findChild<QMenu*>(QStringLiteral("annotationListMenu"))));
        QAction* import = nullptr;
        // The action is found by its Chinese text, so the case needs the interface in Chinese.
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("导入此 PDF 中的注释")) import = action;
        QVERIFY(import);
        import->trigger();
        // Gives an empty string while there is no notice, so a waiting comparison can go on asking
        // instead of reading through null.
        const auto notice = [&] {
            const QLabel* label = screen.window()->findChild<QLabel*>(QStringLiteral("notice"), Qt::FindDirectChildrenOnly);
            return label ? label->text() : QString();
        };
        if (!annotated) {
            QTRY_COMPARE_WITH_TIMEOUT(notice(), QStringLiteral("此 PDF 中没有可导入的注释"), 10000);
            // An import that brought in nothing must not leave an empty step for the user to undo.
            QVERIFY(!markers.canUndo());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(markers.archive()->recordCount(), 13, 10000);
        QVERIFY(!viewer->markupsShown());
        // Undone at once, the PDF draws its own again and offers them once more; redone, all are back.
        markers.undo();
        QCOMPARE(markers.archive()->recordCount(), 0);
        // With all 13 gone after one undo and nothing left to undo, the import was a single step.
        QVERIFY(!markers.canUndo());
        // The decision is part of the undo step. Were only the records taken back, the pages would
        // stay plain and the annotations would be seen nowhere.
        QCOMPARE(markers.pdfAnnotations(), Archive::PdfAnnotations::undecided);
        QVERIFY(viewer->markupsShown());
        markers.redo();
        QCOMPARE(markers.archive()->recordCount(), 13);
        QCOMPARE(markers.archive()->markers.value(1).size(), 2);
        QCOMPARE(markers.archive()->strokes.value(3).size(), 4);
        QCOMPARE(markers.pdfAnnotations(), Archive::PdfAnnotations::imported);
        QVERIFY(!viewer->markupsShown());
    }

    void refusedOnceIsNotAskedAgain() {
        QTemporaryDir dir;
        const QString book = bookOf(dir, 5);
        const QString annotated = dir.filePath(QStringLiteral("refused.pdf"));
        QVERIFY(pdf::writeAnnotatedCopy(book, annotated, annotationMarks(*everyKind(), QApplication::font())).written);
        // From here on this name hides the function bookOf(), so the PDF has to be made above. The
        // hash is taken from the unchanged file each time, so both screens share their notes.
        const auto bookOf = [&] {
            return std::make_shared<Book>(FileUtils::fileHashBlocking(annotated), QStringLiteral("r"), annotated, QString());
        };
        {
            ReaderScreen screen(bookOf());
            screen.show();
            QPushButton* leave = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((leave = screen.findChild<QPushButton*>(QStringLiteral("declinePdfAnnotations"))), 20000);
            leave->click();
            // Declining needs no reading of the PDF, so the state is checked right after the click
            // without waiting.
            QCOMPARE(screen.markers().pdfAnnotations(), Archive::PdfAnnotations::declined);
            QVERIFY(screen.inner()->viewer()->markupsShown());
        }
        ReaderScreen again(bookOf());
        again.show();
        QTRY_VERIFY_WITH_TIMEOUT(again.markers().archive() && again.inner()->viewer()->isReady(), 20000);
        // The answer comes from the stored notes, since the screen that took it is gone.
        QCOMPARE(again.markers().pdfAnnotations(), Archive::PdfAnnotations::declined);
        QTest::qWait(0);
        QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("importPdfAnnotations")));
    }

    void fromTheCommandLine() {
        QTemporaryDir dir;
        const QString book = bookOf(dir, 6);
        const QString annotated = dir.filePath(QStringLiteral("cli.pdf"));
        QVERIFY(pdf::writeAnnotatedCopy(book, annotated, annotationMarks(*everyKind(), QApplication::font())).written);
        // Both output streams are joined because the caller looks for a message without caring
        // which one carried it. The program's path is fixed when the test is built.
        const auto run = [](const QStringList& arguments) {
            QProcess pagora;
            pagora.start(QStringLiteral(PAGORA_BINARY), arguments);
            pagora.waitForFinished(60000);
            return std::make_pair(pagora.exitCode(), QString::fromUtf8(pagora.readAllStandardOutput() + pagora.readAllStandardError()));
        };
        auto [code, said] = run({QStringLiteral("--import-annotations"), annotated});
        QCOMPARE(code, 0);
        QVERIFY2(said.contains(QStringLiteral("已导入 13 条注释")), qPrintable(said));
        // The import ran in another process, so reading the notes here shows that they reached the
        // disk.
        const NotesOfFile notes = readNotesOfFile(annotated);
        QVERIFY(notes.archive);
        QCOMPARE(notes.archive->pdfAnnotations, Archive::PdfAnnotations::imported);
        QCOMPARE(notes.archive->markers.value(2).size(), 2);
        // A copy with the annotations has each once: the file's own give way to the notes'.
        const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
        QVERIFY(exportFromNotes(annotated, copy, QApplication::font()).written);
        // The file holds 13 annotations and its notes hold the same 13; had both been written,
        // there would be 26.
        QCOMPARE(pdf::readAnnotations(copy).marks.size(), 13);
        // Once only; a file that is not there is an error.
        std::tie(code, said) = run({QStringLiteral("--import-annotations"), annotated});
        QCOMPARE(code, 0);
        // Still the wavy underline and the strikethrough. A second import that added again would
        // give 4, although the run itself counts as a success.
        QCOMPARE(readNotesOfFile(annotated).archive->markers.value(2).size(), 2);
        std::tie(code, said) = run({QStringLiteral("--import-annotations"), dir.filePath(QStringLiteral("none.pdf"))});
        QCOMPARE(code, 1);
    }
};

// Supplies the QApplication that the widgets and QApplication::font() need.
QTEST_MAIN(TestAnnotationImport)
#include "test_annotation_import.moc"
