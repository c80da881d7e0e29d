#include "ui/home/widgets/dashboard_screen.h"

#include "theme/app_theme.h"
#include "ui/home/vm/dashboard_vm.h"

#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pagora {

DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent), _shelf(new QListWidget(this)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppTheme::lightTheme().color(QStringLiteral("surfaceContainerLowest")));
    setPalette(p);

    _shelf->setFrameShape(QFrame::NoFrame);
    _shelf->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(_shelf);

    connect(&DashboardViewModel::instance(), &DashboardViewModel::changed, this, &DashboardScreen::refresh);
    refresh();
}

void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_loadRequested) return;
    _loadRequested = true;
    // After the first frame, so that the window appears before the shelf is read.
    QTimer::singleShot(0, this, [] { DashboardViewModel::instance().loadBooks(); });
}

void DashboardScreen::refresh() {
    _shelf->clear();
    for (const BookPtr& book : DashboardViewModel::instance().books()) _shelf->addItem(book->name);
}

}  // namespace pagora
