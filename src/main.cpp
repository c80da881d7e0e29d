#include "app/my_app.h"
#include "app/window_frame.h"
#include "app/window_manager.h"
#include "data/repositories/archive/archive_repository.h"
#include "platform/pdf/pdf_document.h"
#include "platform/preferences/preferences.h"
#include "ui/home/vm/dashboard_vm.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    // 1. Bind to the host.
    pagora::pdf::PdfDocument::limitHeapGrowth();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pagora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pagora"));
    QApplication::setDesktopFileName(QStringLiteral("pagora"));

    // 4. The application frame (built first here: the window it lives in is the one prepared below).
    pagora::MyApp::installFrame(app);
    pagora::MyApp window;

    // 2-3. Prepare the window, then show and focus it once the event loop runs.
    pagora::WindowManager::prepare(&window);
    new pagora::WindowFrame(&window);
    QTimer::singleShot(0, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
        window.setFocus(Qt::ActiveWindowFocusReason);
    });

    const int status = app.exec();
    // Reading positions live on the shelf's books in memory; keep them.
    pagora::DashboardViewModel::instance().saveBeforeExit();
    // Open books saved their notes as the event loop ended; let those writes finish, and any
    // setting still on its way to disk.
    pagora::ArchiveRepository::waitForSaves();
    pagora::Preferences::flushUserStore();
    return status;
}
