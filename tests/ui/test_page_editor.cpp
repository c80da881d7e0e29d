// The page editor: its model of the new document's pages, the grid, and saving through the engine.

#include "interface_texts.h"
#include "support/pdf_builder.h"
#include "ui/pdftools/page_editor_screen.h"
#include "ui/pdftools/tool_job.h"

#include <QDir>
#include <QInputDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

using namespace pagora;

namespace {

// "1,2r90,_": the pages by their input page (_ for a blank one) and added turn.
QString describe(const QList<EditedPage>& pages) {
    QStringList out;
    for (const EditedPage& page : pages)
        out << (page.isBlank() ? QStringLiteral("_") : QString::number(page.source)) +
                   (page.rotation ? QStringLiteral("r%1").arg(page.rotation) : QString());
    return out.join(QLatin1Char(','));
}

// Lists that are empty print nothing after their "=", so four untouched pages read "order=1,2,3,4
// del= rot= after= before=". Turns are written page:degrees, as in "rot=2:90".
QString describe(const pdf::tools::PageEdits& edits) {
    const auto list = [](const QList<int>& values) {
        QStringList out;
        for (const int value : values) out << QString::number(value);
        return out.join(QLatin1Char(','));
    };
    QStringList turns;
    for (const auto& [page, degrees] : edits.rotations) turns << QStringLiteral("%1:%2").arg(page).arg(degrees);
    return QStringLiteral("order=%1 del=%2 rot=%3 after=%4 before=%5")
        .arg(list(edits.order), list(edits.deletions), turns.join(QLatin1Char(',')), list(edits.blankAfter), list(edits.blankBefore));
}

// Steps as a user takes them: "click 1", "ctrl 2", "shift 3", "all", "right", "left", "delete",
// "move 0", "before", "after", "undo", "redo".
void play(PageEditModel& model, const QStringList& steps) {
    // A verb that is not known marks the test as failed and leaves play(), but the calling test
    // carries on after it, so later messages may follow from that first failure.
    for (const QString& step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        // A step without a number gets 0, which verbs such as "all" or "undo" don't look at.
        // Positions count from 0 while describe() prints input pages from 1, so "click 1" on a
        // fresh model selects the page shown as 2.
        const int at = words.size() > 1 ? words[1].toInt() : 0;
        const QString& verb = words[0];
        if (verb == QLatin1String("click")) model.click(at);
        else if (verb == QLatin1String("ctrl")) model.click(at, true);
        else if (verb == QLatin1String("shift")) model.click(at, false, true);
        else if (verb == QLatin1String("all")) model.selectAll();
        else if (verb == QLatin1String("right")) model.rotateSelected(90);
        else if (verb == QLatin1String("left")) model.rotateSelected(-90);
        else if (verb == QLatin1String("delete")) model.removeSelected();
        else if (verb == QLatin1String("move")) model.moveSelected(at);
        else if (verb == QLatin1String("before")) model.insertBlank(false);
        else if (verb == QLatin1String("after")) model.insertBlank(true);
        else if (verb == QLatin1String("undo")) model.undo();
        else if (verb == QLatin1String("redo")) model.redo();
        else QFAIL(qPrintable(step));
    }
}

// The two lists run in parallel, one entry for each page in order. When the file can't be read,
// texts is replaced by the single word "unreadable" and rotations keeps what was gathered up to
// then.
struct Read {
    QStringList texts;
    QList<int> rotations;
};

// Reads the result with MuPDF itself and not through the editor, page by page, so a mistake shared
// by the editor's saving and loading would still show. No password is given, so a locked output
// would not pass for a readable one.
Read readPdf(const QString& path) {
    Read read;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    // MuPDF's try is built on setjmp, and doc is assigned inside it. Without fz_var its value
    // could be lost when an error jumps out, and the cleanup below would then drop the wrong
    // pointer.
    fz_var(doc);
    fz_try(ctx) {
        doc = fz_open_document(ctx, QFile::encodeName(path).constData());
        pdf_document* pdf = pdf_specifics(ctx, doc);
        for (int i = 0; i < fz_count_pages(ctx, doc); ++i) {
            fz_page* page = fz_load_page(ctx, doc, i);
            fz_stext_options options{};
            fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, &options);
            fz_buffer* buffer = fz_new_buffer_from_stext_page(ctx, text);
            // Keeps what stands before the first colon, so "Page 3: the quick brown fox" becomes
            // "Page 3". A blank page has no text and gives an empty string, which still holds its
            // place in the list.
            read.texts.append(QString::fromUtf8(fz_string_from_buffer(ctx, buffer)).trimmed().section(QLatin1Char(':'), 0, 0));
            fz_drop_buffer(ctx, buffer);
            fz_drop_stext_page(ctx, text);
            // Rotate may stand on a parent node of the page tree, so it is looked up with
            // inheritance. A page without one reads as 0.
            read.rotations.append(pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pdf_lookup_page_obj(ctx, pdf, i), PDF_NAME(Rotate))));
            fz_drop_page(ctx, page);
        }
    }
    // Runs after success and after an error alike. If opening failed, doc is still null, which
    // MuPDF's drop functions accept.
    fz_always(ctx) fz_drop_document(ctx, doc);
    // The error ends up as a value in the comparison, so the test that called reports a mismatch
    // against "unreadable" and does not crash.
    fz_catch(ctx) read.texts = {QStringLiteral("unreadable")};
    fz_drop_context(ctx);
    return read;
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Presses the accepting button of the next message box, and keeps its text.
void acceptNextMessageBox(QString* text) {
    // The box runs its own event loop inside the call that opens it, so this has to be armed
    // before that call. While no message box is up, the function arms itself again every 20 ms,
    // which means it must not be called when no box will come: `text` would be kept past its life.
    QTimer::singleShot(20, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return acceptNextMessageBox(text);
        *text = box->text();
        // The button is chosen by its role and not by its label, so this works in either interface
        // language. A box whose confirming button has another role, such as YesRole, would not be
        // answered.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::AcceptRole) button->click();
    });
}

}  // namespace

// Qt Test calls init() before each test function and before each row of model_data, so tests start
// from an empty folder. That is why some of them can compare the folder's whole listing and not
// just look for one file.
class TestPageEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void model_data();
    void model();
    void gridSelectsDragsAndUndoes();
    void savesANewFile();
    void replacesTheOriginalKeepingABackup();
    void cancelLeavesNothing();
    void lockedFileAsksForItsPassword();
    void speaksEnglishAndGoesDark();

private:
    // A screen showing `pages` generated pages from "<dir>/book.pdf", loaded.
    std::unique_ptr<PageEditorScreen> openBook(int pages);
    static bool waitForJob(PageEditorScreen& screen, pdf::tools::ToolResult* result);

    // Held by pointer so that init() can put a new folder in its place; the old QTemporaryDir then
    // removes its files as it is destroyed.
    std::unique_ptr<QTemporaryDir> _dir;
    // A path inside _dir. No file stands there until openBook(), or the test itself, writes one.
    QString _book;
};

void TestPageEditor::init() {
    _dir = std::make_unique<QTemporaryDir>();
    _book = _dir->filePath(QStringLiteral("book.pdf"));
}

// Gives null when the file can't be written or is not loaded within 10 seconds, so callers check
// the pointer before using the screen. The spy is connected before setInputFile(), otherwise a
// quick load could be missed.
std::unique_ptr<PageEditorScreen> TestPageEditor::openBook(int pages) {
    if (!test::writeFile(_book, test::manyPages(pages))) return nullptr;
    auto screen = std::make_unique<PageEditorScreen>();
    screen->resize(1200, 800);
    screen->show();
    QSignalSpy loaded(screen.get(), &PageEditorScreen::inputLoaded);
    screen->setInputFile(_book);
    // A small file may open before the wait begins.
    if (loaded.isEmpty() && !loaded.wait(10000)) return nullptr;
    return screen;
}

// The spy begins to listen here, so the call must follow save() before control returns to the
// event loop, or the signal may already be gone. If 20 seconds pass, `result` is left as it was.
bool TestPageEditor::waitForJob(PageEditorScreen& screen, pdf::tools::ToolResult* result) {
    QSignalSpy finished(screen.jobPanel(), &ToolJobPanel::jobFinished);
    if (!finished.wait(20000)) return false;
    *result = finished.first().first().value<pdf::tools::ToolResult>();
    return true;
}

// Each row starts from four pages. "pages" is the grid as describe() prints it, and "edits" is the
// same state in terms of the input file, which is what the saving job works from.
void TestPageEditor::model_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("edits");
    // The tail of the edits text when neither deletions, turns nor blank pages are involved; rows
    // that just reorder pages put their order in front of it.
    const QString all = QStringLiteral("del= rot= after= before=");
    QTest::newRow("untouched") << QStringList{} << "1,2,3,4" << "order=1,2,3,4 " + all;
    // Two right turns and one left add up to 90 + 90 - 90 = 90, so a single turn is recorded for
    // page 2.
    QTest::newRow("turned right twice and left once")
        << QStringList{"click 1", "right", "right", "left"} << "1,2r90,3,4" << "order=1,2,3,4 del= rot=2:90 after= before=";
    // Turning left from 0 is kept as 270 and not as -90.
    QTest::newRow("left from upright") << QStringList{"click 0", "ctrl 3", "left"} << "1r270,2,3,4r270"
                                       << "order=1,2,3,4 del= rot=1:270,4:270 after= before=";
    // Four right turns make 360, which must come back to 0 and leave no entry in rot, so the page
    // counts as unturned.
    QTest::newRow("a full turn is none") << QStringList{"click 2", "right", "right", "right", "right"} << "1,2,3,4"
                                         << "order=1,2,3,4 " + all;
    // The ctrl-click moves the starting point of a range to position 2. "shift 3" then replaces
    // the selection {0, 2} with {2, 3}, so page 1 is not deleted although it was clicked first.
    QTest::newRow("shift range from the ctrl-clicked page, deleted")
        << QStringList{"click 0", "ctrl 2", "shift 3", "delete"} << "1,2" << "order=1,2 del=3,4 rot= after= before=";
    QTest::newRow("ctrl toggles off") << QStringList{"click 0", "ctrl 1", "ctrl 0", "delete"} << "1,3,4"
                                      << "order=1,3,4 del=2 rot= after= before=";
    QTest::newRow("two moved to the front") << QStringList{"click 2", "shift 3", "move 0"} << "3,4,1,2"
                                            << "order=3,4,1,2 " + all;
    // The number after "move" names a gap in the list as it stands before the move: 0 is in front
    // of the first page and 4 is behind the last of four.
    QTest::newRow("first moved to the end") << QStringList{"click 0", "move 4"} << "2,3,4,1" << "order=2,3,4,1 " + all;
    // The gaps on both sides of the selected page, 2 and 1, are where it already stands, so
    // neither move changes the order.
    QTest::newRow("dropped where it was") << QStringList{"click 1", "move 2", "move 1"} << "1,2,3,4"
                                          << "order=1,2,3,4 " + all;
    // Pages 1 and 3 are lifted out together and set down side by side in their old order, giving
    // 2,4,1,3.
    QTest::newRow("apart pages moved together") << QStringList{"click 0", "ctrl 2", "move 4"} << "2,4,1,3"
                                                << "order=2,4,1,3 " + all;
    // The selection stays on page 2 after the first blank goes in, so the second one lands behind
    // page 2 and not behind the blank. The blank in front of page 2 is recorded as coming after
    // page 1.
    QTest::newRow("blank before and after a page")
        << QStringList{"click 1", "before", "after"} << "1,_,2,_,3,4" << "order=1,2,3,4 del= rot= after=1,2 before=";
    // With no input page in front of them, these blanks can't be recorded as "after" something, so
    // they go into "before". Page 1 is listed twice because there are two blanks.
    QTest::newRow("blank before the first page") << QStringList{"click 0", "before", "before"} << "_,_,1,2,3,4"
                                                 << "order=1,2,3,4 del= rot= after= before=1,1";
    // Positions 0, 1 and 3 are selected, which makes two runs, 0 to 1 and 3 alone. One blank
    // follows each run, not each page: after pages 2 and 4.
    QTest::newRow("blank after each run") << QStringList{"click 0", "shift 1", "ctrl 3", "after"} << "1,2,_,3,4,_"
                                          << "order=1,2,3,4 del= rot= after=2,4 before=";
    QTest::newRow("a blank page does not turn") << QStringList{"click 0", "before", "click 0", "right"} << "_,1,2,3,4"
                                                << "order=1,2,3,4 del= rot= after= before=1";
    // The blank was put in after page 4 but is a page of its own, so it stays at the end when page
    // 4 moves. It is then recorded after page 3, the input page now in front of it.
    QTest::newRow("moved with its turn, a blank following")
        << QStringList{"click 3", "right", "after", "click 3", "move 0"} << "4r90,1,2,3,_"
        << "order=4,1,2,3 del= rot=4:90 after=3 before=";
    // After the delete just the blank is left, with no input page to place it by. The order is
    // empty and all four pages are listed as deleted, so this state can be told apart from an
    // unedited document.
    QTest::newRow("only blank pages left: refused, not everything kept")
        << QStringList{"click 0", "after", "click 0", "ctrl 2", "ctrl 3", "ctrl 4", "delete"} << "_" << "order= del=1,2,3,4 rot= after= before=";
    // The two undos take back the delete and then the turn. One redo brings back the turn alone,
    // so page 1 is there again and turned.
    QTest::newRow("undo and redo") << QStringList{"click 0", "right", "delete", "undo", "undo", "redo"} << "1r90,2,3,4"
                                   << "order=1,2,3,4 del= rot=1:90 after= before=";
    // Deleting page 4 after the undo drops the earlier delete of page 1 from the history, so the
    // final redo has nothing to do.
    QTest::newRow("a new step drops what could be redone")
        << QStringList{"click 0", "delete", "undo", "click 3", "delete", "redo"} << "1,2,3" << "order=1,2,3 del=4 rot= after= before=";
}

// Checks both views of the state after the steps, then walks the whole history back. Undoing must
// end at the untouched input for each row, including those whose steps changed nothing.
void TestPageEditor::model() {
    QFETCH(QStringList, steps);
    QFETCH(QString, pages);
    QFETCH(QString, edits);
    PageEditModel model;
    model.reset(4);
    play(model, steps);
    QCOMPARE(describe(model.pages()), pages);
    QCOMPARE(describe(model.edits()), edits);
    // Every step undone: the input as it was.
    while (model.canUndo()) model.undo();
    QCOMPARE(describe(model.pages()), QStringLiteral("1,2,3,4"));
    QVERIFY(!model.isEdited());
    QVERIFY(!model.canUndo());
}

void TestPageEditor::gridSelectsDragsAndUndoes() {
    std::unique_ptr<PageEditorScreen> screen = openBook(6);
    QVERIFY(screen);
    PageGridView* grid = screen->grid();
    QWidget* view = grid->viewport();
    // Cell rectangles are in the viewport's coordinates, so the mouse events go to the viewport
    // and not to the grid itself.
    const auto centre = [grid](int index) { return grid->cellRect(index).center(); };
    auto* deleteButton = screen->findChild<QPushButton*>(QStringLiteral("deletePages"));
    QVERIFY(!deleteButton->isEnabled());

    QTest::mouseClick(view, Qt::LeftButton, {}, centre(1));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, centre(4));
    QCOMPARE(screen->model().selection(), (QList<int>{1, 4}));
    // The range runs backwards from the ctrl-clicked cell 4 to cell 2. It replaces the old
    // selection, so cell 1 drops out and the result is listed in ascending order.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, centre(2));
    QCOMPARE(screen->model().selection(), (QList<int>{2, 3, 4}));
    QVERIFY(deleteButton->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton, {}, centre(0));
    QCOMPARE(screen->model().selection(), (QList<int>{0}));

    // Dragged past the fourth page's middle: it goes after it.
    const QPoint to = grid->cellRect(3).center() + QPoint(grid->cellRect(3).width() / 4, 0);
    QTest::mousePress(view, Qt::LeftButton, {}, centre(0));
    // Built by hand so that the left button is reported as held while no button has changed, which
    // is what a move in the middle of a drag looks like.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    // The drop point lies a quarter of a cell right of the fourth page's middle, so page 1 goes
    // into the gap behind page 4. The selection follows it to position 3.
    QCOMPARE(describe(screen->model().pages()), QStringLiteral("2,3,4,1,5,6"));
    QCOMPARE(screen->model().selection(), (QList<int>{3}));

    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("rotateRight")), Qt::LeftButton);
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("blankAfter")), Qt::LeftButton);
    QCOMPARE(describe(screen->model().pages()), QStringLiteral("2,3,4,1r90,_,5,6"));
    // The turn and the blank page are two steps in the history, so it takes two undos to be rid of
    // both. The single redo below then restores the turn without the blank.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(describe(screen->model().pages()), QStringLiteral("2,3,4,1,5,6"));
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(describe(screen->model().pages()), QStringLiteral("2,3,4,1r90,5,6"));
    // Page 1 is still the selected page after the undos and the redo, so the key removes that one.
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(describe(screen->model().pages()), QStringLiteral("2,3,4,5,6"));
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("undoButton")), Qt::LeftButton);
    QCOMPARE(describe(screen->model().pages()), QStringLiteral("2,3,4,1r90,5,6"));
}

void TestPageEditor::savesANewFile() {
    std::unique_ptr<PageEditorScreen> screen = openBook(3);
    QVERIFY(screen);
    QCOMPARE(screen->outputPath(), _dir->filePath(QStringLiteral("book-编辑.pdf")));
    const QByteArray before = bytesOf(_book);
    PageEditModel& model = screen->model();
    // Page 3 moves to the front, giving 3,1,2. Position 1 is then page 1, which is turned and
    // followed by a blank.
    play(model, {"click 2", "move 0", "click 1", "right", "after"});
    QCOMPARE(describe(model.pages()), QStringLiteral("3,1r90,_,2"));
    screen->save();
    pdf::tools::ToolResult result;
    QVERIFY(waitForJob(*screen, &result));
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.written, QStringList{screen->outputPath()});
    const Read read = readPdf(screen->outputPath());
    QCOMPARE(read.texts, (QStringList{"Page 3", "Page 1", "", "Page 2"}));
    // The blank stands right behind the turned page but reads 0: it must not take over the 90
    // degrees of the page before it.
    QCOMPARE(read.rotations, (QList<int>{0, 90, 0, 0}));
    QCOMPARE(bytesOf(_book), before);  // the input never changes
    QVERIFY(screen->jobPanel()->statusText().contains(QStringLiteral("book-编辑.pdf")));

    // Saved over the input as a new file: refused in the engine's words, nothing written.
    screen->setOutputPath(_book);
    screen->save();
    // The job does start and ends with an error, so the refusal comes as an ordinary result and
    // not from a check that keeps save() from running.
    QVERIFY(waitForJob(*screen, &result));
    QCOMPARE(result.error, pdf::tools::ToolError::sameAsInput);
    QCOMPARE(screen->jobPanel()->statusText(), result.message);
    QCOMPARE(bytesOf(_book), before);
}

void TestPageEditor::replacesTheOriginalKeepingABackup() {
    std::unique_ptr<PageEditorScreen> screen = openBook(3);
    QVERIFY(screen);
    const QByteArray before = bytesOf(_book);
    // Deleting the first page leaves 2,3. Position 1 is then page 3, and turning it left gives the
    // 270 expected in the saved file.
    play(screen->model(), {"click 0", "delete", "click 1", "left"});
    screen->setReplaceOriginal(true);
    QString question;
    // Armed before save(), which does not return until the question is answered. That is also why
    // `question` can be checked right after that call.
    acceptNextMessageBox(&question);
    // Connected after openBook() has finished loading, so the one signal expected below is the
    // reload of the edited file.
    QSignalSpy reloaded(screen.get(), &PageEditorScreen::inputLoaded);
    screen->save();
    QVERIFY(question.contains(QStringLiteral("book.pdf.bak")));
    pdf::tools::ToolResult result;
    QVERIFY(waitForJob(*screen, &result));
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.written, QStringList{_book});
    QCOMPARE(bytesOf(_book + QStringLiteral(".bak")), before);
    const Read read = readPdf(_book);
    QCOMPARE(read.texts, (QStringList{"Page 2", "Page 3"}));
    QCOMPARE(read.rotations, (QList<int>{0, 270}));
    // Hidden files are listed too, so a temporary file left behind by the replacing would be
    // noticed even if its name began with a dot.
    QCOMPARE(QDir(_dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"book.pdf", "book.pdf.bak"}));
    // The edited file is the one shown now, with no history.
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.size(), 1, 10000);
    // The pages are numbered anew from the written file: what used to be pages 2 and 3 is now 1
    // and 2, and the turn is part of the file and no longer an edit.
    QCOMPARE(describe(screen->model().pages()), QStringLiteral("1,2"));
    QVERIFY(!screen->model().canUndo());

    // Declined: nothing happens.
    const QByteArray edited = bytesOf(_book);
    play(screen->model(), {"click 0", "delete"});
    QTimer::singleShot(20, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    screen->save();
    QVERIFY(!screen->jobPanel()->isBusy());
    QCOMPARE(bytesOf(_book), edited);
}

void TestPageEditor::cancelLeavesNothing() {
    // With 600 pages the job has enough work to be still running when the cancel button is
    // pressed.
    std::unique_ptr<PageEditorScreen> screen = openBook(600);
    QVERIFY(screen);
    // Both rounds use the same screen, so the second also shows that a job can be started again
    // after one was cancelled. The turn from the first round is still in the model, and the second
    // adds to it.
    for (const bool replacing : {false, true}) {
        play(screen->model(), {"click 0", "right"});
        screen->setReplaceOriginal(replacing);
        QString question;
        // The question is asked just when the original is to be replaced. Armed in the other
        // round, the helper would go on looking for a box and write to a string that no longer
        // exists.
        if (replacing) acceptNextMessageBox(&question);
        const QByteArray before = bytesOf(_book);
        screen->save();
        QVERIFY(screen->jobPanel()->isBusy());
        // At once, before the panel is laid out.
        screen->jobPanel()->findChild<QPushButton*>(QStringLiteral("jobCancel"))->click();
        pdf::tools::ToolResult result;
        QVERIFY(waitForJob(*screen, &result));
        QCOMPARE(result.error, pdf::tools::ToolError::cancelled);
        // The listing must be exactly the input: no finished output, no .bak and no temporary
        // file.
        QCOMPARE(QDir(_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.pdf"});
        QCOMPARE(bytesOf(_book), before);
    }
}

void TestPageEditor::lockedFileAsksForItsPassword() {
    QVERIFY(test::writeFile(_book, test::manyPages(2)));
    const QString locked = _dir->filePath(QStringLiteral("locked.pdf"));
    QVERIFY(pdf::tools::encrypt({_book, {}, {}}, locked, "secret", "owner", {}).ok());
    PageEditorScreen screen;
    screen.resize(1200, 800);
    screen.show();
    // A wrong password first, then the right one; each prompt's words kept.
    QStringList prompts;
    QStringList answers{QStringLiteral("wrong"), QStringLiteral("secret")};
    // A std::function and not a plain lambda variable, because the body has to name itself to be
    // scheduled again. It keeps polling until a dialog is up, and after the last answer it stops.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) return QTimer::singleShot(20, answer);
        prompts << dialog->labelText();
        dialog->setTextValue(answers.takeFirst());
        dialog->accept();
        if (!answers.isEmpty()) QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(20, answer);
    QSignalSpy loaded(&screen, &PageEditorScreen::inputLoaded);
    // The prompts appear while this file is being opened, so the first timer is already running by
    // now. inputLoaded is expected once, after the right password, and not for the failed try.
    screen.setInputFile(locked);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
    QCOMPARE(prompts.size(), 2);
    QVERIFY2(prompts[1].contains(QStringLiteral("密码错误")), qPrintable(prompts[1]));
    QCOMPARE(describe(screen.model().pages()), QStringLiteral("1,2"));

    // The password goes with the job.
    play(screen.model(), {"click 1", "move 0"});
    screen.save();
    pdf::tools::ToolResult result;
    QVERIFY(waitForJob(screen, &result));
    QVERIFY2(result.ok(), qPrintable(result.message));
    // The new file is opened here without a password, so it has to be readable without one,
    // besides having its two pages swapped.
    QCOMPARE(readPdf(screen.outputPath()).texts, (QStringList{"Page 2", "Page 1"}));
}

void TestPageEditor::speaksEnglishAndGoesDark() {
    test::RestoreLook restore;
    // Set before the screen is made, so that the suggested output name is built in English:
    // "book-edited.pdf" where the other tests get the Chinese ending.
    applyInterfaceLanguage(InterfaceLanguage::english);
    std::unique_ptr<PageEditorScreen> screen = openBook(3);
    QVERIFY(screen);
    screen->model().click(0);
    screen->model().insertBlank(true);
    QCOMPARE(screen->outputPath(), _dir->filePath(QStringLiteral("book-edited.pdf")));
    // The texts are joined into one string so that a failure prints the ones left untranslated and
    // not just how many there are.
    QCOMPARE(test::chineseTexts(screen.get()).join(QLatin1Char('|')), QString());
    QCOMPARE(PageGridView::pageLabel({2, 0}), QStringLiteral("Page 2"));
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    // The language changes while the screen is open, so the button must change its words in place.
    QCOMPARE(screen->findChild<QPushButton*>(QStringLiteral("rotateLeft"))->text(), QStringLiteral("左转"));

    // The grid's ground follows the theme; the pages stay white.
    PageGridView* grid = screen->grid();
    // Samples a point 2 pixels in from the lower left corner, outside the cells. Grabbing anew at
    // each call lets the same lambda see the colours before and after the theme changes.
    const auto ground = [grid] { return grid->viewport()->grab().toImage().pixelColor(2, grid->viewport()->height() - 2); };
    const auto paper = [grid] {
        // The point lies on the middle line of the first cell, 40 pixels above its bottom edge,
        // and so falls on the page picture and not on the ground around it.
        const QRect cell = grid->cellRect(0);
        return grid->viewport()->grab().toImage().pixelColor(cell.center().x(), cell.bottom() - 40);
    };
    QCOMPARE(ground(), AppTheme::lightTheme().color("surface"));
    applyTheme(AppTheme::darkTheme());
    QCOMPARE(ground(), AppTheme::darkTheme().color("surface"));
    QVERIFY(paper().lightness() > 200);
}

QTEST_MAIN(TestPageEditor)

#include "test_page_editor.moc"
