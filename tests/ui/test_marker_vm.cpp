#include "support/await.h"
#include "support/capture_stdout.h"
#include "ui/overlay_marker/vm/marker_vm.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pagora;

class TestMarkerViewModel : public QObject {
    Q_OBJECT
private slots:
    void recordsEveryChangeForUndo();
    void removingWhatIsNotThereRecordsNothing();
    void undoWithEmptyHistoryStillNotifies();
    void addStrokeReportsOnTheConsole();
    void changesAreSavedAfterAPauseAndOnDispose();
    void aFailedSaveIsTriedAgain();
    void openingWithoutAnEditWritesNothing_data();
    void openingWithoutAnEditWritesNothing();
    void damagedNotesStayToldUntilTheReaderChooses();
    void takingBackTheKeptCopyPutsItInPlace();
};

namespace {

BookPtr book() {
    return std::make_shared<Book>(QStringLiteral("fedcba9876543210fedcba9876543210"), QStringLiteral("b"),
                                  QStringLiteral("/b.pdf"), QString());
}

StrokePtr pen(int page = 1) {
    return std::make_shared<Stroke>(QList<QPointF>{{1, 1}, {2, 2}}, page, StrokePaint(), std::make_shared<Pen>());
}

MarkerPtr highlight(int page) {
    return Marker::fromSelection(StrokePaint(), std::make_shared<HighlightMarkerTool>(),
                                 {page, {{0, 4}}, QRectF(10, 10, 40, 12)});
}

struct Fixture {
    QTemporaryDir dir;
    BookPtr theBook = book();
    MarkerViewModel vm{std::make_unique<ArchiveRepository>(dir.path())};
    Fixture() { test::await(vm.loadArchive(theBook)); }
    QString notes() { return vm.repository().notesPath(*theBook); }
};

// Three strokes on pages 1 to 3, as written, cut inside the third: two can be read.
QByteArray cutNotes() {
    auto archive = Archive::empty();
    for (int page = 1; page <= 3; ++page) archive->strokes.append(page, pen(page));
    const QByteArray whole = archive->toJsonText();
    return whole.left(whole.lastIndexOf("\"points\""));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList copiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.json.bad-*")}, QDir::Files, QDir::Name);
}

}  // namespace

void TestMarkerViewModel::recordsEveryChangeForUndo() {
    Fixture f;
    QSignalSpy changed(&f.vm, &MarkerViewModel::changed);
    const StrokePtr a = pen();
    f.vm.addStroke(a, 1);
    const MarkerPtr m = highlight(3);
    f.vm.addMarker(m);
    f.vm.removeMarker(3, m);
    QVERIFY(!f.vm.archive()->markers.contains(3));
    QCOMPARE(f.vm.history().undoStack.size(), 3);
    QCOMPARE(changed.count(), 3);

    f.vm.undo();  // the removed marker is back: the same object, with its text ranges
    QCOMPARE(f.vm.archive()->markers.value(3), QList<MarkerPtr>{m});
    QVERIFY(m->textRanges.has_value());
    QVERIFY(f.vm.canUndo() && f.vm.canRedo());
    f.vm.undo();
    f.vm.undo();
    QVERIFY(f.vm.archive()->strokes.isEmpty() && f.vm.archive()->markers.isEmpty());
    QVERIFY(!f.vm.canUndo());
    f.vm.redo();
    QCOMPARE(f.vm.archive()->strokes.value(1), QList<StrokePtr>{a});
}

void TestMarkerViewModel::removingWhatIsNotThereRecordsNothing() {
    Fixture f;
    QSignalSpy changed(&f.vm, &MarkerViewModel::changed);
    f.vm.removeStroke(1, pen());
    f.vm.removeMarker(1, highlight(1));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!f.vm.canUndo());
}

void TestMarkerViewModel::undoWithEmptyHistoryStillNotifies() {
    Fixture f;
    QSignalSpy changed(&f.vm, &MarkerViewModel::changed);
    f.vm.undo();
    f.vm.redo();
    QCOMPARE(changed.count(), 2);
}

void TestMarkerViewModel::addStrokeReportsOnTheConsole() {
    Fixture f;
    test::CaptureStdout console;
    f.vm.addStroke(pen(4), 4);
    f.vm.addStroke(pen(4), 4);
    const QString text = QString::fromUtf8(console.text());
    QCOMPARE(text.count(QStringLiteral("MarkerViewModel - addStroke: 开始添加笔画")), 2);
    QVERIFY(text.contains(QStringLiteral("MarkerViewModel - addStroke: 目标页码 = 4")));
    QVERIFY(text.contains(QStringLiteral("MarkerViewModel - addStroke: 笔画点数 = 2")));
    QCOMPARE(text.count(QStringLiteral("MarkerViewModel - addStroke: 为页码 4 创建新的笔画列表")), 1);
    QVERIFY(text.contains(QStringLiteral("MarkerViewModel - addStroke: 当前页面笔画总数: 2")));
}

void TestMarkerViewModel::changesAreSavedAfterAPauseAndOnDispose() {
    Fixture f;
    f.vm.addStroke(pen(), 1);
    // No events run while the test sleeps, so the first change's wait cannot end before the second
    // change, however slow the machine.
    QThread::msleep(MarkerViewModel::saveDelayMs / 2);
    f.vm.addStroke(pen(), 1);  // a second change restarts the wait
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.notes()), 10000);
    // Saved a whole pause after the second change (coarse timers may fire up to 5% early).
    QVERIFY2(sinceSecond.elapsed() >= MarkerViewModel::saveDelayMs * 95 / 100,
             qPrintable(QString::number(sinceSecond.elapsed())));
    ArchiveRepository::waitForSaves();

    f.vm.addMarker(highlight(2));
    f.vm.dispose();  // the tab closes before the pause is over
    ArchiveRepository::waitForSaves();
    const ArchivePtr saved = test::await(ArchiveRepository(f.dir.path()).loadArchive(*f.theBook));
    QCOMPARE(saved->strokes.value(1).size(), 2);
    QCOMPARE(saved->markers.value(2).size(), 1);
    QCOMPARE(saved->markers.value(2).first()->points.size(), 2);
}

void TestMarkerViewModel::aFailedSaveIsTriedAgain() {
    // The notes folder's place is taken by a file: nothing can be written there.
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes"));
    QFile blocker(notes);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const BookPtr theBook = book();
    MarkerViewModel vm{std::make_unique<ArchiveRepository>(notes)};
    test::await(vm.loadArchive(theBook));
    vm.addStroke(pen(), 1);
    vm.saveNow();
    ArchiveRepository::waitForSaves();
    QTRY_VERIFY(vm.hasUnsavedChanges());  // not forgotten

    // Once the folder can be made, the close saves everything.
    QVERIFY(QFile::remove(notes));
    vm.dispose();
    ArchiveRepository::waitForSaves();
    const ArchivePtr saved = test::await(ArchiveRepository(notes).loadArchive(*theBook));
    QCOMPARE(saved->strokes.value(1).size(), 1);
}

void TestMarkerViewModel::openingWithoutAnEditWritesNothing_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("copies");
    auto archive = Archive::empty();
    archive->strokes.append(2, pen(2));
    QTest::newRow("as written before") << archive->toJsonText() << 0;
    QTest::newRow("laid out by hand") << QByteArray(R"({ "version": 0,
  "dateCreated": "2024-01-01T08:00:00.000",
  "markers": {},
  "strokes": { "1": [ {"paint": {"color": 4278190080, "style": "PaintingStyle.stroke", "strokeWidth": 2.0, "alpha": 255},
                        "points": [[1.0, 1.0], [2.0, 2.0]], "pageNumber": 1, "tool": {"type": "pen"}, "timestamp": 1} ] }
}
)") << 0;
    QTest::newRow("cut short") << cutNotes() << 1;
    QTest::newRow("garbage") << QByteArray("not notes at all") << 1;
    QTest::newRow("empty file") << QByteArray() << 0;
}

// A book opened and closed without an edit, twice, leaves its notes file as it was, byte for
// byte, damaged or not, and a damaged one kept aside once.
void TestMarkerViewModel::openingWithoutAnEditWritesNothing() {
    QFETCH(QByteArray, text);
    QFETCH(int, copies);
    QTemporaryDir dir;
    const BookPtr theBook = book();
    const QString notes = ArchiveRepository(dir.path()).notesPath(*theBook);
    writeFile(notes, text);
    for (int opening = 0; opening < 2; ++opening) {
        {
            MarkerViewModel vm{std::make_unique<ArchiveRepository>(dir.path())};
            test::await(vm.loadArchive(theBook));
            QVERIFY(!vm.hasUnsavedChanges());  // no save waits to happen
            vm.dispose();
        }
        ArchiveRepository::waitForSaves();
        QCOMPARE(readFile(notes), text);
        QCOMPARE(copiesIn(dir.path()).size(), copies);
    }
}

// Damaged notes: what could be read is shown and the tab says so; an edit saves what was read
// and the edit, the question still open; keeping what was recovered writes it and settles it:
// the next openings say nothing, whatever the notes hold then.
void TestMarkerViewModel::damagedNotesStayToldUntilTheReaderChooses() {
    QTemporaryDir dir;
    const BookPtr theBook = book();
    const QString notes = ArchiveRepository(dir.path()).notesPath(*theBook);
    const QByteArray original = cutNotes();
    writeFile(notes, original);
    const auto open = [&](MarkerViewModel& vm) {
        QSignalSpy told(&vm, &MarkerViewModel::damageFound);
        test::await(vm.loadArchive(theBook));
        return told.count();
    };
    {
        MarkerViewModel vm{std::make_unique<ArchiveRepository>(dir.path())};
        QCOMPARE(open(vm), 1);
        QVERIFY(vm.notesDamaged() && !vm.earlierCopyOffered());
        QCOMPARE(vm.archive()->recordCount(), 2);
        const QString copy = QDir::toNativeSeparators(QDir(dir.path()).filePath(copiesIn(dir.path()).value(0)));
        QVERIFY2(vm.damageNotice().contains(QStringLiteral("2 条")) && vm.damageNotice().contains(copy),
                 qPrintable(vm.damageNotice()));
        vm.addStroke(pen(4), 4);
        vm.saveNow();
        ArchiveRepository::waitForSaves();
        QVERIFY(vm.notesDamaged());  // an edit is no answer
        QVERIFY(!vm.omissionNotice().isEmpty());
        QCOMPARE(ArchiveRepository::readNotes(notes).archive->recordCount(), 3);
        QCOMPARE(readFile(QDir(dir.path()).filePath(copiesIn(dir.path()).value(0))), original);
        vm.dispose();
    }
    writeFile(notes, original);  // damaged again, the same way
    {
        MarkerViewModel vm{std::make_unique<ArchiveRepository>(dir.path())};
        QCOMPARE(open(vm), 1);
        QSignalSpy changed(&vm, &MarkerViewModel::changed);
        vm.keepRecovered();
        QVERIFY(!vm.notesDamaged() && vm.omissionNotice().isEmpty());
        QVERIFY(changed.count() > 0);
        ArchiveRepository::waitForSaves();
        const ArchiveRepository::LoadResult kept = ArchiveRepository::readNotes(notes);
        QVERIFY(!kept.damaged());
        QCOMPARE(kept.archive->recordCount(), 2);
        vm.removeStroke(1, vm.archive()->strokes.value(1).first());
        vm.dispose();
    }
    ArchiveRepository::waitForSaves();
    MarkerViewModel vm{std::make_unique<ArchiveRepository>(dir.path())};
    QCOMPARE(open(vm), 0);
    QCOMPARE(vm.archive()->recordCount(), 1);
    QCOMPARE(copiesIn(dir.path()).size(), 1);  // the original, kept once
}

// Taking back the copy kept aside puts it in place again (the notes with an edit made meanwhile
// kept aside too) and reads it as at opening: still damaged, it is told again.
void TestMarkerViewModel::takingBackTheKeptCopyPutsItInPlace() {
    QTemporaryDir dir;
    const BookPtr theBook = book();
    const QString notes = ArchiveRepository(dir.path()).notesPath(*theBook);
    const QByteArray original = cutNotes();
    writeFile(notes, original);
    MarkerViewModel vm{std::make_unique<ArchiveRepository>(dir.path())};
    test::await(vm.loadArchive(theBook));
    vm.addStroke(pen(4), 4);
    QSignalSpy told(&vm, &MarkerViewModel::damageFound);
    test::await(vm.takeBackKeptCopy());
    QCOMPARE(told.count(), 1);
    QCOMPARE(readFile(notes), original);
    QVERIFY(vm.notesDamaged());
    QCOMPARE(vm.archive()->recordCount(), 2);
    QVERIFY(!vm.canUndo() && !vm.hasUnsavedChanges());
    const QStringList copies = copiesIn(dir.path());
    QCOMPARE(copies.size(), 2);  // the original, and the notes with the edit
    QCOMPARE(ArchiveRepository::readNotes(QDir(dir.path()).filePath(copies.last())).archive->recordCount(), 3);
}

QTEST_GUILESS_MAIN(TestMarkerViewModel)
#include "test_marker_vm.moc"
