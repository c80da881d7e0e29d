#include "data/repositories/archive/archive_repository.h"
#include "support/await.h"

#include <QDir>
#include <QtTest>

using namespace pagora;

class TestArchiveRepository : public QObject {
    Q_OBJECT
private slots:
    void notesLiveInTheDocumentsFolder();
    void missingOrEmptyFileGivesAnEmptyArchive_data();
    void missingOrEmptyFileGivesAnEmptyArchive();
    void saveThenLoadGivesTheSameArchive();
    void damagedFileIsKeptAsideBeforeTheFirstSave();
    void damagedNotesLoadWhatCanBeRead_data();
    void damagedNotesLoadWhatCanBeRead();
    void damagedNotesKeepEveryCompleteRecord_data();
    void damagedNotesKeepEveryCompleteRecord();
    void anEarlierCopyWithMoreRecordsIsOfferedUntilSettled();
};

namespace {

Book book() { return Book(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"), QStringLiteral("/b.pdf"), {}); }

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ArchivePtr sampleArchive() {
    auto archive = std::make_shared<Archive>(LocalDateTime::parse(QStringLiteral("2024-03-05T14:07:09.120455")).value(),
                                             std::nullopt);
    StrokePaint paint;
    paint.color = 0xFF2196F3;
    paint.style = PaintingStyle::stroke;
    paint.strokeWidth = 3.0;
    archive->strokes.append(2, std::make_shared<Stroke>(QList<QPointF>{{1, 2}, {3.5, 4}}, 2, paint, std::make_shared<Pen>()));
    archive->markers.append(
        5, std::make_shared<Marker>(LocalDateTime::now(), paint, 5, QList<QPointF>{{72, 700}, {90, 688}},
                                    std::make_shared<StrikethroughMarkerTool>()));
    return archive;
}

// Records of every kind over several pages, and bookmarks: nine records, as the program writes them.
ArchivePtr severalKinds() {
    const LocalDateTime when = LocalDateTime::parse(QStringLiteral("2024-03-05T14:07:09.120455")).value();
    auto archive = std::make_shared<Archive>(when, when);
    StrokePaint paint;
    paint.color = 0xB3FFEB3B;
    paint.style = PaintingStyle::fill;
    paint.strokeWidth = 2.0;
    archive->markers.append(1, std::make_shared<Marker>(when, paint, 1, QList<QPointF>{{72, 700}, {190, 688}},
                                                        std::make_shared<HighlightMarkerTool>()));
    archive->markers.append(1, std::make_shared<Marker>(when, paint, 1, QList<QPointF>{{72, 650}, {300, 638}},
                                                        std::make_shared<UnderlineMarkerTool>(UnderlineStyle::wavy)));
    auto struck = std::make_shared<Marker>(when, paint, 3, QList<QPointF>{{80, 500}, {200, 488}},
                                           std::make_shared<StrikethroughMarkerTool>());
    struck->comment = QStringLiteral("再读一遍");
    archive->markers.append(3, struck);
    paint.style = PaintingStyle::stroke;
    archive->strokes.append(1, std::make_shared<Stroke>(QList<QPointF>{{10.5, 20.5}, {30, 40}, {50, 45}, {70, 60}}, 1, paint,
                                                        std::make_shared<Pen>()));
    archive->strokes.append(2, std::make_shared<Stroke>(QList<QPointF>{{100, 100}, {200, 160}}, 2, paint,
                                                        std::make_shared<Shape>(ShapeType::rectangle)));
    archive->strokes.append(2, std::make_shared<Stroke>(QList<QPointF>{{120, 300}}, 2, paint,
                                                        std::make_shared<TextTool>(QStringLiteral("第二章的要点"), 14.0)));
    archive->strokes.append(4, std::make_shared<Stroke>(QList<QPointF>{{1, 1}, {2, 3}, {5, 8}}, 4, paint, std::make_shared<Pen>()));
    archive->bookmarks = {{2, QStringLiteral("第 2 页"), when}, {4, QStringLiteral("1.1 Paths · 第 4 页"), when}};
    return archive;
}

// A record's text as the notes file holds it; a stroke's without its time when `timed` is false (a
// stroke read is stamped with the time it was read).
QByteArray strokeText(const Stroke& stroke, bool timed) {
    nlohmann::ordered_json json = stroke.toJson();
    if (!timed) json.erase("timestamp");
    return QByteArray::fromStdString(json.dump());
}

// Each record's text, in the file's order (markers, strokes, bookmarks); with `within`, only those
// whose text lies whole in that part of the file.
QByteArrayList recordTexts(const Archive& archive, const QByteArray* within = nullptr) {
    QByteArrayList texts;
    const auto take = [&](const QByteArray& inFile, const QByteArray& compared) {
        if (!within || within->contains(inFile)) texts << compared;
    };
    for (const auto& [page, list] : archive.markers.entries())
        for (const MarkerPtr& marker : list) take(QByteArray::fromStdString(marker->toJson().dump()), QByteArray::fromStdString(marker->toJson().dump()));
    for (const auto& [page, list] : archive.strokes.entries())
        for (const StrokePtr& stroke : list) take(strokeText(*stroke, true), strokeText(*stroke, false));
    for (const Bookmark& bookmark : archive.bookmarks) {
        const QByteArray text = QByteArray::fromStdString(
            nlohmann::ordered_json{{"page", bookmark.page},
                                   {"name", bookmark.name.toStdString()},
                                   {"dateCreated", bookmark.dateCreated.toIsoString().toStdString()}}
                .dump());
        take(text, text);
    }
    return texts;
}

QStringList copiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.json.bad-*")}, QDir::Files, QDir::Name);
}

}  // namespace

void TestArchiveRepository::notesLiveInTheDocumentsFolder() {
    const ArchiveRepository repository;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(repository.notesPath(book()),
             QDir::toNativeSeparators(documents + QStringLiteral("/Pagora/notes/0123456789abcdef0123456789abcdef.json")));
}

void TestArchiveRepository::missingOrEmptyFileGivesAnEmptyArchive_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("damaged") << true << QByteArray("{\"dateCreated\": 5}");
}

void TestArchiveRepository::missingOrEmptyFileGivesAnEmptyArchive() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    ArchiveRepository repository(dir.path());
    if (exists) writeFile(repository.notesPath(book()), text);
    const LocalDateTime before = LocalDateTime::now();
    const ArchivePtr archive = test::await(repository.loadArchive(book()));
    QVERIFY(archive);
    QVERIFY(archive->markers.isEmpty() && archive->strokes.isEmpty());
    QVERIFY(archive->dateCreated.microsecondsSinceEpoch() >= before.microsecondsSinceEpoch());
    QVERIFY(archive->dateModified.has_value());
    QVERIFY(!QDir(dir.path()).exists(QStringLiteral("Pagora")));  // reading creates no folders
}

void TestArchiveRepository::saveThenLoadGivesTheSameArchive() {
    QTemporaryDir dir;
    ArchiveRepository repository(dir.filePath(QStringLiteral("Pagora/notes")));
    const ArchivePtr archive = sampleArchive();
    QFuture<bool> saved = repository.saveArchive(book(), *archive);
    QVERIFY(archive->dateModified.has_value());  // set at each save
    saved.waitForFinished();
    QVERIFY(saved.result());

    const ArchivePtr loaded = test::await(ArchiveRepository(dir.filePath(QStringLiteral("Pagora/notes"))).loadArchive(book()));
    // Everything but the strokes' time of reading comes back as it was written.
    auto withoutStrokeTimes = [](const Archive& a) {
        nlohmann::ordered_json json = a.toJson();
        for (auto& [page, list] : json["strokes"].items())
            for (auto& record : list) record.erase("timestamp");
        return json.dump();
    };
    QCOMPARE(withoutStrokeTimes(*loaded), withoutStrokeTimes(*archive));

    // A book closed and opened again at once reads what its close saved, not the file before.
    for (int round = 0; round < 20; ++round) {
        archive->bookmarks.append({round + 1, QStringLiteral("round %1").arg(round), LocalDateTime::now()});
        repository.saveArchive(book(), *archive);  // not waited for, as a closing tab does not
        QCOMPARE(test::await(repository.loadArchive(book()))->bookmarks.size(), round + 1);
    }
}

void TestArchiveRepository::damagedFileIsKeptAsideBeforeTheFirstSave() {
    QTemporaryDir dir;
    ArchiveRepository repository(dir.path());
    const QString path = repository.notesPath(book());
    const QByteArray damaged = R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{"1":[{"bad":true}]}})";
    writeFile(path, damaged);
    const ArchivePtr archive = test::await(repository.loadArchive(book()));
    QVERIFY(archive->markers.isEmpty());

    for (int save = 0; save < 2; ++save) {
        QFuture<bool> saved = repository.saveArchive(book(), *archive);
        saved.waitForFinished();
        QVERIFY(saved.result());
    }
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("*.json.bad-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);  // kept once, and the second save did not touch it
    QCOMPARE(readFile(QDir(dir.path()).filePath(aside.first())), damaged);
    QVERIFY(Archive::fromJsonText(readFile(path)));  // the new file is a valid archive
}

void TestArchiveRepository::damagedNotesLoadWhatCanBeRead_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("strokesRead");
    // Two good strokes on page 2 around the damage, and one on page 3.
    const QByteArray good = sampleArchive()->strokes.value(2).first()->toJson().dump().c_str();
    const auto around = [&](const QByteArray& bad) {
        return R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{},"strokes":{"2":[)" + good + "," + bad + "," +
               good + R"(],"3":[)" + good + "]}}";
    };
    QByteArray wrongType = good;
    wrongType.replace("\"strokeWidth\":3.0", "\"strokeWidth\":3");
    QByteArray unknownKind = good;
    unknownKind.replace("\"type\":\"pen\"", "\"type\":\"sticker\"");
    QTest::newRow("whole-file garbage") << QByteArray("\x89PNG not notes {") << 0;
    QTest::newRow("one bad record") << around(R"({"bad":true})") << 3;
    QTest::newRow("a wrong type") << around(wrongType) << 3;
    QTest::newRow("an unknown kind") << around(unknownKind) << 3;
    QTest::newRow("a page that is no list") << QByteArray(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{"x":[]},"strokes":{"2":{},"3":[)" + good + "]}}") << 1;
}

void TestArchiveRepository::damagedNotesLoadWhatCanBeRead() {
    QFETCH(QByteArray, text);
    QFETCH(int, strokesRead);
    QTemporaryDir dir;
    ArchiveRepository repository(dir.path());
    const QString path = repository.notesPath(book());
    writeFile(path, text);
    const ArchiveRepository::LoadedNotes notes = test::await(repository.loadNotes(book()));
    qsizetype count = 0;
    for (const auto& entry : notes.archive->strokes.entries()) count += entry.second.size();
    QCOMPARE(count, strokesRead);
    QVERIFY(notes.damaged());
    QCOMPARE(notes.nothingRead, strokesRead == 0);
    // Kept aside at once, byte for byte, before anything is saved.
    QVERIFY(notes.keptAsidePath.startsWith(path + QStringLiteral(".bad-")));
    QCOMPARE(readFile(notes.keptAsidePath), text);
    // The command line refuses to export from such a file.
    QVERIFY(!ArchiveRepository::readNotes(path).skipped.isEmpty() || !ArchiveRepository::readNotes(path).error.isEmpty());
    // The strict reader still refuses it whole, with the first fault.
    QVERIFY_THROWS_EXCEPTION(std::exception, Archive::fromJsonText(text));
}

void TestArchiveRepository::damagedNotesKeepEveryCompleteRecord_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("shown");
    QTest::addColumn<bool>("damaged");
    const ArchivePtr archive = severalKinds();
    const QByteArray whole = archive->toJsonText();
    const QByteArrayList all = recordTexts(*archive);
    QCOMPARE(all.size(), 9);
    for (const int percent : {20, 60, 95}) {
        const qsizetype length = whole.size() * percent / 100;
        const QByteArray head = whole.left(length);
        const QByteArrayList within = recordTexts(*archive, &head);
        QVERIFY(!within.isEmpty() && within.size() < all.size());
        QTest::addRow("cut at %d %%", percent) << whole.left(length) << within << true;
    }
    QTest::newRow("sound") << whole << all << false;
    QTest::newRow("empty file") << QByteArray() << QByteArrayList() << false;

    // The pen stroke of page 1, as written, with its first point.
    const QByteArray pen = strokeText(*archive->strokes.value(1).first(), true);
    QVERIFY(whole.contains(pen) && pen.contains("[10.5,20.5]"));
    QByteArrayList withoutPen = all;
    withoutPen.removeAt(3);
    QTest::newRow("a broken record") << QByteArray(whole).replace(pen, R"({"paint":7,"points":[]})") << withoutPen << true;
    QTest::newRow("a point that is a string")
        << QByteArray(whole).replace("[10.5,20.5]", R"("10.5,20.5")") << withoutPen << true;
    const QByteArray strokes = whole.mid(whole.indexOf("\"strokes\":"), whole.indexOf(",\"bookmarks\"") - whole.indexOf("\"strokes\":"));
    QTest::newRow("strokes that are a string") << QByteArray(whole).replace(strokes, R"("strokes":"none")")
                                               << (all.mid(0, 3) + all.mid(7)) << true;
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR notes?") << QByteArrayList() << true;
}

// A damaged notes file gives every record completed before the damage, writes nothing at opening,
// is kept aside once however often it is opened, and is replaced by what was read and the new
// record at the first edit. An export names what it leaves out, the same in the window and on the
// command line.
void TestArchiveRepository::damagedNotesKeepEveryCompleteRecord() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, shown);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    ArchiveRepository repository(dir.path());
    const QString path = repository.notesPath(book());
    writeFile(path, text);

    ArchiveRepository::LoadedNotes notes;
    for (int opening = 0; opening < 2; ++opening) {
        notes = test::await(repository.loadNotes(book()));
        QCOMPARE(recordTexts(*notes.archive), shown);
        QCOMPARE(notes.damaged(), damaged);
        QCOMPARE(notes.nothingRead, damaged && shown.isEmpty());
        QVERIFY(notes.earlierCopyPath.isEmpty());
        QCOMPARE(readFile(path), text);  // opening writes nothing
        const QStringList copies = copiesIn(dir.path());
        QCOMPARE(copies.size(), damaged ? 1 : 0);
        if (damaged) {
            QCOMPARE(notes.keptAsidePath, QDir::toNativeSeparators(QDir(dir.path()).filePath(copies.first())));
            QCOMPARE(readFile(notes.keptAsidePath), text);
        }
        const QString notice = ArchiveRepository::omissionNotice(notes);
        QCOMPARE(notice.isEmpty(), !damaged);
        QCOMPARE(ArchiveRepository::omissionNotice(ArchiveRepository::readNotes(path)), notice);
        if (damaged && !shown.isEmpty()) QVERIFY2(notice.contains(QString::number(shown.size())), qPrintable(notice));
    }

    // An edit: the file holds what was read and the new record, and reads whole again.
    const auto added = std::make_shared<Stroke>(QList<QPointF>{{5, 5}, {6, 6}}, 9, StrokePaint(), std::make_shared<Pen>());
    notes.archive->strokes.append(9, added);
    QFuture<bool> saved = repository.saveArchive(book(), *notes.archive);
    saved.waitForFinished();
    QVERIFY(saved.result());
    const ArchiveRepository::LoadedNotes after = test::await(repository.loadNotes(book()));
    QVERIFY(!after.troubled());
    QCOMPARE(after.archive->recordCount(), shown.size() + 1);
    QCOMPARE(recordTexts(*after.archive), recordTexts(*notes.archive));
    // The damaged original is still there, once, as it was.
    const QStringList copies = copiesIn(dir.path());
    QCOMPARE(copies.size(), damaged ? 1 : 0);
    if (damaged) QCOMPARE(readFile(QDir(dir.path()).filePath(copies.first())), text);
}

// A notes file an earlier version wrote over with less than the copy it kept aside: the copy is
// offered; taken back, it is the notes file again (the file it replaces kept too); settled, it is
// not offered again, whatever the notes hold later.
void TestArchiveRepository::anEarlierCopyWithMoreRecordsIsOfferedUntilSettled() {
    QTemporaryDir dir;
    ArchiveRepository repository(dir.path());
    const QString path = repository.notesPath(book());
    const ArchivePtr archive = severalKinds();
    const QByteArray whole = archive->toJsonText();
    const QByteArray original = whole.left(whole.size() * 60 / 100);
    const QString copy = path + QStringLiteral(".bad-20240101-080000-000");
    writeFile(copy, original);
    const QByteArray emptied = Archive(LocalDateTime::now(), LocalDateTime::now()).toJsonText();
    writeFile(path, emptied);

    const qsizetype inCopy = recordTexts(*archive, &original).size();
    ArchiveRepository::LoadedNotes notes = test::await(repository.loadNotes(book()));
    QVERIFY(!notes.damaged());
    QCOMPARE(notes.earlierCopyPath, QDir::toNativeSeparators(copy));
    QCOMPARE(notes.earlierCopyRecords, inCopy);
    QVERIFY(ArchiveRepository::omissionNotice(notes).contains(notes.earlierCopyPath));
    QCOMPARE(ArchiveRepository::omissionNotice(ArchiveRepository::readNotes(path)), ArchiveRepository::omissionNotice(notes));
    QCOMPARE(readFile(path), emptied);

    // Taken back: the damaged original is the notes file again, read as far as it goes; the file
    // it replaced is kept, and no second copy of the original is made.
    notes = test::await(repository.takeBackCopy(book(), notes.earlierCopyPath));
    QCOMPARE(readFile(path), original);
    QVERIFY(notes.damaged());
    QCOMPARE(notes.archive->recordCount(), inCopy);
    QCOMPARE(notes.keptAsidePath, QDir::toNativeSeparators(copy));
    const QStringList copies = copiesIn(dir.path());
    QCOMPARE(copies.size(), 2);
    QCOMPARE(readFile(QDir(dir.path()).filePath(copies.last())), emptied);

    // Settled: the records read are the notes; removing some does not bring the offer back.
    notes.archive->settledCopy = QFileInfo(copy).fileName();
    notes.archive->strokes = {};
    notes.archive->markers = {};
    QFuture<bool> saved = repository.saveArchive(book(), *notes.archive);
    saved.waitForFinished();
    QVERIFY(saved.result());
    notes = test::await(repository.loadNotes(book()));
    QVERIFY2(!notes.troubled(), qPrintable(notes.earlierCopyPath));
    QCOMPARE(notes.archive->settledCopy, QFileInfo(copy).fileName());
}

QTEST_GUILESS_MAIN(TestArchiveRepository)
#include "test_archive_repository.moc"
