// The dashboard as a user meets it, offscreen: drops, the add dialog's path, alerts, cards and covers.
// The shelf is the program's one shelf, stored in the test-mode preferences: cases build on each
// other in the order below.

#include "app/launcher.h"
#include "app/my_app.h"
#include "interface_texts.h"
#include "data/repositories/archive/archive_repository.h"
#include "platform/file_cache/file_cache.h"
#include "platform/preferences/preferences.h"
#include "support/await.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/home/vm/dashboard_vm.h"
#include "ui/home/widgets/book_card.h"
#include "ui/home/widgets/locate_book.h"
#include "ui/home/widgets/book_import.h"
#include "ui/home/widgets/cover.h"
#include "ui/home/widgets/dashboard_screen.h"
#include "ui/home/widgets/placeholder_screen.h"
#include "ui/home/widgets/shelf.h"
#include "ui/viewer/widgets/reader_screen.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace pagora;

namespace {

// The folder is joined to the slash when the test is compiled, so the macro must be a string
// literal.
QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

// The alert on screen, if any: its title and text; it is closed.
std::optional<std::pair<QString, QString>> takeAlert(const QString& button = QStringLiteral("确定")) {
    // The first visible message box decides. If it does not have exactly one button with the
    // expected text, the result is nullopt and the box stays open, so a caller's QVERIFY fails
    // instead of dismissing a question by accident.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible()) continue;
        // Copied before the click, since closing the box may destroy it.
        const auto seen = std::make_pair(box->windowTitle(), box->text());
        if (box->buttons().size() != 1 || box->buttons().first()->text() != button) return std::nullopt;
        box->buttons().first()->click();
        return seen;
    }
    return std::nullopt;
}

// Looks without closing, so that QTRY_VERIFY can call it again and again before takeAlert() is
// used once.
bool alertShown() {
    // Kept in a local because begin() and end() must come from the same list; each call to
    // topLevelWidgets() returns a new one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
        return qobject_cast<QMessageBox*>(window) && window->isVisible();
    });
}

// Gives the names in the shelf's present order, so comparisons made with it check the sorting as
// well.
QStringList shelfNames() {
    QStringList names;
    for (const BookPtr& book : DashboardViewModel::instance().books()) names << book->name;
    return names;
}

// The caller owns the result; the cases hold it in a unique_ptr that outlives the drop.
QMimeData* filesDragged(const QStringList& paths) {
    auto* data = new QMimeData();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A drop is preceded by an enter, as in a real drag. sendEvent() returns once the handler has run,
// but adding the files can go on after that, so callers wait for the outcome.
void drop(QWidget* target, QMimeData* data) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

}  // namespace

// Qt Test runs the slots in the order they are declared here, not in the order of the definitions
// below: cardShowsHowFarTheBookIsRead stands near the end but runs before
// missingFileIsMarkedAndFound. The shelf grows from two stored books to 3, 5, 7, 8 and then 9 once
// the damaged book is in, so moving a case changes the counts others expect.
class TestDashboardScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void importWhileLoadingKeepsTheStoredBooks();
    void droppedAndChosenNamesAgree();
    void everyDroppedFileIsAddedOrNamed();
    void addDialogAndCtrlOTakeSeveralFiles();
    void onlyPdfFilesAreAccepted();
    void dragOverShowsTheDropLook();
    void secondCoverComesFromTheCache();
    void damagedBookShowsTheIconAndStillOpens();
    void railOpensToolsAndSettings();
    void sortMenuShowsAndKeepsTheChoice();
    void syncSaysWhetherTheShelfWasSaved();
    void progress_data();
    void progress();
    void cardShowsHowFarTheBookIsRead();
    void missingFileIsMarkedAndFound();
    void menuTakesABookOffTheShelf();
    void dashboardSpeaksEnglish();
    void dashboardFollowsTheTheme();

private:
    // Holds the files the shelf's books point at, so it has to last through all cases. Declared
    // before the screen, it is destroyed after it.
    QTemporaryDir _dir;
    // Null until importWhileLoadingKeepsTheStoredBooks has done its import, because that case
    // needs a shelf nothing has loaded yet.
    std::unique_ptr<DashboardScreen> _screen;
};

void TestDashboardScreen::initTestCase() {
    // Comes first: the locations asked for below depend on it, and without it the case would write
    // over the user's own preferences and clear their cache.
    QStandardPaths::setTestModeEnabled(true);
    MyApp::installHomeTab();
    QVERIFY(_dir.isValid());
    // Two books already on the stored shelf.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(QDir().mkpath(config));
    QFile prefs(QDir(config).filePath(QStringLiteral("preferences.json")));
    // Opening for writing empties the file, so what an earlier run left on the shelf is gone.
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    const QByteArray shelf =
        R"([{"md5":"00000000000000000000000000000001","name":"Stored one","path":"/nowhere/one.pdf","image":""},)"
        R"({"md5":"00000000000000000000000000000002","name":"Stored two","path":"/nowhere/two.pdf","image":""}])";
    // The shelf is stored as a string holding JSON, not as a nested array. dump() quotes and
    // escapes it, so [{"md5" becomes "[{\"md5\" inside the outer object.
    prefs.write(QByteArray(R"({"bookshelf": )") + nlohmann::ordered_json(shelf.toStdString()).dump().c_str() + "}");
    // Closed here so that the contents are on disk before the preferences are read for the first
    // time.
    prefs.close();
    // Covers cached by an earlier run would otherwise be found without being rendered.
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
}

void TestDashboardScreen::formats_data() {
    QTest::addColumn<QString>("fileSize");
    QTest::addColumn<QString>("text");
    // An empty size and an unreadable one are told apart: the first gives 1 B, the second 0 B.
    QTest::newRow("empty") << QString() << QStringLiteral("1 B");
    QTest::newRow("not a number") << QStringLiteral("many") << QStringLiteral("0 B");
    QTest::newRow("bytes") << QStringLiteral("1023") << QStringLiteral("1023 B");
    QTest::newRow("2048") << QStringLiteral("2048") << QStringLiteral("2.0 KB");
    QTest::newRow("1536") << QStringLiteral("1536") << QStringLiteral("1.5 KB");
    // The unit is picked before rounding: 1048575 is below 1048576, so it stays in KB, and 1048575
    // / 1024 = 1023.999 then rounds to 1024.0.
    QTest::newRow("just under a MB") << QStringLiteral("1048575") << QStringLiteral("1024.0 KB");
    // 5767168 / 1048576 is exactly 5.5.
    QTest::newRow("MB") << QStringLiteral("5767168") << QStringLiteral("5.5 MB");
}

void TestDashboardScreen::formats() {
    QFETCH(QString, fileSize);
    QFETCH(QString, text);
    QCOMPARE(BookCard::_formatFileSize(fileSize), text);
    // Only the day is shown; the 09:30 is dropped.
    QCOMPARE(BookCard::_formatDate({QDateTime(QDate(2024, 3, 5), QTime(9, 30)), 0}), QStringLiteral("2024-03-05"));
}

void TestDashboardScreen::importWhileLoadingKeepsTheStoredBooks() {
    // Nothing has loaded the shelf yet: the drop waits for it, then adds to it.
    QVERIFY(!DashboardViewModel::instance().isLoaded());
    // The capital extension is deliberate: the next case checks the name and format made from it.
    const QString report = _dir.filePath(QStringLiteral("Report.PDF"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), report));
    // Waits for the whole import, the loading of the stored shelf included. An import that went
    // ahead on the empty list would save only its own book and lose the two stored ones.
    test::await(importDroppedFile(nullptr, report));
    // The new book comes first because the shelf is sorted by name, not because it was added last.
    QCOMPARE(shelfNames(), (QStringList{"Report", "Stored one", "Stored two"}));
    // What is stored holds all three.
    Preferences* store = test::await(Preferences::instance());
    // Read from the preferences and not from the view model, so a shelf right in memory but never
    // saved would fail.
    QVERIFY(store->getString(QStringLiteral("bookshelf"))->contains(QStringLiteral("Stored two")));
    QVERIFY(store->getString(QStringLiteral("bookshelf"))->contains(QStringLiteral("Report.PDF")));

    _screen = std::make_unique<DashboardScreen>();
    _screen->resize(1100, 700);
    _screen->show();
    QTRY_COMPARE(_screen->shelf()->cards().size(), 3);
}

void TestDashboardScreen::droppedAndChosenNamesAgree() {
    const QString report = _dir.filePath(QStringLiteral("Report.PDF"));
    // First by name order; the case before this one left exactly three books.
    const BookPtr added = DashboardViewModel::instance().books().first();
    QCOMPARE(added->name, QStringLiteral("Report"));  // the extension test ignores case
    QCOMPARE(added->fileFormat, QStringLiteral("PDF"));
    QCOMPARE(added->fileSize, QString::number(QFileInfo(report).size()));  // the real size, not "1 B"
    // An MD5 in hexadecimal: 16 bytes, two digits each.
    QCOMPARE(added->md5.size(), 32);

    // The same path through "添加": the duplicate test is by path, under the same name.
    test::await(importChosenFile(_screen.get(), report));
    const auto alert = takeAlert();
    QVERIFY(alert);
    QCOMPARE(alert->first, QStringLiteral("添加失败"));
    QCOMPARE(alert->second, QStringLiteral("《Report》已经存在于书架中。"));
    QCOMPARE(DashboardViewModel::instance().books().size(), 3);
    // Only a final .pdf is cut, in capitals or not, so the dots in "a.b" and "v1.2 Manual" stay. A
    // file called just ".pdf" keeps its name, since cutting would leave nothing.
    for (const auto& [path, name] : {std::pair{"/books/a.b.pdf", "a.b"}, {"/books/v1.2 Manual.PDF", "v1.2 Manual"},
                                     {"/books/.pdf", ".pdf"}, {"/books/notes", "notes"}})
        QCOMPARE(bookName(QString::fromUtf8(path)), QString::fromUtf8(name));
}

void TestDashboardScreen::everyDroppedFileIsAddedOrNamed() {
    const QString first = _dir.filePath(QStringLiteral("first.pdf"));
    const QString second = _dir.filePath(QStringLiteral("second.pdf"));
    const QString text = _dir.filePath(QStringLiteral("list.txt"));
    // All of these are copies of one PDF. Equal contents do not make a duplicate, since first and
    // second are both added beside Report; and list.txt is refused for its extension although a
    // PDF is inside.
    QVERIFY(QFile::copy(fixture("sample.pdf"), first));
    QVERIFY(QFile::copy(fixture("sample.pdf"), second));
    QVERIFY(QFile::copy(fixture("sample.pdf"), text));
    // Seven entries with the web address added below: two new books, and five refused, each for a
    // reason the alert has to give. first.pdf is in twice, so its second entry meets a book added
    // by the same drop.
    std::unique_ptr<QMimeData> data(filesDragged({first, text, _dir.filePath(QStringLiteral("Report.PDF")), second,
                                                  _dir.filePath(QStringLiteral("gone.pdf")), first}));
    data->setUrls(data->urls() << QUrl(QStringLiteral("https://example.com/remote.pdf")));
    drop(_screen->shelf(), data.get());
    QTRY_VERIFY(alertShown());
    auto alert = takeAlert();
    QVERIFY(alert);
    QCOMPARE(alert->first, QStringLiteral("部分文件未添加"));
    // The address comes first although it was dropped last; the local files follow in the order
    // they were dropped.
    QCOMPARE(alert->second, QStringLiteral("以下 5 个文件未添加到书架：\n\n"
                                           "https://example.com/remote.pdf：不是本机上的文件\n"
                                           "list.txt：不支持的文件格式\n"
                                           "Report.PDF：文件已在书架上\n"
                                           "gone.pdf：无法读取\n"
                                           "first.pdf：文件已在书架上"));
    // Three before, plus first and second.
    QCOMPARE(DashboardViewModel::instance().books().size(), 5);
    QVERIFY(DashboardViewModel::instance().isBookExists(first));
    QVERIFY(DashboardViewModel::instance().isBookExists(second));
    // Dropped alone, a file unread is named in an alert of its own.
    std::unique_ptr<QMimeData> alone(filesDragged({_dir.filePath(QStringLiteral("gone.pdf"))}));
    // A single refused file gets its own sentence instead of a list with one line.
    drop(_screen->shelf(), alone.get());
    QTRY_VERIFY(alertShown());
    alert = takeAlert();
    QVERIFY(alert);
    QCOMPARE(alert->second, QStringLiteral("《gone.pdf》无法读取。"));
}

void TestDashboardScreen::addDialogAndCtrlOTakeSeveralFiles() {
    DashboardViewModel& shelf = DashboardViewModel::instance();
    QStringList chosen;
    for (const char* name : {"third.pdf", "fourth.pdf"}) {
        chosen << _dir.filePath(QLatin1String(name));
        QVERIFY(QFile::copy(fixture("sample.pdf"), chosen.last()));
    }
    // Takes the place of the file dialog, which a test could not answer. It refers to a local, so
    // it is cleared before this function returns.
    DashboardScreen::chooseFiles = [&](QWidget*) { return chosen; };
    _screen->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
    QTRY_VERIFY(shelf.isBookExists(chosen[0]) && shelf.isBookExists(chosen[1]));
    // Five before, plus the two chosen.
    QCOMPARE(shelf.books().size(), 7);

    // Ctrl+O: each file joins the shelf and opens in its tab.
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    // Tabs are counted from here, so the case does not depend on how many are open already.
    const qsizetype before = tabs.controller().length();
    const QString fifth = _dir.filePath(QStringLiteral("fifth.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), fifth));
    // One file is on the shelf already and one is new: the first has to open without being refused
    // as a duplicate, the second has to be added as well.
    Launcher::chooseFiles = [&](QWidget*) { return QStringList{chosen[0], fifth}; };
    Launcher launcher(nullptr, QElapsedTimer());
    launcher.openFromDialog();
    Launcher::chooseFiles = {};
    DashboardScreen::chooseFiles = {};
    QTRY_COMPARE(tabs.controller().length(), before + 2);
    // The tabs follow the order in which the files were chosen.
    QCOMPARE(tabs.controller().tabs()[before].title, QStringLiteral("third"));
    QCOMPARE(tabs.controller().tabs()[before + 1].title, QStringLiteral("fifth"));
    QVERIFY(shelf.isBookExists(fifth));
    while (tabs.controller().length() > before) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
    tabs.selectTab(0);
}

void TestDashboardScreen::onlyPdfFilesAreAccepted() {
    const QString notes = _dir.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a book");
    file.close();
    std::unique_ptr<QMimeData> data(filesDragged({notes}));
    drop(_screen->shelf(), data.get());
    // Taken without waiting: when no dropped file is a PDF there is nothing to read, and the
    // refusal comes while the drop is still being handled.
    const auto alert = takeAlert();
    QVERIFY(alert);
    QCOMPARE(alert->first, QStringLiteral("不支持的文件格式"));
    QCOMPARE(alert->second, QStringLiteral("只支持 PDF 文件格式。"));
    // Seven, plus the fifth.pdf opened with Ctrl+O; the text file added nothing.
    QCOMPARE(DashboardViewModel::instance().books().size(), 8);

    // Text that is no file location is refused while dragging.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(_screen->shelf(), &enter);
    // A drag event starts out unaccepted, so the shelf refuses by leaving it so. In a real drag,
    // Qt then does not deliver the drop to it.
    QVERIFY(!enter.isAccepted());
    QVERIFY(!_screen->shelf()->isDragOver());
}

void TestDashboardScreen::dragOverShowsTheDropLook() {
    // An empty shelf of its own: the text, and the second line while a file is over it.
    BookshelfWidget shelf([](const BookPtr&) {});
    shelf.resize(600, 400);
    shelf.show();
    auto* hint = shelf.findChild<QLabel*>(QStringLiteral("dropHint"));
    QVERIFY(hint);
    std::unique_ptr<QMimeData> data(filesDragged({fixture("sample.pdf")}));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shelf, &enter);
    QVERIFY(enter.isAccepted());
    // A copy and not a move, so the program the file is dragged from has no cause to remove it.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QVERIFY(shelf.isDragOver());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&shelf, &leave);
    QVERIFY(!shelf.isDragOver());
    // isVisibleTo() asks whether the label would show if the shelf did, so the answer does not
    // depend on the state of the window.
    QVERIFY(!hint->isVisibleTo(&shelf));
}

void TestDashboardScreen::secondCoverComesFromTheCache() {
    // The shelf's cards may have cached it already: once they are done, start from an empty cache.
    QTRY_COMPARE_WITH_TIMEOUT(CoverLoader::instance().pending(), 0, 20000);
    // Repeated until it succeeds, since removeRecursively() returns false if anything in the
    // folder could not be deleted.
    QTRY_VERIFY(QDir(FileCache::covers().directory()).removeRecursively());
    // The count runs over the whole program and includes the shelf's own cards, so only the
    // difference from here on means anything.
    const int rendered = CoverLoader::renderCount();
    Cover first(fixture("sample.pdf"));
    // A cover does not load by itself; being on screen is what queues it.
    first.setOnScreen(true);
    QTRY_VERIFY_WITH_TIMEOUT(!first.isLoading(), 20000);
    QVERIFY(!first.error());
    QCOMPARE(first.image().width(), Cover::width);
    QCOMPARE(first.image().height(), 259);  // 200 x 792 / 612, rounded up
    QVERIFY(FileCache::covers().find(*first.key()));
    QCOMPARE(CoverLoader::renderCount(), rendered + 1);

    Cover second(fixture("sample.pdf"));
    second.setOnScreen(true);
    QTRY_VERIFY_WITH_TIMEOUT(!second.isLoading(), 20000);
    // QImage's comparison takes the pixel format into account, and an image read from a file may
    // come back in another one. After the conversion the pixels must be equal exactly, so the
    // cache may not lose any detail.
    QCOMPARE(second.image().convertToFormat(QImage::Format_RGB888), first.image());
    QCOMPARE(CoverLoader::renderCount(), rendered + 1);  // found, not drawn again

    // A cover that leaves the screen before its turn never loads.
    Cover away(fixture("damaged.pdf"));
    // Both calls are made without returning to the event loop, so the request is withdrawn before
    // its turn comes.
    away.setOnScreen(true);
    away.setOnScreen(false);
    QTRY_COMPARE(CoverLoader::instance().pending(), 0);
    // Still loading, with no error: the damaged file was never opened, or it would have reported
    // one.
    QVERIFY(away.isLoading());
}

void TestDashboardScreen::damagedBookShowsTheIconAndStillOpens() {
    const QString broken = _dir.filePath(QStringLiteral("broken.pdf"));
    QVERIFY(QFile::copy(fixture("broken.pdf"), broken));
    // Adding a book does not need its PDF to open, so a damaged one gets onto the shelf like any
    // other.
    test::await(importDroppedFile(nullptr, broken));
    BookCard* card = nullptr;
    // Searched for again on each try, because the shelf makes its cards some time after the book
    // was added.
    QTRY_VERIFY((card = [&]() -> BookCard* {
        for (BookCard* c : _screen->shelf()->cards())
            if (c->book()->path == broken) return c;
        return nullptr;
    }()));
    // A card outside the visible part does not load its cover, and the wait below would run out.
    _screen->shelf()->scrollArea()->ensureWidgetVisible(card);
    QTRY_VERIFY_WITH_TIMEOUT(!card->cover().isLoading(), 20000);
    QVERIFY(card->cover().error());
    QVERIFY(card->cover().image().isNull());

    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    const TabEntry& opened = tabs.controller().tabs()[tabs.controller().index()];
    QCOMPARE(opened.title, QStringLiteral("broken"));
    auto* reader = qobject_cast<ReaderScreen*>(opened.screen);
    QVERIFY(reader);
    // One shared object, not an equal copy: what the reader records on the book, such as the last
    // page read, is then seen by the card. cardShowsHowFarTheBookIsRead depends on this.
    QCOMPARE(reader->book().get(), card->book().get());  // the shelf's own record
    // A second tap selects the same tab.
    const qsizetype count = tabs.controller().length();
    // Moves away first, so that coming back to the tab proves that the click selected it. The tab
    // is left open afterwards, and later cases count from the number they find.
    tabs.controller().setIndex(0);
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
    QCOMPARE(tabs.controller().length(), count);
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("broken"));
}

void TestDashboardScreen::railOpensToolsAndSettings() {
    // The offscreen pointer starts at the window's corner, inside the strip: move it away first.
    QCursor::setPos(_screen->mapToGlobal(QPoint(600, 300)));
    _screen->openRail(false);
    QVERIFY(!_screen->isRailOpen());
    auto* strip = _screen->findChild<QWidget*>(QStringLiteral("railHotStrip"));
    QVERIFY(strip);
    QEvent enter(QEvent::Enter);
    // The events are sent by hand, since no real pointer crosses the widgets in this test.
    QApplication::sendEvent(strip, &enter);
    QVERIFY(_screen->isRailOpen());
    auto* rail = _screen->findChild<QWidget*>(QStringLiteral("navigationRail"));
    // The state changes at once but the width takes time to reach its end, so only the width is
    // waited for.
    QTRY_COMPARE(rail->width(), DashboardScreen::railOpenWidth);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rail, &leave);
    QVERIFY(!_screen->isRailOpen());
    QTRY_COMPARE(rail->width(), DashboardScreen::railClosedWidth);

    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    _screen->findChild<QAbstractButton*>(QStringLiteral("nav_tools"))->click();
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("PDF 工具"));
    _screen->findChild<QAbstractButton*>(QStringLiteral("nav_settings"))->click();
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("设置"));
    // Its "完成" closes its tab.
    QWidget* settings = tabs.controller().tabs()[tabs.controller().index()].screen;
    const qsizetype withSettings = tabs.controller().length();
    settings->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    QCOMPARE(tabs.controller().length(), withSettings - 1);
    const qsizetype count = tabs.controller().length();
    // A name that belongs to no page is ignored and opens no tab.
    DashboardScreen::navigate(QStringLiteral("unknown"));
    QCOMPARE(tabs.controller().length(), count);

    // The same places in plain sight in the header, for whoever never finds the rail.
    for (const auto& [name, title] : {std::pair{"header_tools", "PDF 工具"}, std::pair{"header_settings", "设置"}}) {
        auto* button = _screen->findChild<QAbstractButton*>(QLatin1String(name));
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), QString::fromUtf8(title));
        button->click();
        QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QString::fromUtf8(title));
        // Closed after each round, so that the second title is not simply the tab left by the
        // first.
        tabs.closeTab(tabs.controller().index());
    }
    tabs.selectTab(0);
}

void TestDashboardScreen::sortMenuShowsAndKeepsTheChoice() {
    auto* menu = _screen->findChild<QMenu*>(QStringLiteral("sortMenu"));
    // Two entries are checked at a time, the field and the direction, so the result always has to
    // list both.
    const auto checked = [menu] {
        QStringList texts;
        for (QAction* action : menu->actions())
            if (action->isChecked()) texts << action->text();
        return texts;
    };
    // A text that no action carries fails the case, so a renamed entry is noticed. QFAIL leaves
    // only this lambda; the caller goes on with the failure recorded.
    const auto choose = [menu](const char* text) {
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromUtf8(text)) return action->trigger();
        QFAIL(text);
    };
    const auto cardNames = [this] {
        QStringList names;
        for (BookCard* card : _screen->shelf()->cards()) names << card->book()->name;
        return names;
    };
    QCOMPARE(checked(), (QStringList{"文件名", "A → Z"}));
    const QStringList byName = shelfNames();
    // Choosing a field twice must not act as a switch for the direction; that has entries of its
    // own.
    choose("文件名");  // the order in use, chosen again: nothing turns round
    QCOMPARE(checked(), (QStringList{"文件名", "A → Z"}));
    QCOMPARE(shelfNames(), byName);
    choose("Z → A");
    QCOMPARE(checked(), (QStringList{"文件名", "Z → A"}));
    // An exact reversal can be expected because no two books on the shelf have the same name.
    QCOMPARE(shelfNames(), QStringList(byName.rbegin(), byName.rend()));

    choose("最近阅读");
    // A newly chosen field brings its own direction: by last reading, the newest comes first.
    QCOMPARE(checked(), (QStringList{"最近阅读", "从新到旧"}));
    QCOMPARE(_screen->findChild<QToolButton*>(QStringLiteral("sortButton"))->toolTip(),
             QStringLiteral("排序方式：最近阅读（从新到旧）"));
    // The view model sorts and the cards follow; both orders are compared to see that the widget
    // was laid out again.
    QCOMPARE(cardNames(), shelfNames());
    // Kept in the settings, which write it to the preferences.
    QCOMPARE(AppSettings::instance().shelfSort(), QStringLiteral("lastRead"));
    QVERIFY(AppSettings::instance().shelfSortDescending());
    choose("文件名");
    // Back to A → Z although Z → A was the last choice for names: a direction is not remembered
    // per field. This also leaves the default order for the cases that follow.
    QCOMPARE(checked(), (QStringList{"文件名", "A → Z"}));
}

void TestDashboardScreen::syncSaysWhetherTheShelfWasSaved() {
    auto* sync = _screen->findChild<QPushButton*>(QStringLiteral("syncButton"));
    const auto notice = [this] {
        auto* label = _screen->window()->findChild<QLabel*>(QStringLiteral("notice"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    };
    sync->click();
    QTRY_COMPARE(notice(), QStringLiteral("书架已保存"));
    // A folder where the preferences file should be: it cannot be written.
    const QString path = test::await(Preferences::instance())->filePath();
    // Moved aside and not deleted, since the later cases still need the stored preferences.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".aside")));
    QVERIFY(QDir().mkdir(path));
    sync->click();
    QTRY_COMPARE(notice(), QStringLiteral("书架保存失败：无法写入偏好设置文件"));
    // rmdir() removes only an empty folder, so this also fails if the attempt to save left
    // something inside.
    QVERIFY(QDir().rmdir(path));
    QVERIFY(QFile::rename(path + QStringLiteral(".aside"), path));
    // A save that failed must not spoil the next one; with the file back in place, the same button
    // succeeds.
    sync->click();
    QTRY_COMPARE(notice(), QStringLiteral("书架已保存"));
    delete _screen->findChild<QLabel*>(QStringLiteral("notice"));  // gone in a few seconds anyway
}

void TestDashboardScreen::progress_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("share");  // negative: no bar
    QTest::newRow("never opened") << 0 << 300 << QStringLiteral("未读") << -1.0;
    // Without a page count no share can be worked out, so the page is named and the bar left out.
    QTest::newRow("page count unknown") << 12 << 0 << QStringLiteral("读到第 12 页") << -1.0;
    // 75 / 300 = 0.25.
    QTest::newRow("under way") << 75 << 300 << QStringLiteral("读到 75 / 300 页") << 0.25;
    // The page is held to the count: 400 of 300 shows as 300 and the share stops at 1.0 instead of
    // 1.33.
    QTest::newRow("the file has fewer pages now") << 400 << 300 << QStringLiteral("读到 300 / 300 页") << 1.0;
}

void TestDashboardScreen::progress() {
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QString, text);
    QFETCH(qreal, share);
    Book book(QString(), QStringLiteral("book"), QStringLiteral("/books/book.pdf"), QString());
    book.lastReadPage = page;
    book.totalPages = pages;
    QCOMPARE(BookCard::_progressText(book), text);
    // No share is an empty optional; -1.0 stands for it here because the table holds plain
    // numbers.
    QCOMPARE(BookCard::_progress(book).value_or(-1.0), share);
}

namespace {

// Null when no card has the name. The shelf may replace its cards when a book changes, so look a
// card up again after a change and do not keep the pointer.
BookCard* cardOf(BookshelfWidget* shelf, const QString& name) {
    for (BookCard* card : shelf->cards())
        if (card->book()->name == name) return card;
    return nullptr;
}

QStringList menuTexts(BookCard* card) {
    // The caller owns the menu that buildMenu() returns; the texts are copied out before it is
    // deleted.
    std::unique_ptr<QMenu> menu(card->buildMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

}  // namespace

// "Stored one" points at a file that is not there: its card says so, and finding the file puts it
// back in order, notes and all.
void TestDashboardScreen::missingFileIsMarkedAndFound() {
    NewTabbedViewController::_instance().selectTab(0);
    BookCard* card = cardOf(_screen->shelf(), QStringLiteral("Stored one"));
    QVERIFY(card);
    _screen->shelf()->scrollArea()->ensureWidgetVisible(card);
    // Whether the file exists is found out once the card is on view, which is why it is scrolled
    // into sight first.
    QTRY_VERIFY(card->isMissing());
    // With no file there is nothing to open or to show in a folder, so only finding and removing
    // are offered.
    QCOMPARE(menuTexts(card), (QStringList{"查找文件…", "从书架移除…"}));
    const qsizetype tabs = NewTabbedViewController::_instance().controller().length();
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
    QCOMPARE(NewTabbedViewController::_instance().controller().length(), tabs);  // nothing to open
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = card->findChild<QMessageBox*>(QStringLiteral("missingFile"))));
    QVERIFY(box->text().contains(QStringLiteral("/nowhere/one.pdf")));

    const QString found = _dir.filePath(QStringLiteral("one, moved.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), found));
    QString startedIn;
    // Stands in for the dialog and records the folder it would have opened in. It captures locals,
    // so it is cleared as soon as the book has its new path.
    chooseBookLocation = [&](QWidget*, const BookPtr&, const QString& folder) {
        startedIn = folder;
        return found;
    };
    // The record is held and not the card, which may be replaced once the path changes.
    const BookPtr book = card->book();
    box->defaultButton()->click();
    QTRY_COMPARE(book->path, found);
    chooseBookLocation = {};
    QCOMPARE(startedIn, QDir::rootPath());  // "/nowhere" is gone: its nearest existing parent
    // Found, it opens.
    QTRY_COMPARE(NewTabbedViewController::_instance().controller().length(), tabs + 1);
    // The old number of tabs is also the index of the one just added at the end.
    NewTabbedViewController::_instance().closeTab(static_cast<int>(tabs));
    NewTabbedViewController::_instance().selectTab(0);
    // The file found is a copy of sample.pdf, whose own hash is a different one. Keeping the
    // stored value matters because notes are filed under it, as the file name in
    // menuTakesABookOffTheShelf shows.
    QCOMPARE(book->md5, QStringLiteral("00000000000000000000000000000001"));  // its notes stay its own
    Preferences* store = test::await(Preferences::instance());
    QTRY_VERIFY(store->getString(QStringLiteral("bookshelf"))->contains(QStringLiteral("one, moved.pdf")));
    BookCard* renewed = nullptr;
    // Waiting for the name alone would be satisfied by the old card, so the cover's path is
    // checked too.
    QTRY_VERIFY((renewed = cardOf(_screen->shelf(), QStringLiteral("Stored one"))) && renewed->cover().path() == found);
    _screen->shelf()->scrollArea()->ensureWidgetVisible(renewed);
    QTRY_VERIFY(!renewed->isMissing());
    QCOMPARE(menuTexts(renewed), (QStringList{"打开", "在文件管理器中显示", "从书架移除…"}));
}

void TestDashboardScreen::menuTakesABookOffTheShelf() {
    BookCard* card = cardOf(_screen->shelf(), QStringLiteral("Stored two"));
    QVERIFY(card);
    // A notes file of its own, which removing leaves where it is.
    QDir notes(ArchiveRepository::defaultNotesDirectory());
    QVERIFY(notes.mkpath(QStringLiteral(".")));
    QFile file(notes.filePath(card->book()->md5 + QStringLiteral(".json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    const qsizetype before = DashboardViewModel::instance().books().size();
    bool asked = false;
    // The comma expression notes that the question was asked and then answers false, which refuses
    // the removal.
    BookCard::confirmRemoval = [&](QWidget*, const BookPtr&) { return std::exchange(asked, true), false; };
    std::unique_ptr<QMenu> menu(card->buildMenu());
    // Removing is the last entry in the menu of a missing book and of a found one alike, so it can
    // be taken by position.
    menu->actions().last()->trigger();
    QVERIFY(asked);
    QCOMPARE(DashboardViewModel::instance().books().size(), before);  // refused: still there
    BookCard::confirmRemoval = [](QWidget*, const BookPtr&) { return true; };
    menu->actions().last()->trigger();
    // The first of these functions refers to a local of this case, and neither may answer for a
    // later one.
    BookCard::confirmRemoval = {};
    QCOMPARE(DashboardViewModel::instance().books().size(), before - 1);
    QVERIFY(!shelfNames().contains(QStringLiteral("Stored two")));
    Preferences* store = test::await(Preferences::instance());
    QTRY_VERIFY(!store->getString(QStringLiteral("bookshelf"))->contains(QStringLiteral("Stored two")));
    // Only the entry on the shelf goes; the user's notes for the book stay. The file is then
    // deleted so that it does not wait for the next run.
    QVERIFY(file.exists());
    QVERIFY(file.remove());
}

// Opening a book tells the shelf its page count, and the card then shows how far it has been read.
void TestDashboardScreen::cardShowsHowFarTheBookIsRead() {
    // One of the copies dropped earlier; no case before this has opened it, so it still counts as
    // unread.
    BookCard* card = cardOf(_screen->shelf(), QStringLiteral("second"));
    QVERIFY(card);
    QCOMPARE(card->accessibleDescription(), QStringLiteral("未读"));
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    const qsizetype before = tabs.controller().length();
    _screen->shelf()->scrollArea()->ensureWidgetVisible(card);
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
    QCOMPARE(tabs.controller().length(), before + 1);
    QWidget* reader = tabs.controller().tabs()[before].screen;
    reader->resize(800, 600);
    reader->show();  // no tab strip here: the screen opens its document once shown
    // sample.pdf has five pages. The count reaches the card through the shared record once the
    // reader has opened the document.
    QTRY_COMPARE_WITH_TIMEOUT(card->book()->totalPages, 5, 20000);
    QTRY_COMPARE(card->book()->lastReadPage, 1);
    tabs.closeTab(static_cast<int>(before));
    tabs.selectTab(0);
    // Paints the card now instead of waiting for the next paint event, so that it is up to date
    // when its description is read.
    card->grab();
    QCOMPARE(card->accessibleDescription(), QStringLiteral("读到 1 / 5 页"));
}

void TestDashboardScreen::dashboardSpeaksEnglish() {
    test::RestoreLook restore;
    // Made before the language changes, along with the card below: the case is about widgets that
    // already exist changing their texts, not about new ones made in English.
    BookshelfWidget empty([](const BookPtr&) {});
    BookCard gone(std::make_shared<Book>(QStringLiteral("00000000000000000000000000000009"), QStringLiteral("Gone"),
                                         QStringLiteral("/nowhere/gone.pdf"), QString()),
                  {});
    gone.setOnScreen(true);
    // Known at once here, without the waiting that the shelf's own card needed.
    QVERIFY(gone.isMissing());
    auto* title = _screen->findChild<QLabel*>(QStringLiteral("dashboardTitle"));
    QCOMPARE(title->text(), QStringLiteral("我的文件"));

    applyInterfaceLanguage(InterfaceLanguage::english);
    for (QWidget* screen : {static_cast<QWidget*>(_screen.get()), static_cast<QWidget*>(&empty)})
        QCOMPARE(test::chineseTexts(screen), QStringList());
    QCOMPARE(title->text(), QStringLiteral("My files"));
    QCOMPARE(_screen->findChild<QMenu*>(QStringLiteral("sortMenu"))->actions().first()->text(), QStringLiteral("File name"));
    QCOMPARE(gone.accessibleName(), QStringLiteral("Gone (file not found)"));
    QCOMPARE(menuTexts(&gone), (QStringList{"Find file…", "Remove from shelf…"}));
    // This book was found again in an earlier case, so it has the full menu, while the missing one
    // above has the short one.
    QCOMPARE(menuTexts(cardOf(_screen->shelf(), QStringLiteral("Stored one"))),
             (QStringList{"Open", "Show in file manager", "Remove from shelf…"}));
    showUnsupportedFormatDialog(_screen.get());
    // The button is translated as well, so the default text would not match here.
    const auto alert = takeAlert(QStringLiteral("OK"));
    QVERIFY(alert);
    QCOMPARE(alert->first, QStringLiteral("Unsupported file format"));
    QCOMPARE(alert->second, QStringLiteral("Only PDF files are supported."));

    // The way back is checked too; a text set only once at creation would stay English.
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    QCOMPARE(title->text(), QStringLiteral("我的文件"));
    QCOMPARE(gone.accessibleName(), QStringLiteral("Gone（文件不存在）"));
    QCOMPARE(empty.findChild<QLabel*>(QStringLiteral("emptyShelfText"))->text(),
             QStringLiteral("书架为空，点击右上角的「添加」添加书籍"));
}

void TestDashboardScreen::dashboardFollowsTheTheme() {
    test::RestoreLook restore;
    NewTabbedViewController::_instance().selectTab(0);
    // The window has to be on screen before its colours are worth reading.
    QVERIFY(QTest::qWaitForWindowExposed(_screen.get()));
    // A point of the header, clear of its title and buttons; the rail at the left edge.
    const auto at = [&](QPoint point) { return _screen->grab().toImage().pixelColor(point); };
    const QPoint header(_screen->width() / 2, 12);
    const QPoint rail(2, _screen->height() / 2);
    QMenu* sortMenu = _screen->findChild<QMenu*>(QStringLiteral("sortMenu"));
    // The menu is never opened here, so it has to be given its size before it can be painted into
    // an image.
    sortMenu->adjustSize();
    // In the dark a menu is lifted above the surface it opens on.
    for (const auto& [theme, menuRole] : {std::pair{&AppTheme::darkTheme(), "surfaceContainerHigh"},
                                          std::pair{&AppTheme::lightTheme(), "surface"}}) {
        // The same widgets go through both themes, so a colour read only once at creation would
        // fail in one of them.
        applyTheme(*theme);
        QCOMPARE(at(header), theme->color(QStringLiteral("surfaceContainerLowest")));
        QCOMPARE(at(rail), theme->color(QStringLiteral("surfaceContainer")));
        // The role differs by theme only for the menu; the header and the rail keep theirs and
        // only the colours behind them change.
        QCOMPARE(sortMenu->grab().toImage().pixelColor(sortMenu->width() / 2, 2), theme->color(QLatin1String(menuRole)));
    }
}

QTEST_MAIN(TestDashboardScreen)
#include "test_dashboard_screen.moc"
