#include "app/my_app.h"

#include "platform/preferences/app_settings.h"
#include "theme/app_theme.h"
#include "ui/common/app_style.h"
#include "ui/common/look.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/home/widgets/dashboard_screen.h"
#include "ui/home/widgets/update_notice.h"
#include "ui/pdftools/pdf_tools_screen.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "ui/tabs/new_tabbed_view.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QVBoxLayout>

namespace pagora {

const AppTheme& MyApp::themeOf(ThemeChoice choice) {
    if (choice == ThemeChoice::followSystem) return systemPrefersDark() ? AppTheme::darkTheme() : AppTheme::lightTheme();
    return choice == ThemeChoice::dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
}

void MyApp::installFrame(QApplication& app) {
    app.setStyle(new AppStyle());
    AppSettings& settings = AppSettings::instance();
    applyTheme(themeOf(settings.theme()));
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    app.setFont(font);
    applyInterfaceLanguage(settings.language());
    // A choice made on the settings screen takes effect at once.
    QObject::connect(&settings, &AppSettings::changed, &app, [](AppSettings::Setting setting) {
        const AppSettings& now = AppSettings::instance();
        if (setting == AppSettings::Setting::theme) applyTheme(themeOf(now.theme()));
        else if (setting == AppSettings::Setting::language) applyInterfaceLanguage(now.language());
    });
}

void MyApp::installHomeTab() {
    // The reader's 工具 menu opens the tools, which live above it.
    ReaderScreeninner::openTool = openToolWithFile;
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    if (tabs.controller().length() == 0) tabs.addHomeTab(new DashboardScreen(), QStringLiteral("主页"));  // the strip shows it translated
}

void MyApp::showRelease(const QString& version, const QUrl& page, const QString& notes) {
    const TabController& tabs = NewTabbedViewController::_instance().controller();
    for (const auto& tab : tabs.tabs()) {
        if (auto* home = qobject_cast<DashboardScreen*>(tab.screen)) {
            auto* notice = new UpdateNotice(version, page, notes, home);
            connect(notice, &UpdateNotice::openPage, notice, [](const QUrl& url) { QDesktopServices::openUrl(url); });
            return;
        }
    }
}

namespace {

NewTabbedView* tabStripWithHome(QWidget* parent) {
    MyApp::installHomeTab();
    return new NewTabbedView(parent);
}

}  // namespace

MyApp::MyApp(QWidget* parent) : QWidget(parent), _home(tabStripWithHome(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_home);
}

}  // namespace pagora

#include "moc_my_app.cpp"
