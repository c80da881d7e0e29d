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

QTEST_GUILESS_MAIN(TestArchiveRepository)
#include "test_archive_repository.moc"
