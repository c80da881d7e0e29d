/*
 * Pins down the text form of an Archive (strokes, markers, bookmarks and dates) and the undo
 * history that works on it. Small builders make a paint, a stroke, a marker or a damaged record,
 * and the tests send them through the two writers, toJsonText() and toJson(), and the two readers,
 * fromJsonText() and fromJson(), which have to agree with each other. Damaged input is made by
 * replacing a piece of a record's own text, so each row strays from a valid file at a chosen spot.
 * The last tests change an archive, record the change in an Action, then undo and redo it.
 */
#include "domain/models/action/action.h"
#include "domain/models/archive/archive.h"
#include "domain/models/archive/archive_text.h"
#include "domain/models/json_fields.h"

#include <QtTest>

using namespace pagora;
using nlohmann::ordered_json;

namespace {

// Sets the three stored fields and leaves cap and join at the defaults of StrokePaint.
StrokePaint paint(quint32 color, PaintingStyle style, double width) {
    StrokePaint p;
    p.color = color;
    p.style = style;
    p.strokeWidth = width;
    return p;
}

// The values are chosen to be easy to find in the written text: the points appear as [1.5,2.0] and
// [3.0,4.25], the colour as alpha 128, and rows below search for those pieces. The page given here
// is only the stroke's own pageNumber; the page it is filed under is chosen by append().
StrokePtr stroke(std::shared_ptr<Tool> tool, int page = 1) {
    return std::make_shared<Stroke>(QList<QPointF>{{1.5, 2}, {3, 4.25}}, page,
                                    paint(0x80FF0000, PaintingStyle::stroke, 2.0), std::move(tool));
}

// The time is made of milliseconds and the microseconds left over, so 120 and 455 are written as
// .120455. The colour's top byte, 0xB3, is the alpha of 179 seen in the expected texts.
MarkerPtr marker(std::shared_ptr<MarkerTool> tool, int page = 1) {
    return std::make_shared<Marker>(LocalDateTime{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120)), 455},
                                    paint(0xB3FFEB3B, PaintingStyle::fill, 0.8), page,
                                    QList<QPointF>{{72, 732}, {101.5, 717}}, std::move(tool));
}

// A notes file text with one record replaced.
ordered_json fileWith(const char* section, const ordered_json& record, const char* page = "1") {
    // The page is a text because JSON object keys are texts; the readers turn it into a number.
    ordered_json file = ordered_json::parse(R"({"version":0,"dateCreated":"2024-03-05T14:07:09.120","dateModified":null,"markers":{},"strokes":{}})");
    file[section][page] = ordered_json::array({record});
    return file;
}

}  // namespace

// Lets a test data column hold these pointer types. The macro has to stand at global scope, hence
// the full names.
Q_DECLARE_METATYPE(std::shared_ptr<pagora::Tool>)
Q_DECLARE_METATYPE(std::shared_ptr<pagora::MarkerTool>)

class TestArchive : public QObject {
    Q_OBJECT
private slots:
    void writesTheExactForm();
    void textMatchesTheJsonTree();
    void bookmarksAreKeptBesideTheAnnotations();
    void strokesRoundTrip_data();
    void strokesRoundTrip();
    void markersRoundTrip_data();
    void markersRoundTrip();
    void readsTheSmallestFile();
    void anOlderFileReadsAsItDid();
    void dateModifiedNullOrAbsent_data();
    void dateModifiedNullOrAbsent();
    void alphaOverridesTheColour();
    void pageKeysAreIntegers();
    void rejects_data();
    void rejects();
    void readersAgree_data();
    void readersAgree();
    void markerFromSelectionHasItsPoints();
    void undoRedo();
    void newStepEmptiesRedo();
    void undoneRemovalGoesOnTop();
};

// Spells the notes file out byte for byte, so a change in key order, number form or date form
// fails here even if both readers would still take the result.
void TestArchive::writesTheExactForm() {
    // With no microseconds left over, the date is written with three decimals, .120, while the
    // marker below, with 455, is written with six.
    Archive archive({QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120)), 0}, std::nullopt);
    archive.strokes.append(2, stroke(std::make_shared<Shape>(ShapeType::star, std::nullopt), 2));
    archive.markers.append(1, marker(std::make_shared<UnderlineMarkerTool>(UnderlineStyle::dotted)));
    // Fixed by hand so that the expected text can be spelled out. The list holds shared pointers,
    // so a change made through it reaches the stroke in the archive.
    archive.strokes.value(2).first()->timestamp = 1700000000000;
    // Whole coordinates and widths keep their decimal point (72.0) and page numbers have none; the
    // readers insist on that difference. The colour is written with its alpha inside and the alpha
    // again by itself: 0x80FF0000 is 2164195328, with 128 beside it.
    const std::string expected =
        R"({"version":0,"dateCreated":"2024-03-05T14:07:09.120","dateModified":null,)"
        R"("markers":{"1":[{"timestamp":"2024-03-05 14:07:09.120455",)"
        R"("paint":{"color":3019893563,"style":"PaintingStyle.fill","strokeWidth":0.8,"alpha":179},)"
        R"("points":[[72.0,732.0],[101.5,717.0]],"pageNumber":1,"tool":{"type":"underline","style":"dotted"}}]},)"
        R"("strokes":{"2":[{"paint":{"color":2164195328,"style":"PaintingStyle.stroke","strokeWidth":2.0,"alpha":128},)"
        R"("points":[[1.5,2.0],[3.0,4.25]],"pageNumber":2,"tool":{"type":"shape","shapeType":"star","fillPaint":null},)"
        R"("timestamp":1700000000000}]}})";
    QCOMPARE(archive.toJsonText().toStdString(), expected);
}

void TestArchive::textMatchesTheJsonTree() {
    // The notes file is written without a JSON tree; it must say exactly what the tree says.
    Archive archive(LocalDateTime::now(), LocalDateTime::now());
    // The quote, backslash, newline, tab and control character each need an escape in JSON, while
    // the Chinese text stays as UTF-8; the direct writer has to make the same choices as dump().
    const QString tricky = QStringLiteral("引号\" 反斜杠\\ 换行\n 制表\t 控制\x01 结束");
    archive.strokes.append(1, stroke(std::make_shared<TextTool>(tricky, 12.5, 0xFF000000)));
    // dump() writes numbers as large as 1e21 and as small as 1e-7 with an exponent, so the direct
    // writer must switch to that form at the same sizes.
    archive.strokes.append(1, stroke(std::make_shared<ImageTool>(QStringLiteral("/图/a.png"), QSizeF(1e21, 1e-7))));
    // Filed under page 9 while the stroke itself says page 1; nothing here requires the two to
    // match.
    archive.strokes.append(9, stroke(std::make_shared<Shape>(ShapeType::triangle, paint(0x01020304, PaintingStyle::fill, 100000.0))));
    archive.strokes.append(9, stroke(std::make_shared<MTool>(), 9));
    // Numbers that show up a careless writer: 1/3 needs its full digits, 123456789012345678.0 has
    // more digits than a double can hold exactly, and -0.0 has a sign to keep.
    archive.strokes.value(9).last()->points = {{0.1, 1.0 / 3}, {-2.5e-5, 123456789012345678.0}, {0, -0.0}};
    archive.markers.append(2, marker(std::make_shared<StrikethroughMarkerTool>(), 2));
    archive.markers.append(2, marker(std::make_shared<HighlightMarkerTool>(), 2));
    archive.markers.value(2).last()->comment = tricky;
    // The strict check of the digits. The comparisons of points further down use the equality of
    // QPointF, which lets small rounding differences pass.
    QCOMPARE(archive.toJsonText().toStdString(), archive.toJson().dump());
    // And the compact reader gives back what the tree reader gives.
    const ArchivePtr compact = Archive::fromJsonText(archive.toJsonText());
    const ArchivePtr tree = Archive::fromJson(archive.toJson());
    QCOMPARE(compact->strokes.value(9).last()->points, tree->strokes.value(9).last()->points);
    QCOMPARE(compact->strokes.value(9).last()->points, archive.strokes.value(9).last()->points);
    QCOMPARE(compact->markers.value(2).last()->comment, tricky);
    QCOMPARE(tree->markers.value(2).last()->comment, tricky);
    // Without a comment, no key: files of markers without comments stay as they were.
    QVERIFY(!compact->markers.value(2).first()->toJson().contains("comment"));
}

// Covers the optional parts of the file, bookmarks and the pdfAnnotations word: absent while there
// is nothing to say, then carried alike by both writers, both readers and snapshot().
void TestArchive::bookmarksAreKeptBesideTheAnnotations() {
    Archive archive(LocalDateTime::now(), LocalDateTime::now());
    archive.markers.append(2, marker(std::make_shared<HighlightMarkerTool>(), 2));
    // A notes file without bookmarks is written as it always was.
    QVERIFY(!archive.toJsonText().contains("bookmarks"));
    QVERIFY(Archive::fromJsonText(archive.toJsonText())->bookmarks.isEmpty());

    // Page 12 stands before page 3 on purpose: the lists are compared in order, so a reader or
    // writer that sorted bookmarks by page would fail.
    archive.bookmarks = {{12, QStringLiteral("第二章 · \"引号\"\n"), LocalDateTime::now()},
                         {3, QStringLiteral("Preface"), LocalDateTime::now()}};
    QCOMPARE(archive.toJsonText().toStdString(), archive.toJson().dump());
    QCOMPARE(Archive::fromJsonText(archive.toJsonText())->bookmarks, archive.bookmarks);
    QCOMPARE(Archive::fromJson(archive.toJson())->bookmarks, archive.bookmarks);
    // A snapshot is compared as well, because a field it did not copy would be missing from
    // whatever is done with the snapshot.
    QCOMPARE(archive.snapshot()->bookmarks, archive.bookmarks);

    // What became of the PDF's own annotations: no key until decided, then kept by both readers;
    // a word it does not know leaves the question open.
    QVERIFY(!archive.toJsonText().contains("pdfAnnotations"));
    archive.pdfAnnotations = Archive::PdfAnnotations::imported;
    QCOMPARE(archive.toJsonText().toStdString(), archive.toJson().dump());
    QCOMPARE(Archive::fromJsonText(archive.toJsonText())->pdfAnnotations, Archive::PdfAnnotations::imported);
    QCOMPARE(archive.snapshot()->pdfAnnotations, Archive::PdfAnnotations::imported);
    // Changes the tree rather than the archive, since the enum has no way to hold a word it does
    // not know.
    ordered_json later = archive.toJson();
    later["pdfAnnotations"] = "merged";
    QCOMPARE(Archive::fromJson(later)->pdfAnnotations, Archive::PdfAnnotations::undecided);
    archive.pdfAnnotations = Archive::PdfAnnotations::undecided;

    // A bookmark that cannot be read: refused, or left out and told when the rest is wanted.
    ordered_json damaged = archive.toJson();
    // A text where a number belongs spoils the first bookmark only; the second bookmark and the
    // marker stay readable.
    damaged["bookmarks"][0]["page"] = "twelve";
    QVERIFY_THROWS_EXCEPTION(std::exception, Archive::fromJson(damaged));
    QStringList skipped;
    // Passing a list changes how the same input is treated: without it the reader throws, with it
    // the reader leaves the record out and adds one message. The message counts from one, so the
    // record at index 0 is "bookmark 1".
    const ArchivePtr rest = Archive::fromJson(damaged, &skipped);
    QCOMPARE(rest->bookmarks, QList<Bookmark>{archive.bookmarks[1]});
    QCOMPARE(rest->markers.value(2).size(), 1);
    QCOMPARE(skipped.size(), 1);
    QVERIFY(skipped.first().contains(QStringLiteral("bookmark 1")));
}

// The tools are converted to shared_ptr<Tool> by hand because the type streamed into a row must be
// exactly the type of the column; a shared_ptr<Pen> would not be accepted.
void TestArchive::strokesRoundTrip_data() {
    QTest::addColumn<std::shared_ptr<Tool>>("tool");
    QTest::newRow("pen") << std::shared_ptr<Tool>(std::make_shared<Pen>());
    QTest::newRow("marker pen") << std::shared_ptr<Tool>(std::make_shared<MTool>());
    // One shape with a fill paint and, in the next row, one without, so both an object and null
    // are read back for fillPaint.
    QTest::newRow("filled circle") << std::shared_ptr<Tool>(
        std::make_shared<Shape>(ShapeType::circle, paint(0x4000FF00, PaintingStyle::fill, 0.0)));
    QTest::newRow("arrow") << std::shared_ptr<Tool>(std::make_shared<Shape>(ShapeType::arrow, std::nullopt));
    QTest::newRow("text") << std::shared_ptr<Tool>(std::make_shared<TextTool>(QStringLiteral("注释 \"x\"\n"), 18.0, 0xFF2196F3));
    QTest::newRow("image") << std::shared_ptr<Tool>(
        std::make_shared<ImageTool>(QStringLiteral("/tmp/a.png"), QSizeF(120, 80.5)));
}

void TestArchive::strokesRoundTrip() {
    QFETCH(std::shared_ptr<Tool>, tool);
    StrokePtr original = stroke(tool, 7);
    // A time no reading can produce, so a later value after the round trip proves that the stored
    // time was not used.
    original->timestamp = 1;
    // Goes through text and not just the tree, so the reader meets numbers as a parser delivers
    // them, with 2.0 still a real and 7 an integer.
    const StrokePtr back = Stroke::fromJson(ordered_json::parse(original->toJson().dump()));
    QCOMPARE(back->points, original->points);
    QCOMPARE(back->pageNumber, 7);
    QCOMPARE(back->paint.color, original->paint.color);
    QCOMPARE(back->paint.style, original->paint.style);
    QCOMPARE(back->paint.strokeWidth, original->paint.strokeWidth);
    // Not stored: caps and joins come back round, as the tools draw them; the time is the time of
    // reading.
    QCOMPARE(back->paint.cap, StrokeCap::round);
    QCOMPARE(back->paint.join, StrokeJoin::round);
    QVERIFY(back->timestamp > 1);
    QCOMPARE(back->tool->type(), tool->type());
    // Comparing the JSON of the tools covers the fields of each kind, such as font size or image
    // path, without a cast to the concrete class.
    QCOMPARE(back->tool->toJson().dump(), tool->toJson().dump());
}

void TestArchive::markersRoundTrip_data() {
    QTest::addColumn<std::shared_ptr<MarkerTool>>("tool");
    QTest::newRow("highlight") << std::shared_ptr<MarkerTool>(std::make_shared<HighlightMarkerTool>());
    QTest::newRow("wavy underline") << std::shared_ptr<MarkerTool>(std::make_shared<UnderlineMarkerTool>(UnderlineStyle::wavy));
    QTest::newRow("strikethrough") << std::shared_ptr<MarkerTool>(std::make_shared<StrikethroughMarkerTool>());
}

// The counterpart of strokesRoundTrip, with one difference: a marker's time is stored and comes
// back to the microsecond, where a stroke's is replaced at reading.
void TestArchive::markersRoundTrip() {
    QFETCH(std::shared_ptr<MarkerTool>, tool);
    const MarkerPtr original = marker(tool, 3);
    const MarkerPtr back = Marker::fromJson(ordered_json::parse(original->toJson().dump()));
    QVERIFY(back->timestamp == original->timestamp);
    QCOMPARE(back->paint, original->paint);
    QCOMPARE(back->points, original->points);
    QCOMPARE(back->pageNumber, 3);
    QCOMPARE(back->tool->type(), tool->type());
    QCOMPARE(back->tool->toJson().dump(), tool->toJson().dump());
    // The text ranges a marker was made from are not stored, so a marker read from a file has only
    // its points to say where it lies.
    QVERIFY(!back->textRanges);
}

// Only dateCreated and markers are required, as the rows "no date" and "no markers" of
// rejects_data() show. A missing version reads as 0, missing strokes as no strokes.
void TestArchive::readsTheSmallestFile() {
    const ArchivePtr archive = Archive::fromJsonText(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{}})");
    QCOMPARE(archive->version, 0);
    QVERIFY(archive->markers.isEmpty());
    QVERIFY(archive->strokes.isEmpty());
    QVERIFY(!archive->dateModified);
    QCOMPARE(archive->dateCreated.toIsoString(), QStringLiteral("2024-01-01T08:00:00.000"));
}

void TestArchive::anOlderFileReadsAsItDid() {
    // A notes file as the program wrote them before markers kept their line boxes and shapes
    // their turn: a two-line highlight with its one box, a shape, a text box and an image.
    const QByteArray older =
        R"({"version":0,"dateCreated":"2024-03-05T14:07:09.120","dateModified":"2024-03-06T09:00:00.000",)"
        R"("markers":{"3":[{"timestamp":"2024-03-05 14:07:09.120","paint":{"color":3019893563,"style":"PaintingStyle.fill","strokeWidth":0.0,"alpha":179},)"
        R"("points":[[72.0,732.0],[300.5,700.0]],"pageNumber":3,"tool":{"type":"highlight"}}]},)"
        R"("strokes":{"3":[{"paint":{"color":4280391411,"style":"PaintingStyle.stroke","strokeWidth":2.0,"alpha":255},)"
        R"("points":[[10.0,20.0],[60.0,80.0]],"pageNumber":3,"tool":{"type":"shape","shapeType":"star","fillPaint":null},"timestamp":1},)"
        R"({"paint":{"color":4278190080,"style":"PaintingStyle.fill","strokeWidth":1.0,"alpha":255},)"
        R"("points":[[100.0,100.0]],"pageNumber":3,"tool":{"type":"text","text":"旧","fontSize":14.0,"color":4278190080},"timestamp":2},)"
        R"({"paint":{"color":4278190080,"style":"PaintingStyle.fill","strokeWidth":0.0,"alpha":255},)"
        R"("points":[[1.0,2.0]],"pageNumber":3,"tool":{"type":"image","imagePath":"/a.png","imageSize":{"width":10.0,"height":5.0}},"timestamp":3}]}})";
    // Handing over a list would let the reader drop a record quietly, so the list is checked to be
    // empty before the contents are looked at.
    QStringList skipped;
    const ArchivePtr archive = Archive::fromJsonText(older, &skipped);
    QVERIFY(skipped.isEmpty());
    const MarkerPtr highlight = archive->markers.value(3).value(0);
    // The two stored corners are (72, 732) and (300.5, 700), the larger y first; the box is
    // expected with the smaller y as its top, from (72, 700) to (300.5, 732).
    QCOMPARE(highlight->pdfBoxes(), QList<QRectF>{QRectF(QPointF(72, 700), QPointF(300.5, 732))});  // its one box
    // The cast holds because the first stroke in the text is the star shape. The text has no
    // rotation, and that must read as 0.
    QCOMPARE(static_cast<const Shape&>(*archive->strokes.value(3).value(0)->tool).rotation, 0.0);
    // Written back, it is the same text but for the strokes' times (a stroke read is stamped now).
    int stamp = 0;
    for (const StrokePtr& s : archive->strokes.value(3)) s->timestamp = ++stamp;
    // Equal bytes also mean that a shape without rotation and a highlight with only its points
    // gain no new keys when written.
    QCOMPARE(archive->toJsonText(), older);
}

void TestArchive::dateModifiedNullOrAbsent_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("null") << QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000","dateModified":null,"markers":{}})");
    QTest::newRow("absent") << QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{}})");
}

// Both ways of saying "not modified" read as no date, and both are written back as null, so a file
// without the key gains it at the next writing.
void TestArchive::dateModifiedNullOrAbsent() {
    QFETCH(QByteArray, text);
    const ArchivePtr archive = Archive::fromJsonText(text);
    QVERIFY(!archive->dateModified);
    QVERIFY(archive->toJsonText().contains(R"("dateModified":null)"));
}

// The colour 4294901760 is 0xFFFF0000, fully opaque, while alpha says 64, or 0x40. The separate
// alpha replaces the top byte, which gives 0x40FF0000.
void TestArchive::alphaOverridesTheColour() {
    const StrokePaint read = PaintJson::fromJson(
        ordered_json::parse(R"({"color":4294901760,"style":"PaintingStyle.stroke","strokeWidth":1.0,"alpha":64})"));
    QCOMPARE(read.color, 0x40FF0000u);
}

// Page 10 is put in before page 1, an order that neither sorting by number nor sorting by text
// would give, so the entries can only come out this way if the order of the file is kept.
void TestArchive::pageKeysAreIntegers() {
    ordered_json file = fileWith("strokes", stroke(std::make_shared<Pen>())->toJson(), "10");
    file["strokes"]["1"] = ordered_json::array({stroke(std::make_shared<Pen>())->toJson()});
    const ArchivePtr archive = Archive::fromJson(file);
    // The cast is there because QCOMPARE wants both sides to have the same type, and pageCount()
    // is compared as a size_t.
    QCOMPARE(archive->strokes.pageCount(), size_t(2));
    QCOMPARE(archive->strokes.entries()[0].first, 10);  // file order is kept
    QCOMPARE(archive->strokes.entries()[1].first, 1);
}

// Each row is a file the strict reader must refuse. Rows with an empty message accept any
// std::exception; the others fix the wording too.
void TestArchive::rejects_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");  // part of the error, when it is fixed
    const QByteArray pen = stroke(std::make_shared<Pen>())->toJson().dump().c_str();
    // Swaps one piece of a valid pen record and wraps the result in a minimal file. The piece must
    // match the written text exactly: if it is not found, nothing is replaced, the file stays
    // valid and the row fails as "accepted".
    auto strokeWith = [&](const char* from, const char* to) {
        QByteArray record = pen;
        record.replace(from, to);
        return QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{},"strokes":{"1":[)") + record + "]}}";
    };
    const QByteArray under = marker(std::make_shared<UnderlineMarkerTool>())->toJson().dump().c_str();
    // The same for an underline marker, which goes under "markers" and needs no "strokes" section.
    auto markerWith = [&](const char* from, const char* to) {
        QByteArray record = under;
        record.replace(from, to);
        return QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{"1":[)") + record + "]}}";
    };
    // A stroke width must be written as a real: 2.0 is taken and 2 is refused. The font size and
    // image width rows below hold to the same rule.
    QTest::newRow("integer stroke width") << strokeWith("\"strokeWidth\":2.0", "\"strokeWidth\":2") << QString();
    QTest::newRow("lasso tool") << strokeWith(R"({"type":"pen"})", R"({"type":"lasso"})")
                                << QStringLiteral("Unknown tool type: lasso");
    QTest::newRow("unknown tool") << strokeWith(R"({"type":"pen"})", R"({"type":"brush"})")
                                  << QStringLiteral("Unknown tool type: brush");
    QTest::newRow("unknown shape") << strokeWith(R"({"type":"pen"})", R"({"type":"shape","shapeType":"hexagon"})")
                                   << QString();
    QTest::newRow("integer font size")
        << strokeWith(R"({"type":"pen"})", R"({"type":"text","text":"a","fontSize":12,"color":0})") << QString();
    QTest::newRow("integer image width") << strokeWith(
        R"({"type":"pen"})", R"({"type":"image","imagePath":"a","imageSize":{"width":1,"height":1.0}})") << QString();
    QTest::newRow("unknown painting style") << strokeWith("PaintingStyle.stroke", "PaintingStyle.dash") << QString();
    QTest::newRow("point not a number") << strokeWith("[1.5,2.0]", R"(["1.5",2.0])") << QString();
    QTest::newRow("missing points") << strokeWith(R"("points":)", R"("pts":)") << QString();
    // The opposite rule for pages: 1 is taken and 1.0 is refused.
    QTest::newRow("page as real") << strokeWith(R"("pageNumber":1)", R"("pageNumber":1.0)") << QString();
    // 4294967297 is 2^32 + 1, which cut down to 32 bits would become page 1 and look valid. It
    // must be refused before it is narrowed.
    QTest::newRow("stroke page beyond 32 bits") << strokeWith(R"("pageNumber":1)", R"("pageNumber":4294967297)")
                                                << QStringLiteral("\"pageNumber\" must be a 32-bit integer");
    // The same from below: -4294967295 is 1 - 2^32 and would also wrap to page 1.
    QTest::newRow("marker page beyond 32 bits") << markerWith(R"("pageNumber":1)", R"("pageNumber":-4294967295)")
                                                << QStringLiteral("\"pageNumber\" must be a 32-bit integer");
    QTest::newRow("unknown marker tool") << markerWith(R"("type":"underline","style":"solid")", R"("type":"box")")
                                         << QStringLiteral("Unknown tool type");
    QTest::newRow("unknown underline style") << markerWith(R"("style":"solid")", R"("style":"double")") << QString();
    QTest::newRow("comment not a text") << markerWith(R"("pageNumber":1)", R"("pageNumber":1,"comment":7)") << QString();
    QTest::newRow("unparsable marker time") << markerWith("2024-03-05 14:07:09.120455", "soon") << QString();
    // The first replacement changes nothing and only borrows the wrapping; the second turns the
    // page key "1" into "x".
    QTest::newRow("page key not a number") << strokeWith(R"({"paint")", R"({"paint")").replace(R"("1":[)", R"("x":[)")
                                           << QString();
    QTest::newRow("no markers") << QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000"})") << QString();
    QTest::newRow("no date") << QByteArray(R"({"markers":{}})") << QString();
    QTest::newRow("not an object") << QByteArray("[]") << QString();
    QTest::newRow("not JSON") << QByteArray("{\"dateCreated\":") << QString();
    // Valid JSON nested deeper than notes go, where the tree is built and inside points alike.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QTest::newRow("nested 100000 deep") << R"({"dateCreated":)" + deep + R"(,"markers":{}})"
                                        << QString::fromLatin1(notesNestedTooDeeply);
    // Puts the nesting in place of the first point, so that depth has to be limited there as well
    // as in the rest of the file, with the same message.
    QTest::newRow("nested 100000 deep in points") << strokeWith("[1.5,2.0]", deep.constData())
                                                  << QString::fromLatin1(notesNestedTooDeeply);
}

// Uses try and catch rather than QVERIFY_THROWS_EXCEPTION because the text of the error is
// examined as well as its type.
void TestArchive::rejects() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        Archive::fromJsonText(text);
        QFAIL("accepted");
    } catch (const std::exception& error) {
        // A message that is given must equal the whole error text, not just a part of it.
        if (!message.isEmpty()) QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

// The streaming reader and the tree reader must take and refuse the same files, the same way.
void TestArchive::readersAgree_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    const QByteArray pen = stroke(std::make_shared<Pen>())->toJson().dump().c_str();
    const QByteArray head = R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{},"strokes":{"1":[)";
    auto strokeWith = [&](const char* from, const char* to) {
        QByteArray record = pen;
        record.replace(from, to);
        return head + record + "]}}";
    };
    const QByteArray under = marker(std::make_shared<UnderlineMarkerTool>())->toJson().dump().c_str();
    auto markerWith = [&](const char* from, const char* to) {
        QByteArray record = under;
        record.replace(from, to);
        return QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{"1":[)") + record + "]}}";
    };
    // Elements after x and y are passed over, whatever their type or nesting; the streaming reader
    // has to step across them without losing its place.
    QTest::newRow("point with a third element") << strokeWith("[1.5,2.0]", R"([1.5,2.0,"z"])") << true;
    QTest::newRow("point with nested extras") << strokeWith("[1.5,2.0]", R"([1.5,2.0,[3,{"a":[]}],null,true])") << true;
    QTest::newRow("marker point with a third element") << markerWith("[72.0,732.0]", "[72.0,732.0,1]") << true;
    // This row and the next three put the key "points" where it does not mean a record's points. A
    // reader that went by the name alone would refuse them, so its place in the file has to count.
    QTest::newRow("points inside the tool") << strokeWith(R"({"type":"pen"})", R"({"type":"pen","points":[1,"a"]})") << true;
    QTest::newRow("points inside the paint") << strokeWith(R"("alpha":128)", R"("alpha":128,"points":{"x":[[1]]})") << true;
    QTest::newRow("points at the top level") << QByteArray(R"({"points":[7],"dateCreated":"2024-01-01T08:00:00.000","markers":{}})") << true;
    QTest::newRow("points in an unknown section")
        << QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{},"extra":{"1":[{"points":[[1]]}]}})") << true;
    // When a key is repeated the last value counts, as in the parsed tree. Bad points followed by
    // good ones are therefore accepted, and the next row, with the order turned round, is refused.
    QTest::newRow("bad points, then good ones")
        << strokeWith(R"("points":)", R"("points":[["a"]],"points":)") << true;
    QTest::newRow("good points, then bad ones")
        << strokeWith(R"("pageNumber")", R"("points":[[1]],"pageNumber")") << false;
    QTest::newRow("short point") << strokeWith("[1.5,2.0]", "[1.5]") << false;
    QTest::newRow("point as an object") << strokeWith("[1.5,2.0]", R"({"x":1.5,"y":2.0})") << false;
    QTest::newRow("point as a number") << strokeWith("[1.5,2.0]", "1.5") << false;
    // The number sits inside a list of its own, so x is a list and not a number, even though 1.5
    // is there.
    QTest::newRow("x not a number") << strokeWith("[1.5,2.0]", "[[1.5],2.0]") << false;
    // The 3 at the end must not step in for the null: y is the second element, whatever follows
    // it.
    QTest::newRow("y not a number") << strokeWith("[1.5,2.0]", "[1.5,null,3]") << false;
    // Two faults in one record. Since the error texts are compared, both readers must also settle
    // on the same fault to report.
    QTest::newRow("bad point and bad paint") << strokeWith("[1.5,2.0]", "[1.5]").replace("PaintingStyle.stroke", "dash") << false;
    QTest::newRow("points not an array") << strokeWith("[[1.5,2.0],[3.0,4.25]]", R"("none")") << false;
    QTest::newRow("page beyond 32 bits") << strokeWith(R"("pageNumber":1)", R"("pageNumber":4294967297)") << false;
}

void TestArchive::readersAgree() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    // Runs one reader and reduces the outcome to a pair: the archive written back as text with no
    // error, or no text with the error message. Comparing the pairs then covers whole archives as
    // well as failures.
    auto read = [](auto reader) -> std::pair<QByteArray, QString> {
        try {
            const ArchivePtr archive = reader();
            // The two readings happen at different moments, so the strokes' times are levelled
            // before the texts are compared.
            for (const auto& entry : archive->strokes.entries())
                for (const StrokePtr& s : entry.second) s->timestamp = 0;  // stamped when read
            return {archive->toJsonText(), QString()};
        } catch (const std::exception& error) {
            return {QByteArray(), QString::fromUtf8(error.what())};
        }
    };
    const auto streamed = read([&] { return Archive::fromJsonText(text); });
    // The parsing is done inside the call so that an exception from it is caught and compared like
    // one from the reader.
    const auto tree = read([&] { return Archive::fromJson(ordered_json::parse(text.toStdString())); });
    QCOMPARE(streamed.second, tree.second);
    QCOMPARE(streamed.first, tree.first);
    // Checking one side is enough here, as the two errors were found equal above.
    QCOMPARE(streamed.second.isEmpty(), accepted);
}

void TestArchive::markerFromSelectionHasItsPoints() {
    // QRectF calls the smaller y its top, so this rectangle runs from 700 to 712, while in PDF
    // space 712 is the upper edge. The marker's first point must therefore take the rectangle's
    // bottom value.
    PageTextRanges selection{4, {{10, 20}, {30, 35}}, QRectF(QPointF(72, 700), QPointF(150, 712))};
    const MarkerPtr made = Marker::fromSelection(paint(0xB3FFEB3B, PaintingStyle::fill, 0), std::make_shared<HighlightMarkerTool>(), selection);
    QCOMPARE(made->pageNumber, 4);
    // (left, top) and (right, bottom) in PDF page space, where the top is the larger y.
    QCOMPARE(made->points, (QList<QPointF>{{72, 712}, {150, 700}}));
    // Both ranges are kept in memory beside the single box; they are lost once the marker is
    // written and read again.
    QCOMPARE(made->textRanges->ranges.size(), 2);
    // Saved before it was ever painted, it still reads back with its two points.
    QCOMPARE(Marker::fromJson(made->toJson())->points, made->points);
}

// The archive is changed first and the step recorded afterwards: record() is told what was done
// and does not do it. A step names its page and either a stroke or a marker, with null for the
// other.
void TestArchive::undoRedo() {
    Archive archive(LocalDateTime::now(), std::nullopt);
    Action history;
    const StrokePtr a = stroke(std::make_shared<Pen>());
    const StrokePtr b = stroke(std::make_shared<Pen>());
    for (const StrokePtr& s : {a, b}) {
        archive.strokes.append(1, s);
        history.record({DrawActionType::addStroke, 1, s, nullptr});
    }
    // The steps come back last first, b and then a, which leaves page 1 empty.
    history.undo(archive);
    history.undo(archive);
    QVERIFY(!archive.strokes.contains(1));  // the emptied page is gone
    QVERIFY(history.undoStack.isEmpty());
    QCOMPARE(history.redoStack.size(), 2);
    history.redo(archive);
    history.redo(archive);
    // Redo goes forward again in the order of drawing, a and then b, so the stacking on the page
    // is as it was.
    QCOMPARE(archive.strokes.value(1), (QList<StrokePtr>{a, b}));
    history.redo(archive);  // nothing left to redo
    QCOMPARE(archive.strokes.value(1).size(), 2);

    // Markers on two pages: two steps, and one undo takes back only the later one.
    const MarkerPtr m3 = marker(std::make_shared<HighlightMarkerTool>(), 3);
    const MarkerPtr m4 = marker(std::make_shared<HighlightMarkerTool>(), 4);
    for (const MarkerPtr& m : {m3, m4}) {
        archive.markers.append(m->pageNumber, m);
        history.record({DrawActionType::addMarker, m->pageNumber, nullptr, m});
    }
    history.undo(archive);
    QCOMPARE(archive.markers.value(3), QList<MarkerPtr>{m3});
    QVERIFY(!archive.markers.contains(4));
}

// Once a new stroke is recorded after an undo, the undone one can no longer be redone. Otherwise
// the redo below would bring a back beside b.
void TestArchive::newStepEmptiesRedo() {
    Archive archive(LocalDateTime::now(), std::nullopt);
    Action history;
    const StrokePtr a = stroke(std::make_shared<Pen>());
    archive.strokes.append(1, a);
    history.record({DrawActionType::addStroke, 1, a, nullptr});
    history.undo(archive);
    const StrokePtr b = stroke(std::make_shared<Pen>());
    archive.strokes.append(1, b);
    history.record({DrawActionType::addStroke, 1, b, nullptr});
    QVERIFY(history.redoStack.isEmpty());
    history.redo(archive);
    QCOMPARE(archive.strokes.value(1), QList<StrokePtr>{b});
}

// The page goes from a, b to b after the removal, and undo gives b, a. The recorded step holds the
// page and the stroke but no position, so the stroke is put at the end of the list.
void TestArchive::undoneRemovalGoesOnTop() {
    Archive archive(LocalDateTime::now(), std::nullopt);
    Action history;
    const StrokePtr a = stroke(std::make_shared<Pen>());
    const StrokePtr b = stroke(std::make_shared<Pen>());
    archive.strokes.append(1, a);
    archive.strokes.append(1, b);
    QVERIFY(archive.strokes.remove(1, a));
    history.record({DrawActionType::removeStroke, 1, a, nullptr});
    history.undo(archive);
    QCOMPARE(archive.strokes.value(1), (QList<StrokePtr>{b, a}));  // above the strokes drawn after it
}

// Runs under a QCoreApplication, so no display is needed. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestArchive)
#include "test_archive.moc"
