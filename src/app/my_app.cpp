#include "app/my_app.h"

#include "app/locales.h"
#include "theme/app_theme.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/home/widgets/dashboard_screen.h"
#include "ui/tabs/new_tabbed_view.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace pagora {

void MyApp::installFrame(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(AppTheme::lightTheme().palette());
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    app.setFont(font);
    installLocale(app, resolveLocale(QLocale::system(), supportedLocales()));
}

void MyApp::installHomeTab() {
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    if (tabs.controller().length() == 0) tabs.addHomeTab(new DashboardScreen(), QStringLiteral("主页"));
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
