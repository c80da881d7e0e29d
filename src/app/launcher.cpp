#include "app/launcher.h"

#include "app/update_check.h"
#include "platform/preferences/app_settings.h"
#include "platform/preferences/preferences.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/common/shortcuts.h"
#include "ui/common/open_dialog.h"
#include "ui/home/vm/dashboard_vm.h"
#include "ui/home/widgets/book_import.h"
#include "ui/home/widgets/dashboard_screen.h"
#include "ui/home/widgets/locate_book.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/widgets/reader_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace pagora {

namespace {

const QString openTabsKey = QStringLiteral("openTabs");
const QString selectedTabKey = QStringLiteral("openTabsSelected");
const QString restoreKey = QStringLiteral("restoreOpenTabs");

// Opens (or selects) the book's reader tab; at `page` when one is given.
void openTab(const BookPtr& book, std::optional<int> page) {
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    const int existing = tabs.controller().indexOf(book->name);
    if (existing >= 0) {
        // Asked before the tab is selected: a tab never shown yet then opens at the page.
        if (auto* reader = qobject_cast<ReaderScreen*>(tabs.controller().tabs()[existing].screen); reader && page)
            reader->reader().goToPage(*page);
        tabs.addTab(nullptr, book->name);
        return;
    }
    openReaderTab(book, page);
}

}  // namespace

Launcher::Launcher(QWidget* window, QElapsedTimer sinceStart, QObject* parent)
    : QObject(parent), _window(window), _sinceStart(sinceStart) {
    // PDFs dropped on a reader tab open as files given to the program do.
    connect(&NewTabbedViewController::_instance(), &NewTabbedViewController::changed, this, &Launcher::followReaderTabs);
    followReaderTabs();
    if (!window) return;
    Shortcuts::bind(Shortcut::openFile, window, [self = QPointer<Launcher>(this)] {
        if (self) self->openFromDialog();
    });
}

void Launcher::followReaderTabs() {
    for (const TabEntry& tab : NewTabbedViewController::_instance().controller().tabs())
        if (auto* reader = qobject_cast<ReaderScreen*>(tab.screen))
            connect(reader, &ReaderScreen::openRequested, this, &Launcher::openDropped, Qt::UniqueConnection);
}

void Launcher::openDropped(const QStringList& paths) {
    LaunchRequest request;
    for (const QString& path : paths) request.files << QFileInfo(path).absoluteFilePath();
    open(request);
}

void Launcher::report(const QString& path, const QString& problem) {
    if (_window && _window->isVisible()) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("无法打开文件"), tr("无法打开 %1：%2").arg(path, problem),
                                    QMessageBox::NoButton, _window);
        box->setObjectName(QStringLiteral("openFailure"));
        box->addButton(tr("确定"), QMessageBox::AcceptRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    } else {
        const QString message = QStringLiteral("无法打开 %1：%2").arg(path, problem);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

void Launcher::traceWhenShown(QWidget* screen) {
    auto* reader = qobject_cast<ReaderScreen*>(screen);
    if (!reader) return;
    // The reader's content starts when it is shown; its view reports the first page.
    QTimer::singleShot(0, this, [this, reader = QPointer<ReaderScreen>(reader)] {
        if (!reader || !reader->inner()) return;
        connect(reader->inner()->viewer(), &CustomPdfViewer::firstPageShown, this, [this] {
            std::printf("first page shown after %lld ms\n", static_cast<long long>(_sinceStart.elapsed()));
            std::fflush(stdout);
            QApplication::quit();
        });
    });
}

void Launcher::openFromDialog() {
    const QStringList paths =
        chooseFiles ? chooseFiles(_window) : chooseFilesToOpen(_window, tr("打开 PDF"), QStringLiteral("PDF (*.pdf)"));
    if (paths.isEmpty()) return;  // cancelled
    LaunchRequest request;
    for (const QString& path : std::as_const(paths)) request.files << QFileInfo(path).absoluteFilePath();
    open(request);
}

QCoro::Task<> Launcher::open(LaunchRequest request) {
    QPointer<Launcher> self(this);
    if (!_store) {
        Preferences* store = co_await Preferences::instance();
        if (!self) co_return;
        _store = store;
    }
    bool first = true;
    for (const QString& path : request.files) {
        QString problem;
        const BookPtr book = co_await shelveFile(path, &problem);
        if (!self) co_return;
        if (!book) {
            report(path, problem);
            first = false;  // the page was asked for this file
            continue;
        }
        openTab(book, first ? request.page : std::nullopt);
        if (_trace && first) {
            NewTabbedViewController& tabs = NewTabbedViewController::_instance();
            traceWhenShown(tabs.controller().tabs()[tabs.controller().index()].screen);
        }
        first = false;
    }
    if (_window) {
        _window->show();
        _window->raise();
        _window->activateWindow();
    }
}

QCoro::Task<> Launcher::start(LaunchRequest request) {
    QPointer<Launcher> self(this);
    _trace = request.traceFirstPage;
    if (!request.files.isEmpty()) {
        co_await open(request);
        if (!self) co_return;
        _store = co_await Preferences::instance();
    } else {
        switch (AppSettings::instance().startupBehavior()) {
        case StartupBehavior::openHome: break;
        case StartupBehavior::restoreLastDocuments: co_await restoreTabs(); break;
        case StartupBehavior::showOpenDialog: openFromDialog(); break;
        }
        if (!self) co_return;
    }
    checkForUpdates();
}

QCoro::Task<> Launcher::checkForUpdates() {
    QPointer<Launcher> self(this);
    Preferences* store = co_await Preferences::instance();
    if (!self) co_return;
    if (!UpdateCheck::isDue(*store, QDateTime::currentDateTimeUtc())) co_return;
    if (!_network) _network = new QNetworkAccessManager(this);
    const std::optional<ReleaseInfo> release = co_await UpdateCheck::run(store, _network, QStringLiteral(PAGORA_VERSION));
    if (!self || !release) co_return;
    emit newerRelease(*release);
}

void Launcher::rememberTabs() {
    QStringList paths;
    int selected = -1;
    const TabController& tabs = NewTabbedViewController::_instance().controller();
    for (int i = 0; i < tabs.length(); ++i) {
        auto* reader = qobject_cast<ReaderScreen*>(tabs.tabs()[i].screen);
        if (!reader) continue;
        if (i == tabs.index()) selected = static_cast<int>(paths.size());
        paths << reader->book()->path;
    }
    if (!_store) return;
    // Set now; written by the store's writer, which the program waits for at exit.
    _store->setStringList(openTabsKey, paths);
    _store->setInt(selectedTabKey, selected);
}

QCoro::Task<> Launcher::restoreTabs() {
    QPointer<Launcher> self(this);
    Preferences* store = co_await Preferences::instance();
    if (!self) co_return;
    _store = store;
    if (!store->getBool(restoreKey).value_or(true)) co_return;
    const QStringList paths = store->getStringList(openTabsKey).value_or(QStringList());
    const qint64 selected = store->getInt(selectedTabKey).value_or(-1);
    if (paths.isEmpty()) co_return;
    DashboardViewModel& shelf = DashboardViewModel::instance();
    co_await shelf.waitUntilLoaded();
    if (!self) co_return;
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    QString selectedTitle;
    QList<BookPtr> missing;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const BookPtr book = shelf.bookAt(paths[i]);
        if (!book) continue;  // taken off the shelf since
        if (!QFileInfo(paths[i]).isFile()) {
            missing << book;
            continue;
        }
        openTab(book, std::nullopt);  // at its last page, kept on the shelf
        if (i == selected) selectedTitle = book->name;
    }
    if (!selectedTitle.isEmpty()) tabs.addTab(nullptr, selectedTitle);
    for (const BookPtr& book : missing) offerToLocate(book);
}

void Launcher::offerToLocate(const BookPtr& book) {
    if (!_window || !_window->isVisible()) {
        report(book->path, tr("文件不存在"));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, tr("文件不存在"),
                                tr("上次打开的《%1》找不到了：\n%2\n\n它可能已被移动、改名或删除。")
                                    .arg(book->name, QDir::toNativeSeparators(book->path)),
                                QMessageBox::NoButton, _window);
    box->setObjectName(QStringLiteral("missingTab"));
    QPushButton* find = box->addButton(tr("查找文件…"), QMessageBox::AcceptRole);
    box->setDefaultButton(find);
    box->addButton(tr("关闭"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, find, book](QAbstractButton* clicked) {
        if (clicked != find) return;
        [](QPointer<Launcher> self, BookPtr book) -> QCoro::Task<> {
            const bool found = co_await locateBook(self ? self->_window.data() : nullptr, book);
            if (found && self) openTab(book, std::nullopt);
        }(this, book);
    });
    box->open();
}

}  // namespace pagora

#include "moc_launcher.cpp"
