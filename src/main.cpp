#include "app/ask_command.h"
#include "app/launch.h"
#include "app/launcher.h"
#include "app/my_app.h"
#include "app/quit_on_signal.h"
#include "app/single_instance.h"
#include "app/tool_command.h"
#include "app/window_frame.h"
#include "app/window_manager.h"
#include "data/repositories/archive/archive_repository.h"
#include "platform/pdf/pdf_document.h"
#include "platform/preferences/app_settings.h"
#include "platform/preferences/preferences.h"
#include "ui/export/annotated_export.h"
#include "ui/export/annotation_import.h"
#include "ui/export/notes_markdown.h"
#include "ui/pdftools/tool_job.h"
#include "ui/home/vm/dashboard_vm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const pagora::LaunchRequest request = pagora::parseArguments(arguments);
    if (request.tool) {
        // No window, no display and no running Pagora: the tools run in scripts.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Pagora"));
        return pagora::runToolCommand(request.toolArguments);
    }
    if (request.ask) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Pagora"));
        return pagora::runAskCommand(request.askArguments);
    }
    if (!request.error.isEmpty()) {
        std::fprintf(stderr, "pagora: %s\n%s", qPrintable(request.error), qPrintable(pagora::helpText()));
        return 2;
    }
    if (request.help || request.version) {
        std::fputs(qPrintable(request.help ? pagora::helpText() : pagora::versionText()), stdout);
        return 0;
    }

    if (!request.notesSource.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("Pagora"));
        const pagora::NotesExportResult result = pagora::exportNotesMarkdown(request.notesSource, request.notesTarget);
        if (!result.written) {
            std::fprintf(stderr, "pagora: %s\n", qPrintable(result.error));
            return 1;
        }
        // Written, but not all there was (damaged notes) or nothing at all: a script hears of it.
        if (!result.notice.isEmpty()) std::fprintf(stderr, "pagora: %s\n", qPrintable(result.notice));
        return 0;
    }
    if (!request.importSource.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("Pagora"));
        const pagora::ImportResult result = pagora::importAnnotationsOfFile(request.importSource);
        if (!result.error.isEmpty()) {
            std::fprintf(stderr, "pagora: %s\n", qPrintable(result.error));
            return 1;
        }
        if (result.alreadyDecided)
            std::puts(qPrintable(QCoreApplication::translate("pagora::AnnotationImport", "这本书的 PDF 注释已经处理过，未再导入")));
        else if (result.imported == 0)
            std::puts(qPrintable(QCoreApplication::translate("pagora::AnnotationImport", "此 PDF 中没有可导入的注释")));
        else
            std::puts(qPrintable(QCoreApplication::translate("pagora::AnnotationImport", "已导入 %n 条注释", nullptr, result.imported)));
        return 0;
    }
    if (!request.exportSource.isEmpty()) {
        // No window: this runs in scripts, with or without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("Pagora"));
        QString notice;
        const pagora::pdf::AnnotatedCopyResult result =
            pagora::exportFromNotes(request.exportSource, request.exportTarget, QGuiApplication::font(), &notice);
        if (!result.written) {
            std::fprintf(stderr, "pagora: %s\n", qPrintable(result.error));
            return 1;
        }
        if (!notice.isEmpty()) std::fprintf(stderr, "pagora: %s\n", qPrintable(notice));
        return 0;
    }

    // 1. Bind to the host.
    pagora::pdf::PdfDocument::limitHeapGrowth();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pagora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pagora"));
    QApplication::setDesktopFileName(QStringLiteral("pagora"));

    // One window per user session: a running Pagora takes the files and this launch ends.
    pagora::QuitOnSignal quitOnSignal;
    pagora::SingleInstance instance;
    if (!request.traceFirstPage) {
        if (pagora::SingleInstance::handOff(request)) return 0;
        instance.listen();
    }

    // The settings decide the language and the colours of the first screen; the store is a small
    // file, read on its worker while this waits.
    pagora::AppSettings::instance().attach(QCoro::waitFor(pagora::Preferences::instance()));

    // 4. The application frame (built first here: the window it lives in is the one prepared below).
    pagora::MyApp::installFrame(app);
    pagora::MyApp window;

    // 2-3. Prepare the window, then show and focus it once the event loop runs.
    pagora::WindowManager::prepare(&window);
    new pagora::WindowFrame(&window);
    pagora::Launcher launcher(&window, sinceStart);
    // A file a PDF tool wrote opens like any other: on the shelf, in its tab.
    pagora::ToolJobPanel::openInReader = [&launcher](const QString& path) {
        pagora::LaunchRequest request;
        request.files = {path};
        launcher.open(request);
    };
    QObject::connect(&launcher, &pagora::Launcher::newerRelease, &window, [&window](const pagora::ReleaseInfo& release) {
        window.showRelease(release.version, release.url, release.notes);
    });
    QObject::connect(&instance, &pagora::SingleInstance::requested, &launcher,
                     [&launcher](const pagora::LaunchRequest& later) { launcher.open(later); });
    QTimer::singleShot(0, &window, [&window, &launcher, request] {
        window.show();
        window.raise();
        window.activateWindow();
        window.setFocus(Qt::ActiveWindowFocusReason);
        launcher.start(request);  // the files given, or the last session's tabs
    });

    const int status = app.exec();
    launcher.rememberTabs();
    // Reading positions live on the shelf's books in memory; keep them.
    pagora::DashboardViewModel::instance().saveBeforeExit();
    // Open books saved their notes as the event loop ended; let those writes finish, and any
    // setting still on its way to disk.
    pagora::ArchiveRepository::waitForSaves();
    pagora::Preferences::flushUserStore();
    return status;
}
