#include "ui/tabs/new_tabbed_view.h"

#include "theme/app_theme.h"
#include "ui/common/full_screen.h"
#include "ui/common/look.h"
#include "ui/common/shortcuts.h"
#include "ui/common/tint.h"
#include "ui/tabs/window_buttons.h"
#include "ui/tabs/window_mover.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace pagora {

namespace {

constexpr int maxTitleWidth = 200;

// The strip's look: the selected tab in the colour of the screens below it.
QString tabBarStyle() {
    return QStringLiteral(
               "QTabBar { background: %1; }"
               "QTabBar::tab {"
               "  background: %1; color: %2; font-size: 13px;"
               "  padding: 6px 12px; margin-right: 2px; border: none;"
               "  border-top-left-radius: 8px; border-top-right-radius: 8px;"
               "}"
               "QTabBar::tab:last { margin-right: 0px; }"
               "QTabBar::tab:selected { background: %3; }"
               "QTabBar::tab:!selected:hover { background: %4; }")
        .arg(themeColor("surfaceContainer").name(), themeColor("onSurfaceVariant").name(),
             themeColor("surfaceContainerLowest").name(), themeColor("surfaceContainerHigh").name());
}

QString overflowMenuStyle() {
    return QStringLiteral(
               "QMenu { background: %1; color: %2; font-size: 13px; border: 1px solid %3; }"
               "QMenu::item { padding: 4px 12px; }"
               "QMenu::item:selected { background: %4; }")
        .arg((AppTheme::current().isDark() ? themeColor("surfaceContainerHigh") : themeColor("surfaceContainerLowest")).name(),
             themeColor("onSurfaceVariant").name(), themeColor("outlineVariant").name(), cssTint("onSurface", 0.06));
}

}  // namespace

NewTabbedView::NewTabbedView(QWidget* parent)
    : QWidget(parent),
      _controller(NewTabbedViewController::_instance()),
      _strip(new QWidget(this)),
      _tabBar(new QTabBar(_strip)),
      _dragArea(new QWidget(_strip)),
      _overflowButton(new OverflowButton(_strip)),
      _minimizeButton(new WindowButton(WindowButton::Icon::minimize, _strip)),
      _maximizeButton(new WindowButton(WindowButton::Icon::maximize, _strip)),
      _closeButton(new WindowButton(WindowButton::Icon::close, _strip)),
      _content(new QStackedWidget(this)),
      _mover(new WindowMover(this)) {
    _strip->setObjectName(QStringLiteral("tabStrip"));
    _strip->setAutoFillBackground(true);
    _tabBar->setDrawBase(false);
    _tabBar->setExpanding(false);
    _tabBar->setUsesScrollButtons(true);
    _tabBar->setElideMode(Qt::ElideRight);
    _tabBar->setFocusPolicy(Qt::NoFocus);
    _tabBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    _dragArea->setMinimumWidth(12);
    _dragArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _overflowButton->hide();

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    buttons->addWidget(_minimizeButton);
    buttons->addWidget(_maximizeButton);
    buttons->addWidget(_closeButton);

    auto* stripLayout = new QHBoxLayout(_strip);
    stripLayout->setContentsMargins(8, 0, 0, 0);
    stripLayout->setSpacing(0);
    stripLayout->addWidget(_tabBar, 0, Qt::AlignBottom);
    stripLayout->addWidget(_dragArea, 1);
    stripLayout->addWidget(_overflowButton, 0, Qt::AlignVCenter);
    stripLayout->addLayout(buttons);
    stripLayout->setAlignment(buttons, Qt::AlignTop);
    _strip->setFixedHeight(40);
    // The tabs and the window's buttons give their place to the pages in full screen.
    hideInFullScreen(_strip);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_strip);
    layout->addWidget(_content, 1);

    _mover->attach(_strip);
    _mover->attach(_dragArea);
    _mover->attach(_tabBar, [](QWidget* bar, QPoint at) { return static_cast<QTabBar*>(bar)->tabAt(at) < 0; });
    connect(_mover, &WindowMover::toggleMaximizeRequested, this, &NewTabbedView::toggleMaximized);

    connect(_minimizeButton, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(_maximizeButton, &QAbstractButton::clicked, this, &NewTabbedView::toggleMaximized);
    connect(_closeButton, &QAbstractButton::clicked, this, [this] { window()->close(); });
    connect(_overflowButton, &QAbstractButton::clicked, this, &NewTabbedView::showOverflowMenu);

    connect(_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (!_syncing) _controller.selectTab(index);
    });
    connect(&_controller.controller(), &TabController::changed, this, &NewTabbedView::syncWithController);
    syncWithController();
    followLook(this, [this] {
        QPalette stripPalette = _strip->palette();
        stripPalette.setColor(QPalette::Window, themeColor("surfaceContainer"));
        _strip->setPalette(stripPalette);
        _tabBar->setStyleSheet(tabBarStyle());
        showTitles();
    });

    // The keys of every tabbed program (Ctrl+W, Ctrl+Tab, Ctrl+Shift+Tab unless changed): close the
    // current tab (not the home tab), go round the tabs.
    Shortcuts::bind(Shortcut::closeTab, this, [this] { _controller.closeTab(_controller.controller().index()); });
    Shortcuts::bind(Shortcut::nextTab, this, [this] { cycleTabs(1); });
    Shortcuts::bind(Shortcut::previousTab, this, [this] { cycleTabs(-1); });
}

void NewTabbedView::cycleTabs(int step) {
    const int count = static_cast<int>(_controller.controller().length());
    if (count < 2) return;
    _controller.selectTab(((_controller.controller().index() + step) % count + count) % count);
}

NewTabbedView::~NewTabbedView() {
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    // The screens belong to their tabs, not to this view.
    while (_content->count() > 0) {
        QWidget* screen = _content->widget(0);
        _content->removeWidget(screen);
        screen->setParent(nullptr);
    }
}

void NewTabbedView::syncWithController() {
    _syncing = true;
    const QList<TabEntry>& tabs = _controller.controller().tabs();

    bool sameTabs = _tabBar->count() == tabs.size();
    for (int i = 0; sameTabs && i < tabs.size(); ++i) sameTabs = _tabBar->tabData(i).toString() == tabs[i].title;
    if (!sameTabs) {
        while (_tabBar->count() > 0) _tabBar->removeTab(_tabBar->count() - 1);
        for (const TabEntry& tab : tabs) {
            const int index = _tabBar->addTab(QString());
            _tabBar->setTabData(index, tab.title);
            if (!tab.closable) continue;
            auto* close = new TabCloseButton(_tabBar);
            connect(close, &QAbstractButton::clicked, this, [this, close] { closeTabOfButton(close); });
            _tabBar->setTabButton(index, QTabBar::RightSide, close);
        }
        showTitles();
    }

    for (int i = _content->count() - 1; i >= 0; --i) {
        QWidget* screen = _content->widget(i);
        const bool stillOpen =
            std::any_of(tabs.begin(), tabs.end(), [screen](const TabEntry& tab) { return tab.screen == screen; });
        if (!stillOpen) _content->removeWidget(screen);
    }
    for (const TabEntry& tab : tabs)
        if (tab.screen && _content->indexOf(tab.screen) < 0) _content->addWidget(tab.screen);

    const int selected = _controller.controller().index();
    _tabBar->setCurrentIndex(selected);
    QWidget* current = selected >= 0 ? tabs[selected].screen.data() : nullptr;
    if (current) _content->setCurrentWidget(current);
    // A hidden widget can still be given focus explicitly and would then take the keys: hidden
    // screens are disabled as well (their own widgets keep their state and enabled flags).
    for (int i = 0; i < _content->count(); ++i) _content->widget(i)->setEnabled(_content->widget(i) == current);
    // The screen that comes forward takes the keys (a reader's page view: PgDn, Space, Ctrl+F),
    // whether it came by a click on its tab, a book opened from the shelf or a second launch.
    if (current && current != _focusedScreen) {
        _focusedScreen = current;
        current->setFocus(Qt::OtherFocusReason);
    }
    _syncing = false;
    updateOverflowButton();
}

void NewTabbedView::showTitles() {
    const QList<TabEntry>& tabs = _controller.controller().tabs();
    if (_tabBar->count() != tabs.size()) return;  // a sync is on its way
    QFont tabFont = _tabBar->font();
    tabFont.setPixelSize(13);
    const QFontMetrics metrics(tabFont);
    for (int i = 0; i < tabs.size(); ++i) {
        // Long book names are cut at the end; the whole name is in the tooltip.
        const QString title = tabs[i].shownTitle();
        _tabBar->setTabText(i, metrics.elidedText(title, Qt::ElideRight, maxTitleWidth));
        _tabBar->setTabToolTip(i, title);
    }
}

void NewTabbedView::closeTabOfButton(QWidget* button) {
    for (int i = 0; i < _tabBar->count(); ++i) {
        if (_tabBar->tabButton(i, QTabBar::RightSide) == button) {
            _controller.closeTab(i);
            return;
        }
    }
}

void NewTabbedView::updateOverflowButton() {
    _overflowButton->setVisible(_tabBar->sizeHint().width() > _tabBar->width() + 1 && _tabBar->isVisible());
}

void NewTabbedView::showOverflowMenu() {
    QMenu menu(this);
    menu.setStyleSheet(overflowMenuStyle());
    menu.setMaximumWidth(120);
    const QFontMetrics metrics(menu.font());
    const QList<TabEntry>& tabs = _controller.controller().tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        const QString title = tabs[i].shownTitle();
        QAction* action = menu.addAction(metrics.elidedText(title, Qt::ElideRight, 96));
        action->setToolTip(title);
        connect(action, &QAction::triggered, this, [this, i] { _controller.selectTab(i); });
    }
    menu.exec(_overflowButton->mapToGlobal(QPoint(0, _overflowButton->height())));
}

void NewTabbedView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateOverflowButton();
}

void NewTabbedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _initWindowState();
    updateOverflowButton();
}

void NewTabbedView::_initWindowState() {
    QWidget* host = window();
    if (_watchedWindow != host) {
        if (_watchedWindow) _watchedWindow->removeEventFilter(this);
        _watchedWindow = host;
        host->installEventFilter(this);
    }
    host->isMaximized() ? onWindowMaximize() : onWindowUnmaximize();
}

bool NewTabbedView::eventFilter(QObject* watched, QEvent* event) {
    // The icon follows the window's real state, also when something else changes it.
    if (watched == _watchedWindow && event->type() == QEvent::WindowStateChange)
        _watchedWindow->isMaximized() ? onWindowMaximize() : onWindowUnmaximize();
    return QWidget::eventFilter(watched, event);
}

void NewTabbedView::onWindowMaximize() {
    _isMaximized = true;
    _maximizeButton->setIcon(WindowButton::Icon::restore);
}

void NewTabbedView::onWindowUnmaximize() {
    _isMaximized = false;
    _maximizeButton->setIcon(WindowButton::Icon::maximize);
}

void NewTabbedView::toggleMaximized() {
    if (_isMaximized)
        window()->showNormal();
    else
        window()->showMaximized();
}

}  // namespace pagora

#include "moc_new_tabbed_view.cpp"
