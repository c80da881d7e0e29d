// Switching between the light and the dark theme in a window with three open reader tabs (each
// shown once, so that all of its panels exist): the time from the switch to the window painted in
// the new colours. Prints "figure theme_switch_ms".

#include "app/my_app.h"
#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/reader_screen.h"

#include "bench_support.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace pagora;

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    bench::useFoldersIn(home.path());
    QApplication app(argc, argv);
    const QString path = bench::requireDocument(QStringLiteral("lshort-zh-cn.pdf"));
    if (path.isEmpty()) return 1;
    MyApp::installFrame(app);
    MyApp window;
    window.resize(1400, 900);
    window.show();
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    for (int i = 0; i < 3; ++i) {
        auto book = std::make_shared<Book>(QStringLiteral("%1123456789abcdef0123456789abcdef").arg(i), QStringLiteral("Book %1").arg(i),
                                           path, QString());
        auto* screen = new ReaderScreen(book);
        tabs.addTab(screen, book->name);
        bench::waitFor([screen] { return screen->inner() && screen->inner()->viewer()->isReady(); });
        // Every panel built, as a reader who has used them has them.
        screen->side().toggleOutline(LeftPanel::thumbnails);
        screen->side().toggleROutline(RightPanel::translation);
        QCoreApplication::processEvents();
    }
    std::vector<double> switches;
    for (int run = 0; run < 12; ++run) {
        const AppTheme& next = run % 2 == 0 ? AppTheme::darkTheme() : AppTheme::lightTheme();
        switches.push_back(bench::millisecondsOf([&] {
            applyTheme(next);
            QCoreApplication::processEvents();
            window.repaint();
        }));
    }
    std::printf("figure theme_switch_ms %.1f ms\n", bench::median(switches));
    return 0;
}
