// Launching Pagora: the command line, handing files to a running instance (with the real program
// as the second process), a stale socket, and the last session's tabs.

#include "app/launch.h"
#include "app/launcher.h"
#include "platform/preferences/app_settings.h"
#include "app/my_app.h"
#include "app/single_instance.h"
#include "domain/models/archive/archive.h"
#include "platform/preferences/preferences.h"
#include "support/await.h"
#include "support/pdf_builder.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/tabs/new_tabbed_view.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/home/vm/dashboard_vm.h"
#include "ui/home/widgets/dashboard_screen.h"
#include "ui/home/widgets/locate_book.h"
#include "data/repositories/book/book_repository.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "utils/file_utils.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pagora;

namespace {

// Checks the way from a command line to open tabs: parsing, handing a request to a running
// instance over a local socket, opening books through Launcher, and bringing back the last
// session's tabs, as well as the exports that need no window. Some tests drive Launcher in this
// process; others start the real binary and judge it by its exit status, its stderr and the files
// it leaves. The in-process tests share the shelf (DashboardViewModel), the tab strip
// (NewTabbedViewController) and the stored preferences, and what one test leaves there is the
// starting point of the next. Tab 0 is the home tab and stays open throughout, so clearing up
// means closing tabs from the end until one is left.
QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

void closeReaderTabs() {
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    while (tabs.controller().length() > 1) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
    // Objects passed to deleteLater() would otherwise live until control returns to the event
    // loop. Delivering the deletions now means that no closed reader is left to act on its book
    // during the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds a tab by its title, which is the book's name on the shelf and not its path. The result is
// null when there is no such tab or when its screen is not a reader, so callers check it or wait
// for it.
ReaderScreen* readerTab(const QString& title) {
    const TabController& tabs = NewTabbedViewController::_instance().controller();
    const int index = tabs.indexOf(title);
    return index < 0 ? nullptr : qobject_cast<ReaderScreen*>(tabs.tabs()[index].screen);
}

// The pages the stored shelf keeps, by path, as the next start would read them.
QHash<QString, int> storedPages(const QString& preferencesFile) {
    QFile file(preferencesFile);
    // Before the first save there is no file. The empty map makes value(path) give 0, so a caller
    // that polls for a page simply keeps waiting.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject prefs = QJsonDocument::fromJson(file.readAll()).object();
    // The shelf is JSON text kept as a string inside the preferences' own JSON, so it has to be
    // parsed a second time.
    const QJsonArray shelf = QJsonDocument::fromJson(prefs.value(QStringLiteral("bookshelf")).toString().toUtf8()).array();
    QHash<QString, int> pages;
    for (const QJsonValue& book : shelf)
        pages.insert(book[QStringLiteral("path")].toString(), book[QStringLiteral("lastReadPage")].toInt());
    return pages;
}

}  // namespace

// Qt Test runs these slots in the order of their declaration, and some depend on it:
// openingAddsToTheShelfAndReportsBadFiles() counts on an empty shelf,
// lastSessionComesBackWithoutDeletedFiles() counts the tab it leaves open, and
// startupSettingDecidesWhatOpens() reuses its "Given Book" file.
class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void requestsTravelAsOneLine();
    void secondLaunchHandsItsFilesOver();
    void staleSocketIsCleanedUp();
    void openingAddsToTheShelfAndReportsBadFiles();
    void lastSessionComesBackWithoutDeletedFiles();
    void restoredTabsOpenWhereTheyWereLeft();
    void restoredTabsKeepSavingTheirPlaces();
    void restoredTabWhoseFileMovedIsFound();
    void restartCycleKeepsEveryPlace();
    void startupSettingDecidesWhatOpens_data();
    void startupSettingDecidesWhatOpens();
    void exportOnTheCommandLine();
    void exportsFromDamagedNotesSayWhatTheyLack_data();
    void exportsFromDamagedNotesSayWhatTheyLack();
    void aPdfDroppedOnAReaderTabOpensInItsOwnTab();

private:
    // Lives as long as the test object, so a file made by one test is still there for the next;
    // tests therefore use different file names unless they mean to share.
    QTemporaryDir _dir;
    QTemporaryDir _runtime;
};

void TestLaunch::initTestCase() {
    // Comes first, so that paths looked up from here on lead to Qt's test locations and not to the
    // user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    MyApp::installHomeTab();
    // A runtime folder of the test's own, as the session gives each user (mode 0700).
    QVERIFY(_runtime.isValid());
    QFile::setPermissions(_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Child processes started with systemEnvironment() inherit this value, which is how the real
    // program finds the socket that this process listens on.
    qputenv("XDG_RUNTIME_DIR", _runtime.path().toUtf8());
}

void TestLaunch::arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("page");  // 0: none
    QTest::addColumn<bool>("usageError");
    const QString cwd = QDir::currentPath();
    QTest::newRow("no file") << QStringList{"pagora"} << QStringList() << 0 << false;
    QTest::newRow("one file") << QStringList{"pagora", "/books/a.pdf"} << QStringList{"/books/a.pdf"} << 0 << false;
    // Relative names are resolved against the current folder and cleaned: from /home/me,
    // "../b.pdf" becomes /home/b.pdf.
    QTest::newRow("two files, relative") << QStringList{"pagora", "a.pdf", "../b.pdf"}
                                         << QStringList{QDir::cleanPath(cwd + "/a.pdf"), QDir::cleanPath(cwd + "/../b.pdf")}
                                         << 0 << false;
    QTest::newRow("--page 5") << QStringList{"pagora", "--page", "5", "/books/a.pdf"} << QStringList{"/books/a.pdf"} << 5
                              << false;
    // In rows with a usage error the test compares nothing but the error, so the files and page
    // given in them are not checked.
    QTest::newRow("--page without a file") << QStringList{"pagora", "--page", "5"} << QStringList() << 5 << true;
    QTest::newRow("--page 0") << QStringList{"pagora", "--page", "0", "/a.pdf"} << QStringList() << 0 << true;
    QTest::newRow("unknown option") << QStringList{"pagora", "--frobnicate"} << QStringList() << 0 << true;
    // As a desktop hands them over: file addresses, and pagora:// links from a notes program.
    QTest::newRow("a file address") << QStringList{"pagora", "file:///books/%E7%94%B2%20a.pdf"}
                                    << QStringList{"/books/甲 a.pdf"} << 0 << false;
    // The query is split before it is decoded: the bare & starts the page item, while %26 belongs
    // to the path and becomes the & in "甲 a&b.pdf".
    QTest::newRow("a pagora link") << QStringList{"pagora", "pagora://open?path=%2Fbooks%2F%E7%94%B2%20a%26b.pdf&page=12"}
                                   << QStringList{"/books/甲 a&b.pdf"} << 12 << false;
    // A link without a page means page 1, whereas a plain file argument without --page leaves the
    // page unset, shown as 0 in this table.
    QTest::newRow("a pagora link without a page") << QStringList{"pagora", "pagora://open?path=%2Fa.pdf"}
                                                  << QStringList{"/a.pdf"} << 1 << false;
    // A link must hold an absolute path; unlike a plain argument, it is not resolved against the
    // current folder.
    QTest::newRow("a pagora link to a relative path") << QStringList{"pagora", "pagora://open?path=a.pdf"} << QStringList() << 0 << true;
    QTest::newRow("a pagora link of another kind") << QStringList{"pagora", "pagora://delete?path=%2Fa.pdf"} << QStringList() << 0 << true;
}

void TestLaunch::arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(int, page);
    QFETCH(bool, usageError);
    const LaunchRequest request = parseArguments(arguments);
    QCOMPARE(!request.error.isEmpty(), usageError);
    // Once there is an error the other fields of the request have no promised content.
    if (usageError) return;
    QCOMPARE(request.files, files);
    QCOMPARE(request.page.value_or(0), page);
    // The checks from here on do not depend on the row; they run again for each row without a
    // usage error.
    QVERIFY(parseArguments({"pagora", "--help"}).help);
    QVERIFY(parseArguments({"pagora", "--version"}).version);
    QVERIFY(helpText().contains(QStringLiteral("pagora")));
    const LaunchRequest notes = parseArguments({"pagora", "--export-notes", "/books/a.pdf", "/tmp/a.md"});
    QCOMPARE(notes.notesSource, QStringLiteral("/books/a.pdf"));
    QCOMPARE(notes.notesTarget, QStringLiteral("/tmp/a.md"));
    // --export-notes needs a source and a target, so a single path is an error.
    QVERIFY(!parseArguments({"pagora", "--export-notes", "/books/a.pdf"}).error.isEmpty());
    QCOMPARE(parseArguments({"pagora", "--import-annotations", "/books/a.pdf"}).importSource, QStringLiteral("/books/a.pdf"));
    // --import-annotations takes exactly one book; a second path is refused, not ignored.
    QVERIFY(!parseArguments({"pagora", "--import-annotations", "/books/a.pdf", "/books/b.pdf"}).error.isEmpty());
}

void TestLaunch::requestsTravelAsOneLine() {
    LaunchRequest request;
    request.files = {QStringLiteral("/books/甲 乙.pdf"), QStringLiteral("/b.pdf")};
    request.page = 7;
    const QByteArray line = encodeRequest(request);
    // The newline ends the message, so there may be just one and it must come last; one in the
    // middle would cut the request in two for a receiver that reads lines.
    QVERIFY(line.endsWith('\n') && line.count('\n') == 1);
    const auto back = decodeRequest(line);
    QVERIFY(back);
    QCOMPARE(back->files, request.files);
    QCOMPARE(back->page, request.page);
    // Bad input gives an empty result and not a request without files. That holds for text that is
    // not JSON and, below, for JSON whose file entry is a number.
    QVERIFY(!decodeRequest("not json\n"));
    QVERIFY(!decodeRequest(R"({"files":[1]})"));
}

void TestLaunch::secondLaunchHandsItsFilesOver() {
    // This process plays the running Pagora; the real program is the second launch.
    SingleInstance running;
    // Must be listening before the program starts; otherwise the second launch would find nobody
    // and carry on as the first one.
    QVERIFY(running.listen());
    // The socket must lie in the test's own runtime folder, or the test could reach a Pagora that
    // the user has open.
    QVERIFY(QFileInfo(SingleInstance::socketPath()).absolutePath().startsWith(_runtime.path()));
    QSignalSpy requested(&running, &SingleInstance::requested);
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(PAGORA_BINARY), {fixture("sample.pdf"), QStringLiteral("--page"), QStringLiteral("2")});
    // These waits keep this process's event loop running, which it needs to take the connection
    // and read the request. A blocking wait for the child would stop both sides.
    QTRY_COMPARE_WITH_TIMEOUT(requested.count(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);  // it handed over and ended, with no window of its own
    const auto request = requested.first().first().value<LaunchRequest>();
    QCOMPARE(request.files, QStringList{fixture("sample.pdf")});
    QCOMPARE(request.page, 2);
}

void TestLaunch::staleSocketIsCleanedUp() {
    // A socket file left by a run that crashed: bound, never removed, nobody listening.
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
    // bind() fails when the path already exists, so whatever an earlier test left there goes
    // first.
    QFile::remove(SingleInstance::socketPath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the last zero from the initialiser, so the
    // path stays terminated even if it had to be cut.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    // bind() creates the socket file and closing the descriptor does not remove it. As listen()
    // was never called, a later connection attempt is refused.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(SingleInstance::socketPath()));

    QVERIFY(!SingleInstance::handOff(LaunchRequest(), 1000));  // nobody answers: this launch runs
    SingleInstance instance;
    // Listening must succeed although the dead socket's file is still in place; binding to that
    // path without removing it first would fail.
    QVERIFY(instance.listen());
    QSignalSpy requested(&instance, &SingleInstance::requested);
    bool handed = false;
    // handOff() blocks its caller, so it runs on a thread of its own while the event loop here
    // accepts the request and lets the exchange finish.
    std::thread client([&] { handed = SingleInstance::handOff(LaunchRequest(), 5000); });
    QTRY_COMPARE_WITH_TIMEOUT(requested.count(), 1, 10000);
    // Joining first makes sure that `handed` has been written before it is read.
    client.join();
    QVERIFY(handed);
}

void TestLaunch::openingAddsToTheShelfAndReportsBadFiles() {
    const QString book = _dir.filePath(QStringLiteral("Given Book"));
    // The copy has no extension, so the program can recognise it as a PDF by its content alone.
    QVERIFY(QFile::copy(fixture("sample.pdf"), book));
    const QString notes = _dir.filePath(QStringLiteral("notes.txt"));
    QFile text(notes);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();

    QWidget window;
    Launcher launcher(&window, QElapsedTimer());
    LaunchRequest request;
    // The order matters: the page belongs to the first file, which is missing here, so it must not
    // pass on to the book that does open.
    request.files = {_dir.filePath(QStringLiteral("missing.pdf")), notes, book};
    request.page = 3;
    test::await(launcher.open(request));
    // Only the PDF was added, under its whole file name; the bad files were reported, not added.
    DashboardViewModel& shelf = DashboardViewModel::instance();
    // One book in total: the shelf was empty before this test, and the missing file and the text
    // file must not leave entries behind.
    QCOMPARE(shelf.books().size(), 1);
    QCOMPARE(shelf.books().first()->name, QStringLiteral("Given Book"));
    QCOMPARE(shelf.books().first()->fileFormat, QStringLiteral("PDF"));
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("Given Book"));
    QCOMPARE(shelf.books().first()->lastReadPage, 0);  // --page is for the first file, which failed

    // A path already on the shelf is not added again; its tab is selected.
    tabs.controller().setIndex(0);
    request.files = {book};
    test::await(launcher.open(request));
    // Home was selected just before this second open, so the title check below shows that opening
    // a known path brings its existing tab to the front.
    QCOMPARE(shelf.books().size(), 1);
    QCOMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("Given Book"));

    // Ctrl+O: a file chosen in the dialog goes the same way; cancelling does nothing.
    const QString chosen = _dir.filePath(QStringLiteral("Chosen"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), chosen));
    window.show();
    // The shortcut reaches the window only while it is active, so the key must not be sent
    // earlier.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // chooseFiles replaces the file dialog, which would otherwise block the test waiting for a
    // person. An empty list is what cancelling gives.
    Launcher::chooseFiles = [](QWidget*) { return QStringList(); };
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(shelf.books().size(), 1);
    Launcher::chooseFiles = [chosen](QWidget*) { return QStringList{chosen}; };
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    // The key press only starts the opening, which finishes later in the event loop, so the shelf
    // and the tab are polled.
    QTRY_COMPARE(shelf.books().size(), 2);
    QTRY_COMPARE(tabs.controller().tabs()[tabs.controller().index()].title, QStringLiteral("Chosen"));
    // The hook is shared by all launchers, so it is emptied again for the tests that follow.
    Launcher::chooseFiles = {};
    // Closes "Chosen" and leaves home and "Given Book" open; the next test counts on these two
    // tabs.
    tabs.closeTab(tabs.controller().index());
}

void TestLaunch::lastSessionComesBackWithoutDeletedFiles() {
    const QString kept = _dir.filePath(QStringLiteral("Given Book"));
    const QString gone = _dir.filePath(QStringLiteral("Gone.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), gone));
    QWidget window;
    Launcher launcher(&window, QElapsedTimer());
    LaunchRequest request;
    request.files = {gone};
    test::await(launcher.open(request));
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    QCOMPARE(tabs.controller().length(), 3);  // home, "Given Book", "Gone"
    launcher.rememberTabs();
    Preferences* store = test::await(Preferences::instance());
    // What is stored are the paths of the books in tab order, without the home tab.
    QCOMPARE(store->getStringList(QStringLiteral("openTabs")), (QStringList{kept, gone}));

    // The next start: the tabs are gone, and so is one file.
    while (tabs.controller().length() > 1) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
    // The file disappears after its path was stored, so the stored list still names it when the
    // tabs are restored.
    QVERIFY(QFile::remove(gone));
    // A second Launcher plays the next start: it has nothing from the first one except what is in
    // the preferences and the shelf.
    Launcher next(&window, QElapsedTimer());
    test::await(next.restoreTabs());
    QStringList titles;
    for (const TabEntry& tab : tabs.controller().tabs()) titles << tab.title;
    // Comparing the whole list also rules out an empty or broken tab standing in for the deleted
    // file.
    QCOMPARE(titles, (QStringList{"主页", "Given Book"}));
}

// A tab restored behind the selected one opens only when it is first shown, then at its page, at
// the view's zoom, with the keys; until then its reading position is left alone.
void TestLaunch::restoredTabsOpenWhereTheyWereLeft() {
    const QString longer = _dir.filePath(QStringLiteral("Twenty.pdf"));
    const QString other = _dir.filePath(QStringLiteral("Other.pdf"));
    QVERIFY(test::writeFile(longer, test::manyPages(20)));
    QVERIFY(QFile::copy(fixture("sample.pdf"), other));
    MyApp window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    while (tabs.controller().length() > 1) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
    Launcher launcher(&window, QElapsedTimer());
    LaunchRequest request;
    request.files = {longer};
    // Page 15 of 20 is neither the first page nor the last, so a tab that falls back to either end
    // is noticed.
    request.page = 15;
    test::await(launcher.open(request));
    LaunchRequest another;
    another.files = {other};
    test::await(launcher.open(another));
    launcher.rememberTabs();
    while (tabs.controller().length() > 1) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
    // The old readers must be gone before the restore, so that a page change seen later can come
    // only from the restored tabs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const BookPtr book = DashboardViewModel::instance().bookAt(longer);
    QCOMPARE(book->lastReadPage, 15);

    Launcher next(&window, QElapsedTimer());
    test::await(next.restoreTabs());
    QCOMPARE(tabs.controller().index(), 2);  // "Other", as it was left
    auto* selected = qobject_cast<ReaderScreen*>(tabs.controller().tabs()[2].screen);
    // The page number is empty until the document has been loaded and laid out, so having one is
    // the sign that the reader is usable.
    QTRY_VERIFY_WITH_TIMEOUT(selected->inner() && selected->inner()->viewer()->currentPageNumber(), 10000);
    QTRY_VERIFY(selected->inner()->viewer()->hasFocus());
    auto* background = qobject_cast<ReaderScreen*>(tabs.controller().tabs()[1].screen);
    // Either state counts as not opened: no inner reader yet, or one whose viewer has not become
    // ready.
    QVERIFY(!background->inner() || !background->inner()->viewer()->isReady());
    // A tab that has not loaded has no page of its own to report; saving one would overwrite 15
    // with a default.
    QCOMPARE(book->lastReadPage, 15);

    tabs.selectTab(1);
    // inner() is used without waiting, so selecting the tab has to create the inner reader at
    // once; loading the document may take longer.
    CustomPdfViewer* viewer = background->inner()->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->currentPageNumber(), 10000);
    QCOMPARE(*viewer->currentPageNumber(), 15);
    // The expected zoom fits the page's width into the viewport less 100: a viewport 1000 wide and
    // a page 600 wide give (1000 - 100) / 600 = 1.5.
    QCOMPARE(viewer->zoom(), (viewer->viewport()->width() - 100) / viewer->document()->geometry(1).size().width());
    QCOMPARE(book->lastReadPage, 15);
    QTRY_VERIFY(viewer->hasFocus());
    // The key goes to whichever widget has the focus and not to the viewer directly, so reaching
    // page 20 also proves that the focus is right.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTRY_COMPARE(book->lastReadPage, 20);

    // Leaving for home and coming back must return the focus to the viewer, or the keys would stop
    // working after a change of tab.
    tabs.selectTab(0);
    tabs.selectTab(1);
    QTRY_VERIFY(viewer->hasFocus());
    while (tabs.controller().length() > 1) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The home screen reads the shelf after the last session's tabs are back; the books those tabs
// read must still be the shelf's, so that their later moves are saved: a selected tab, a tab in
// the background moved from outside before it was ever shown, and a tab closed (the shelf card
// then opens where it was left).
void TestLaunch::restoredTabsKeepSavingTheirPlaces() {
    const QString first = _dir.filePath(QStringLiteral("Thirty.pdf"));
    const QString second = _dir.filePath(QStringLiteral("Forty.pdf"));
    QVERIFY(test::writeFile(first, test::manyPages(30)));
    QVERIFY(test::writeFile(second, test::manyPages(40)));
    MyApp window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    closeReaderTabs();
    {
        // This Launcher lives only inside the block, so it is gone before the one that plays the
        // next start is made.
        Launcher launcher(&window, QElapsedTimer());
        LaunchRequest request;
        request.files = {first};
        request.page = 10;
        test::await(launcher.open(request));
        request.files = {second};
        request.page = 4;
        test::await(launcher.open(request));
        launcher.rememberTabs();
        closeReaderTabs();
    }
    DashboardViewModel& shelf = DashboardViewModel::instance();
    QCOMPARE(shelf.bookAt(first)->lastReadPage, 10);

    Launcher next(&window, QElapsedTimer());
    // Restoring comes before loadBooks() on purpose. By then the tabs already hold their books,
    // and loading the shelf must keep those objects instead of putting fresh copies in their
    // place.
    test::await(next.restoreTabs());
    // What the home screen does once it is first shown.
    test::await(shelf.loadBooks());
    ReaderScreen* selected = readerTab(QStringLiteral("Forty"));
    ReaderScreen* background = readerTab(QStringLiteral("Thirty"));
    QVERIFY(selected && background);
    // This compares the pointers, not the contents. With two objects for one book, the tab would
    // change its own while the shelf saved the other, and later moves would be lost.
    QCOMPARE(shelf.bookAt(second), selected->book());
    QCOMPARE(shelf.bookAt(first), background->book());
    QTRY_VERIFY_WITH_TIMEOUT(selected->inner() && selected->inner()->viewer()->currentPageNumber(), 10000);
    QCOMPARE(*selected->inner()->viewer()->currentPageNumber(), 4);
    // The move is made through the tab and read back through the shelf, which works only if both
    // share the book.
    selected->reader().goToPage(20);
    QTRY_COMPARE(shelf.bookAt(second)->lastReadPage, 20);

    // `pagora Thirty.pdf --page 25` while its restored tab was never shown.
    QVERIFY(!background->isVisible());
    QVERIFY(!background->inner() || !background->inner()->viewer()->isReady());
    LaunchRequest request;
    request.files = {first};
    request.page = 25;
    // The tab exists but has not loaded, and its book still says 10. The requested page must win
    // over the remembered one when the viewer opens.
    test::await(next.open(request));
    QTRY_VERIFY_WITH_TIMEOUT(background->inner() && background->inner()->viewer()->currentPageNumber(), 10000);
    QCOMPARE(*background->inner()->viewer()->currentPageNumber(), 25);
    QCOMPARE(shelf.bookAt(first)->lastReadPage, 25);

    // Saved without waiting for the end of the program, and again at its end.
    Preferences* store = test::await(Preferences::instance());
    // Polled before saveBeforeExit() is called, so the save must have come about on its own. No
    // other book in this test is left at page 25.
    QTRY_VERIFY_WITH_TIMEOUT(store->getString(QStringLiteral("bookshelf"))->contains(QStringLiteral("\"lastReadPage\":25")), 10000);
    shelf.saveBeforeExit();
    // A separate repository on the same key reads the stored text afresh, so the pages below come
    // from the preferences and not from the shelf's objects in memory.
    BookRepository stored(QStringLiteral("bookshelf"), store);
    test::await(stored.loadBooks());
    QHash<QString, int> pages;
    for (const BookPtr& book : stored.books()) pages.insert(book->path, book->lastReadPage);
    QCOMPARE(pages.value(first), 25);
    QCOMPARE(pages.value(second), 20);

    // Ctrl+W, then the card: where it was left.
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    tabs.closeTab(tabs.controller().indexOf(QStringLiteral("Thirty")));
    // Closing the tab ends the life of its screen, so `background` must not be used any more; the
    // reopened tab is looked up again by its title.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openReaderTab(shelf.bookAt(first));
    ReaderScreen* reopened = readerTab(QStringLiteral("Thirty"));
    QTRY_VERIFY_WITH_TIMEOUT(reopened->inner() && reopened->inner()->viewer()->currentPageNumber(), 10000);
    QCOMPARE(*reopened->inner()->viewer()->currentPageNumber(), 25);
    closeReaderTabs();
}

// A tab of the last session whose file has moved is named, with 查找文件…, which starts in the
// book's old folder (or the nearest that is left) and opens the book once found.
void TestLaunch::restoredTabWhoseFileMovedIsFound() {
    QDir folder(_dir.filePath(QStringLiteral("shelf")));
    QVERIFY(folder.mkpath(QStringLiteral("inner")));
    const QString old = folder.filePath(QStringLiteral("inner/Moving.pdf"));
    QVERIFY(test::writeFile(old, test::manyPages(12)));
    MyApp window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    closeReaderTabs();
    Launcher launcher(&window, QElapsedTimer());
    LaunchRequest request;
    request.files = {old};
    // Page 6 of 12 serves as the mark that the found file is treated as the same book and not as a
    // new one, which would start at the beginning.
    request.page = 6;
    test::await(launcher.open(request));
    launcher.rememberTabs();
    closeReaderTabs();

    // The file gets a new name as well as a new folder, so nothing in its old path leads to it.
    const QString moved = _dir.filePath(QStringLiteral("Moved here.pdf"));
    QVERIFY(QFile::rename(old, moved));
    // With the old folder gone too, the search has to start one level up, in "shelf", which is
    // what startedIn is compared with below.
    QVERIFY(QDir(folder.filePath(QStringLiteral("inner"))).removeRecursively());
    Launcher next(&window, QElapsedTimer());
    test::await(next.restoreTabs());
    QMessageBox* box = nullptr;
    // The message box appears some time after the restore, so the search for it is repeated; the
    // assignment inside the condition keeps the box once it is found.
    QTRY_VERIFY((box = window.findChild<QMessageBox*>(QStringLiteral("missingTab"))));
    QVERIFY(box->text().contains(QStringLiteral("Moving")));
    QVERIFY(box->text().contains(old));
    QString startedIn;
    // Takes the place of the file dialog: it records the folder the dialog would have started in
    // and answers with the file's new path.
    chooseBookLocation = [&](QWidget*, const BookPtr&, const QString& start) {
        startedIn = start;
        return moved;
    };
    box->defaultButton()->click();
    // The tab keeps the title "Moving" although the file is now called "Moved here.pdf": the
    // book's name on the shelf does not follow the file.
    QTRY_VERIFY(readerTab(QStringLiteral("Moving")));
    // The hook holds references to locals of this test, so it has to be cleared before they go,
    // but not before the tab has opened.
    chooseBookLocation = {};
    QCOMPARE(startedIn, folder.absolutePath());
    ReaderScreen* tab = readerTab(QStringLiteral("Moving"));
    // The book itself must point to the new path, or the next start would miss the file again.
    QCOMPARE(tab->book()->path, moved);
    QTRY_VERIFY_WITH_TIMEOUT(tab->inner() && tab->inner()->viewer()->currentPageNumber(), 10000);
    QCOMPARE(*tab->inner()->viewer()->currentPageNumber(), 6);
    closeReaderTabs();
}

// The real program, started three times in a home of its own and ended by a signal each time, as
// a session ends: open, move, end, start (the tabs come back), move the selected tab and one in
// the background, end, start: every tab's latest page is kept.
void TestLaunch::restartCycleKeepsEveryPlace() {
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    // A runtime folder has to belong to its user alone; Qt complains about one with wider
    // permissions.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString first = home.filePath(QStringLiteral("First.pdf"));
    const QString second = home.filePath(QStringLiteral("Second.pdf"));
    QVERIFY(test::writeFile(first, test::manyPages(30)));
    QVERIFY(test::writeFile(second, test::manyPages(30)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Without these variables the program's folders follow HOME, which is where the preferences
    // path below looks for them.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Under the sanitizers a whole run reports text objects of MuPDF's, made by the page workers,
    // unfreed at its exit; what this asks is where the books are, and the exit status must say
    // only how the program ended.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Every start goes through here, so all the processes share one home and one runtime folder
    // and can find each other's socket and preferences.
    const auto launch = [&](QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(PAGORA_BINARY), arguments);
        return process.waitForStarted(10000);
    };
    // A second launch hands its file to the running window and ends.
    const auto handOver = [&](const QStringList& arguments) {
        QProcess second;
        // Blocking is fine here, unlike in secondLaunchHandsItsFilesOver(): both the running
        // program and the second launch are separate processes, and neither needs this one's event
        // loop.
        if (!launch(second, arguments) || !second.waitForFinished(20000)) return false;
        return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    };
    const QString preferences = home.filePath(QStringLiteral(".config/Pagora/preferences.json"));
    // Reads the file again on each call, so polling it shows when the program has really written
    // the page; a book not saved yet gives 0.
    const auto pageOf = [&](const QString& path) { return storedPages(preferences).value(path); };
    // Listening for later launches: its socket is in the runtime folder (a run that ended took its own away).
    const auto listening = [&] {
        // A socket is not a regular file, so QDir lists it only with the System filter.
        return !QDir(runtime.path()).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).isEmpty();
    };
    const auto end = [&](QProcess& running) {
        running.terminate();  // SIGTERM, as a session's end sends
        // The program has to catch the signal and leave by itself with status 0; being killed by
        // it would be reported as a crash exit.
        return running.waitForFinished(20000) && running.exitStatus() == QProcess::NormalExit && running.exitCode() == 0;
    };

    QProcess run;
    QVERIFY(launch(run, {first, QStringLiteral("--page"), QStringLiteral("10")}));
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
    // The page must be in the preferences before the next step, so each save is seen to happen
    // while the program is still running and not just at its end.
    QTRY_COMPARE_WITH_TIMEOUT(pageOf(first), 10, 20000);
    QVERIFY(handOver({second, QStringLiteral("--page"), QStringLiteral("5")}));
    QTRY_COMPARE_WITH_TIMEOUT(pageOf(second), 5, 20000);
    QVERIFY(end(run));

    QProcess again;
    // Checked before the new start: a socket left over from the first run would make the wait
    // below succeed before the new process is listening.
    QVERIFY(!listening());
    // No files are given, so the tabs of this run can come only from what the first run stored.
    QVERIFY(launch(again, {}));
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
    QVERIFY(handOver({second, QStringLiteral("--page"), QStringLiteral("8")}));  // the selected tab
    QTRY_COMPARE_WITH_TIMEOUT(pageOf(second), 8, 20000);
    QVERIFY(handOver({first, QStringLiteral("--page"), QStringLiteral("12")}));  // never shown since the start
    QTRY_COMPARE_WITH_TIMEOUT(pageOf(first), 12, 20000);
    // Without a page the second book is just selected. The first one, moved while it was in front,
    // is now in the background when the program ends.
    QVERIFY(handOver({second}));  // the first book goes back behind
    QVERIFY(end(again));
    QCOMPARE(pageOf(first), 12);
    QCOMPARE(pageOf(second), 8);

    QProcess third;
    QVERIFY(launch(third, {}));
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
    // The third run checks that a place can still be changed after two restarts, while the second
    // book, not moved in this run, keeps its 8.
    QVERIFY(handOver({first, QStringLiteral("--page"), QStringLiteral("15")}));
    QTRY_COMPARE_WITH_TIMEOUT(pageOf(first), 15, 20000);
    QVERIFY(end(third));
    QCOMPARE(pageOf(first), 15);
    QCOMPARE(pageOf(second), 8);
}

void TestLaunch::startupSettingDecidesWhatOpens_data() {
    QTest::addColumn<StartupBehavior>("behavior");
    // The count includes the home tab, so 2 means home and the one remembered book.
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("home") << StartupBehavior::openHome << 1 << 0;
    QTest::newRow("last documents") << StartupBehavior::restoreLastDocuments << 2 << 0;
    // The dialog is asked for once and cancelled, so no tab is added.
    QTest::newRow("open dialog") << StartupBehavior::showOpenDialog << 1 << 1;
}

void TestLaunch::startupSettingDecidesWhatOpens() {
    QFETCH(StartupBehavior, behavior);
    QFETCH(int, tabs);
    QFETCH(int, dialogs);
    Preferences* store = test::await(Preferences::instance());
    const QString book = _dir.filePath(QStringLiteral("Given Book"));
    // The remembered tab is written by hand, so each row starts from the same stored session and
    // only the setting can make the difference.
    store->setStringList(QStringLiteral("openTabs"), {book});
    // The store is attached before the setting is changed, so that the change reaches the
    // preferences checked below.
    AppSettings::instance().attach(store);
    AppSettings::instance().setStartupBehavior(behavior);
    // The older key follows the choice, for whoever still reads it.
    QCOMPARE(store->getBool(QStringLiteral("restoreOpenTabs")).value_or(true), behavior == StartupBehavior::restoreLastDocuments);
    int asked = 0;
    Launcher::chooseFiles = [&asked](QWidget*) {
        ++asked;
        return QStringList();  // cancelled
    };
    QWidget window;
    NewTabbedViewController& strip = NewTabbedViewController::_instance();
    while (strip.controller().length() > 1) strip.closeTab(static_cast<int>(strip.controller().length()) - 1);
    Launcher launcher(&window, QElapsedTimer());
    test::await(launcher.start(LaunchRequest{}));
    QCOMPARE(strip.controller().length(), tabs);
    QCOMPARE(asked, dialogs);
    // The lambda refers to the local `asked`, so it must not stay in the shared hook after this
    // row.
    Launcher::chooseFiles = {};
    while (strip.controller().length() > 1) strip.closeTab(static_cast<int>(strip.controller().length()) - 1);
    // The defaults go back while the store is still attached; after that the settings let go of
    // it, so that later tests start without this choice.
    AppSettings::instance().restoreDefaults();
    AppSettings::instance().attach(nullptr);
}

// `pagora --export-annotated BOOK OUT` reads the notes of the book's content and writes the copy,
// without a window; its exit status says whether the file was written.
void TestLaunch::exportOnTheCommandLine() {
    const LaunchRequest parsed = parseArguments({"pagora", "--export-annotated", "a.pdf", "out/b.pdf"});
    QVERIFY(parsed.error.isEmpty());
    QCOMPARE(parsed.exportSource, QDir::cleanPath(QDir::currentPath() + "/a.pdf"));
    QCOMPARE(parsed.exportTarget, QDir::cleanPath(QDir::currentPath() + "/out/b.pdf"));
    // The two paths must not count as books to open, or an export would also ask for tabs.
    QVERIFY(parsed.files.isEmpty());
    // Each of these breaks a rule of its own: a missing target, a path too many, and --page, which
    // does not go with an export.
    for (const QStringList& wrong : {QStringList{"pagora", "--export-annotated", "a.pdf"},
                                     QStringList{"pagora", "--export-annotated", "a.pdf", "b.pdf", "c.pdf"},
                                     QStringList{"pagora", "--export-annotated", "a.pdf", "b.pdf", "--page", "2"}})
        QVERIFY(!parseArguments(wrong).error.isEmpty());

    // A home of its own for the program, with a notes file for the book's content.
    QTemporaryDir home;
    const QString book = home.filePath(QStringLiteral("书.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), book));
    // The notes are built with the program's own types and written with toJsonText(), so the test
    // follows the file format when that changes.
    auto archive = Archive::empty();
    StrokePaint ink;
    ink.color = 0xFFE53935;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 2;
    archive->strokes.append(1, std::make_shared<Stroke>(QList<QPointF>{{50, 50}, {150, 90}}, 1, ink, std::make_shared<Pen>()));
    archive->markers.append(1, std::make_shared<Marker>(LocalDateTime::now(), ink, 1, QList<QPointF>{{72, 720}, {200, 706}},
                                                        std::make_shared<HighlightMarkerTool>()));
    const QString notes = home.filePath(QStringLiteral("Documents/Pagora/notes"));
    QVERIFY(QDir().mkpath(notes));
    // The notes file is named after a hash of the book's content, so the program finds it wherever
    // the book lies and whatever it is called.
    QFile file(notes + QLatin1Char('/') + FileUtils::fileHashBlocking(book) + QStringLiteral(".json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(archive->toJsonText());
    // Closing writes out what is still buffered, before the program reads the file.
    file.close();

    const auto run = [&home, &book](const QString& out, QByteArray* errors) {
        QProcess pagora;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("DISPLAY"));  // a script without a display
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        pagora.setProcessEnvironment(env);
        pagora.start(QStringLiteral(PAGORA_BINARY), {QStringLiteral("--export-annotated"), book, out});
        // A timeout and a crash both give -1, which cannot be mistaken for the statuses 0 and 1
        // that are compared below.
        if (!pagora.waitForFinished(60000)) return -1;
        *errors = pagora.readAllStandardError();
        return pagora.exitStatus() == QProcess::NormalExit ? pagora.exitCode() : -1;
    };
    QByteArray errors;
    const QString out = home.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(run(out, &errors), 0);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // One stroke and one highlighter marker went in, so the copy must hold an Ink and a Highlight
    // annotation; their names can be found in the raw bytes of the PDF.
    QVERIFY(bytes.contains("/Subtype/Ink") && bytes.contains("/Subtype/Highlight"));

    // Refused or failed: a message on stderr, status 1, no file.
    QCOMPARE(run(book, &errors), 1);
    // Writing over the book itself is refused, and the message says that the target is the
    // original file.
    QVERIFY(QString::fromUtf8(errors).contains(QStringLiteral("原文件")));
    const QString nowhere = home.filePath(QStringLiteral("missing/out.pdf"));
    // The target's folder does not exist; the export fails and does not create it.
    QCOMPARE(run(nowhere, &errors), 1);
    QVERIFY(!errors.isEmpty());
    QVERIFY(!QFile::exists(nowhere));
}

void TestLaunch::exportsFromDamagedNotesSayWhatTheyLack_data() {
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<int>("strokes");
    QTest::addColumn<QString>("said");
    auto archive = Archive::empty();
    StrokePaint ink;
    ink.color = 0xFFE53935;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 2;
    // The strokes start at x = 50, 100 and 150, so the text of each differs and the second can be
    // singled out below.
    for (int at = 1; at <= 3; ++at)
        archive->strokes.append(1, std::make_shared<Stroke>(QList<QPointF>{{50.0 * at, 50}, {150, 90}}, 1, ink, std::make_shared<Pen>()));
    const QByteArray whole = archive->toJsonText();
    QTest::newRow("sound") << whole << 3 << QString();
    // The cut falls just before the points of the third stroke, so the text ends inside that
    // record and the two before it are complete.
    QTest::newRow("cut short") << whole.left(whole.lastIndexOf("\"points\"")) << 2
                               << QStringLiteral("读出了 2 条记录，损坏处之后的内容无法读取。无法读取的部分没有导出。");
    QByteArray broken = whole;
    // Turns the first point of the second stroke from a pair of numbers into a string. The JSON as
    // a whole still parses, so one record is lost and the third, which comes after the damage, is
    // still read.
    broken.replace("[[100.0,50.0]", "[\"100.0,50.0\"");
    QTest::newRow("a broken record") << broken << 2 << QStringLiteral("有 1 处无法读取，其余 2 条记录已读出。无法读取的部分没有导出。");
    QTest::newRow("no notes") << QByteArray() << 0 << QStringLiteral("这本书没有注释。");
}

// From damaged notes both exports write what can be read and say on stderr what they leave out,
// as the window does, with status 0; notes with nothing in them are said too. The notes file is
// left as it was.
void TestLaunch::exportsFromDamagedNotesSayWhatTheyLack() {
    QFETCH(QByteArray, notes);
    QFETCH(int, strokes);
    QFETCH(QString, said);
    QTemporaryDir home;
    const QString book = home.filePath(QStringLiteral("书.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), book));
    const QString folder = home.filePath(QStringLiteral("Documents/Pagora/notes"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + FileUtils::fileHashBlocking(book) + QStringLiteral(".json");
    // Empty notes mean that no file is written at all, so that row covers a book that has never
    // had notes.
    if (!notes.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(notes);
    }
    const auto run = [&](const char* option, const QString& out, QString* errors) {
        QProcess pagora;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        pagora.setProcessEnvironment(env);
        pagora.start(QStringLiteral(PAGORA_BINARY), {QString::fromLatin1(option), book, out});
        if (!pagora.waitForFinished(60000)) return -1;
        *errors = QString::fromUtf8(pagora.readAllStandardError()).trimmed();
        return pagora.exitStatus() == QProcess::NormalExit ? pagora.exitCode() : -1;
    };
    QString errors;
    const QString pdf = home.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(run("--export-annotated", pdf, &errors), 0);
    // The condition has two cases: sound notes must leave stderr empty, while the others need the
    // program's prefix at the start and the expected words at the end. What stands between them is
    // left open.
    QVERIFY2(said.isEmpty() ? errors.isEmpty() : errors.startsWith(QStringLiteral("pagora: ")) && errors.endsWith(said),
             qPrintable(errors));
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Each stroke that could be read becomes one Ink annotation, so the count shows that nothing
    // readable was dropped: 3, 2, 2 and 0 for the four rows.
    QCOMPARE(written.readAll().count("/Subtype/Ink"), strokes);

    QString markdownErrors;
    QCOMPARE(run("--export-notes", home.filePath(QStringLiteral("out.md")), &markdownErrors), 0);
    QCOMPARE(markdownErrors, errors);  // the same words for both

    QFile after(path);
    // In the row without notes there is no file to open, and the empty array given instead equals
    // the empty notes.
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), notes);
    // Exporting only reads: the damaged file must not have been set aside under a .bad- name
    // either.
    QVERIFY(QDir(folder).entryList({QStringLiteral("*.bad-*")}, QDir::Files).isEmpty());
}

void TestLaunch::aPdfDroppedOnAReaderTabOpensInItsOwnTab() {
    const QString reading = _dir.filePath(QStringLiteral("Being Read.pdf"));
    const QString dropped = _dir.filePath(QStringLiteral("Dropped On It.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), reading));
    QVERIFY(QFile::copy(fixture("sample.pdf"), dropped));
    QWidget window;
    Launcher launcher(&window, QElapsedTimer());
    LaunchRequest request;
    request.files = {reading};
    test::await(launcher.open(request));
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    // A file that has just been opened is the selected tab, so the reader is taken from the
    // current index.
    auto* reader = qobject_cast<ReaderScreen*>(tabs.controller().tabs()[tabs.controller().index()].screen.data());
    QVERIFY(reader);
    QCOMPARE(reader->book()->path, reading);
    // The tab asks for the dropped file: it is put on the shelf and opens in a tab of its own.
    emit reader->openRequested({dropped});
    // The signal only sets the opening going, so the shelf and the selected tab are polled.
    QTRY_VERIFY(DashboardViewModel::instance().bookAt(dropped));
    QTRY_COMPARE(tabs.controller().tabs()[tabs.controller().index()].title,
                 DashboardViewModel::instance().bookAt(dropped)->name);
    // The first book must still have its tab: the dropped file is opened beside it and does not
    // take its place.
    QVERIFY(tabs.controller().indexOf(DashboardViewModel::instance().bookAt(reading)->name) >= 0);
    while (tabs.controller().length() > 1) tabs.closeTab(static_cast<int>(tabs.controller().length()) - 1);
}

// These tests show widgets, so they need the full QApplication that this macro creates.
QTEST_MAIN(TestLaunch)
#include "test_launch.moc"
