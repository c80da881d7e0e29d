#include "app/my_app.h"

#include "app/locales.h"
#include "theme/app_theme.h"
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

MyApp::MyApp(QWidget* parent) : QWidget(parent), _home(new NewTabbedView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_home);
}

}  // namespace pagora
