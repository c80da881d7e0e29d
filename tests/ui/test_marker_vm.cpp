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

QTEST_GUILESS_MAIN(TestMarkerViewModel)
#include "test_marker_vm.moc"
