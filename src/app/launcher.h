#pragma once

#include "app/launch.h"
#include "app/update_check.h"
#include "domain/models/book/book.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <functional>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pagora {

class Preferences;

// Opens the files the program is given (on its command line or by a later launch) in reader tabs,
// and brings back the tabs of the last session.
class Launcher : public QObject {
    Q_OBJECT
public:
    Launcher(QWidget* window, QElapsedTimer sinceStart, QObject* parent = nullptr);

    // At start: the files given, or else what the start-up setting asks for (the home screen,
    // the last session's tabs, or the file dialog); then the update feed, when one is due.
    QCoro::Task<> start(LaunchRequest request);
    QCoro::Task<> checkForUpdates();
    QCoro::Task<> open(LaunchRequest request);
    // Ctrl+O: the PDFs chosen in the file dialog (one or several), each put on the shelf (if it is
    // not there yet) and opened in its tab.
    void openFromDialog();
    // How the files are chosen (tests replace it): the paths, none when cancelled.
    static inline std::function<QStringList(QWidget*)> chooseFiles;
    // The open reader tabs (paths in order, the selected one), for the next start.
    void rememberTabs();
    // Reopens them after the home tab, at their pages; unless the preference "restoreOpenTabs" is
    // false. A book whose file is gone is named, with a way to find it (found, it opens).
    QCoro::Task<> restoreTabs();

signals:
    // The update feed announces a release newer than this program.
    void newerRelease(const pagora::ReleaseInfo& release);

private:
    // Each reader tab's dropped PDFs are opened here.
    void followReaderTabs();
    void openDropped(const QStringList& paths);
    void report(const QString& path, const QString& problem);
    void traceWhenShown(QWidget* reader);
    // The last session's book whose file is gone: said, with 查找文件….
    void offerToLocate(const BookPtr& book);

    QPointer<QWidget> _window;
    Preferences* _store = nullptr;
    QNetworkAccessManager* _network = nullptr;
    QElapsedTimer _sinceStart;
    bool _trace = false;
};

}  // namespace pagora
