/*
 * Builds the home tab and connects it to the shared DashboardViewModel and to the tab controller.
 * The constructor makes the widgets mostly without texts or colours; callbacks given to followLook
 * fill these in, and showSort also refreshes the sort menu when the view model reports a change.
 * The rail runs on events: the mouse entering the strip or leaving the rail reaches eventFilter,
 * which calls openRail, whose animation sets the width and the opacity. Adding files and saving
 * are coroutines that can run on after the click handler has returned.
 */
#include "ui/home/widgets/dashboard_screen.h"

#include "ui/viewer/vm/reader_vm.h"

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/common/notice.h"
#include "ui/common/open_dialog.h"
#include "ui/common/rounded_menu.h"
#include "ui/common/tint.h"
#include "ui/home/vm/dashboard_vm.h"
#include "ui/home/widgets/book_import.h"
#include "ui/home/widgets/placeholder_screen.h"
#include "ui/home/widgets/shelf.h"
#include "ui/pdftools/pdf_tools_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "utils/console.h"

#include <QActionGroup>
#include <QEvent>
#include <QPointer>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

// A glyph drawn as the button's text, in the theme's `role` at `alpha`.
QToolButton* iconButton(const QString& icon, int size, const char* role, qreal alpha, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(icon);
    button->setFont(iconFont(size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The callback keeps the pointer `role` itself, not a copy of its text, so callers must pass a
    // string that lives as long as the button, such as a literal.
    followLook(button, [button, role, alpha] {
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 6px; border-radius: 8px; }"
                                             "QToolButton:hover { background: %2; }")
                                  .arg(cssTint(role, alpha), cssTint("onSurface", 0.07)));
    });
    return button;
}

// The titles of the tabs the rail opens.
constexpr const char* tabTitleContext = "pagora::DashboardScreen";
// Marked for translation but kept in the source language: the labels put them through tr(), while
// addTab gets the raw text together with tabTitleContext.
const char* const toolsTitle = QT_TRANSLATE_NOOP("pagora::DashboardScreen", "PDF 工具");
const char* const settingsTitle = QT_TRANSLATE_NOOP("pagora::DashboardScreen", "设置");

}  // namespace

void openReaderTab(const BookPtr& book, std::optional<int> page) {
    auto* screen = new ReaderScreen(book);
    // Both signals are connected before goToPage, so a place change it reports also leads to a
    // save.
    QObject::connect(screen, &ReaderScreen::closed, [] { DashboardViewModel::instance().updateCurrentBook(); });
    QObject::connect(&screen->reader(), &ReaderViewModel::placeChanged,
                     [] { DashboardViewModel::instance().scheduleSave(); });
    // Tests whether a page was given, not its value, so page 0 is a request too.
    if (page) screen->reader().goToPage(*page);
    NewTabbedViewController::_instance().addTab(screen, book->name);
}

// The class must declare _rail before _railContent: members are initialised in declared order, and
// the content takes the rail as its parent. The shelf starts without a parent and gets one when
// its layout joins the screen's.
DashboardScreen::DashboardScreen(QWidget* parent)
    : QWidget(parent), _rail(new QWidget(this)), _railContent(new QWidget(_rail)), _hotStrip(new QWidget(this)),
      _shelf(new BookshelfWidget([](const BookPtr& book) { openReaderTab(book); })) {
    setObjectName(QStringLiteral("dashboardScreen"));
    setAutoFillBackground(true);  // the window itself is translucent

    // The rail: 8 wide and its content invisible while closed, 48 wide and opaque while open.
    _rail->setObjectName(QStringLiteral("navigationRail"));
    _rail->setAutoFillBackground(true);
    _rail->setFixedWidth(railClosedWidth);
    _rail->installEventFilter(this);
    auto* railLayout = new QVBoxLayout(_railContent);
    railLayout->setContentsMargins(0, 16, 0, 0);
    railLayout->setSpacing(4);
    for (const NavItem& item : _navItems) {
        QToolButton* button = iconButton(item.icon, 20, "onSurfaceVariant", 0.75, _railContent);
        button->setObjectName(QStringLiteral("nav_") + item.id);
        connect(button, &QToolButton::clicked, this, [id = item.id] { navigate(id); });
        railLayout->addWidget(button, 0, Qt::AlignHCenter);
    }
    railLayout->addStretch();
    auto* opacity = new QGraphicsOpacityEffect(_railContent);
    opacity->setOpacity(0);
    _railContent->setGraphicsEffect(opacity);
    // The content stands in no layout and keeps the full open width, so a narrow rail cuts it off
    // instead of squeezing the icons. Its height comes with the first resizeEvent.
    _railContent->setGeometry(0, 0, railOpenWidth, 0);
    _railAnimation.setDuration(200);
    _railAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    _railAnimation.setStartValue(0.0);
    _railAnimation.setEndValue(1.0);
    connect(&_railAnimation, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant& value) {
        const qreal t = value.toReal();
        // Halfway, at t = 0.5, the rail is 8 + 40 * 0.5 = 28 wide and its content half opaque. The
        // rail is part of the screen's layout, so header and shelf move along with it.
        _rail->setFixedWidth(qRound(railClosedWidth + (railOpenWidth - railClosedWidth) * t));
        opacity->setOpacity(t);
    });

    // The invisible strip along the left edge that opens the rail.
    _hotStrip->setObjectName(QStringLiteral("railHotStrip"));
    _hotStrip->setAttribute(Qt::WA_Hover);
    _hotStrip->installEventFilter(this);

    // Header: title at the left; "同步", sort and "添加" at the right.
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("dashboardTitle"));
    auto* sync = new QPushButton(this);
    sync->setObjectName(QStringLiteral("syncButton"));
    sync->setCursor(Qt::PointingHandCursor);
    connect(sync, &QPushButton::clicked, this, &DashboardScreen::sync);

    // The sort menu: the orders, then the two directions of the one in use, each choice checked.
    QToolButton* sort = iconButton(QStringLiteral("sort"), 22, "onSurfaceVariant", 1.0, this);
    sort->setObjectName(QStringLiteral("sortButton"));
    QMenu* menu = roundedMenu(sort);
    menu->setObjectName(QStringLiteral("sortMenu"));
    auto* orders = new QActionGroup(menu);
    for (SortOption option : allSortOptions) {
        QAction* action = menu->addAction(QString(), this, [option] { DashboardViewModel::instance().setSortOption(option); });
        action->setCheckable(true);
        // showSort reads the option back from here, so it does not depend on the order of the
        // actions.
        action->setData(static_cast<int>(option));
        orders->addAction(action);
    }
    menu->addSeparator();
    auto* directions = new QActionGroup(menu);
    for (SortDirection direction : {SortDirection::ascending, SortDirection::descending}) {
        QAction* action =
            menu->addAction(QString(), this, [direction] { DashboardViewModel::instance().setSortDirection(direction); });
        action->setCheckable(true);
        action->setObjectName(direction == SortDirection::ascending ? QStringLiteral("sortAscending")
                                                                    : QStringLiteral("sortDescending"));
        directions->addAction(action);
    }
    const auto showSort = [sort, orders, directions] {
        const DashboardViewModel& shelf = DashboardViewModel::instance();
        for (QAction* action : orders->actions()) {
            const auto option = static_cast<SortOption>(action->data().toInt());
            action->setText(sortOptionLabel(option));
            // setChecked does not emit triggered, so showing the view model's state does not set
            // it again.
            action->setChecked(option == shelf.sortOption());
        }
        const QList<QAction*> both = directions->actions();
        // The directions carry no data: the first action is taken as ascending, which must match
        // the order in which the loop above added them.
        for (qsizetype i = 0; i < both.size(); ++i) {
            const auto direction = i == 0 ? SortDirection::ascending : SortDirection::descending;
            both[i]->setText(sortDirectionLabel(shelf.sortOption(), direction));
            both[i]->setChecked(direction == shelf.sortDirection());
        }
        sort->setToolTip(tr("排序方式：%1（%2）")
                             .arg(sortOptionLabel(shelf.sortOption()),
                                  sortDirectionLabel(shelf.sortOption(), shelf.sortDirection())));
    };
    // The view model can outlive this screen; with `sort` as context the connection ends with the
    // button, so the lambda does not run on deleted widgets.
    connect(&DashboardViewModel::instance(), &DashboardViewModel::changed, sort, showSort);
    connect(sort, &QToolButton::clicked, this, [sort, menu] { menu->popup(sort->mapToGlobal(QPoint(0, 40))); });

    // The rail's places, in plain sight for whoever never finds the rail.
    QList<QToolButton*> places;
    for (const NavItem& item : _navItems) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("header_") + item.id);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(18, 18));
        connect(button, &QToolButton::clicked, this, [id = item.id] { navigate(id); });
        places << button;
    }

    auto* add = new QPushButton(this);
    add->setObjectName(QStringLiteral("addButton"));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &DashboardScreen::addFromDialog);

    followLook(this, [this, title, sync, showSort, places, add] {
        QPalette p = palette();
        p.setColor(QPalette::Window, themeColor("surfaceContainerLowest"));
        setPalette(p);
        QPalette railPalette = _rail->palette();
        railPalette.setColor(QPalette::Window, themeColor("surfaceContainer"));
        _rail->setPalette(railPalette);
        // Relies on the content holding no tool buttons but the rail's own: "nav_tools" loses 4
        // characters and gives "tools". An id other than "tools" gets the settings title, so a new
        // NavItem needs a case here, in the header labels below and in navigate.
        for (QToolButton* button : _railContent->findChildren<QToolButton*>()) {
            const QString id = button->objectName().mid(4);  // "nav_…"
            button->setToolTip(id == QLatin1String("tools") ? tr(toolsTitle) : tr(settingsTitle));
        }

        title->setText(tr("我的文件"));
        title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; color: %1;").arg(themeColor("onSurface").name()));
        sync->setText(tr("同步"));
        sync->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 12px;"
                                           " font-size: 14px; border-radius: 18px; }"
                                           "QPushButton:hover { background: %2; }")
                                .arg(themeColor("primary").name(), cssTint("primary", 0.08)));
        // The sort texts are refreshed here too, since the connection above covers changes of the
        // view model alone.
        showSort();
        for (QToolButton* place : places) {
            // `places` was filled in the order of _navItems, so the same index finds the item of a
            // button.
            const int index = static_cast<int>(places.indexOf(place));
            const NavItem& item = _navItems[index];
            place->setText(item.id == QLatin1String("tools") ? tr(toolsTitle) : tr(settingsTitle));
            // The glyph is drawn in a given colour and for the button's pixel ratio, so the icon
            // has to be made anew for another theme.
            place->setIcon(glyphIcon(item.icon, themeColor("onSurfaceVariant"), 18, place->devicePixelRatioF()));
            place->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 8px 10px; font-size: 14px;"
                                                " border-radius: 18px; }"
                                                "QToolButton:hover { background: %2; }")
                                     .arg(themeColor("onSurfaceVariant").name(), cssTint("onSurface", 0.07)));
        }
        add->setText(tr("添加"));
        // The hover colour is darker in a dark theme and lighter in a light one. Factor 115
        // changes the brightness by about 15 percent: a value of 200 becomes 174 with darker and
        // 230 with lighter.
        add->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 8px 20px;"
                                          " font-size: 14px; border-radius: 18px; }"
                                          "QPushButton:hover { background: %3; }")
                               .arg(themeColor("onPrimary").name(), themeColor("primary").name(),
                                    (AppTheme::current().isDark() ? themeColor("primary").darker(115) : themeColor("primary").lighter(115)).name()));
    });

    auto* header = new QHBoxLayout();
    header->setContentsMargins(24, 32, 24, 0);
    header->setSpacing(8);
    header->addWidget(title);
    header->addStretch();
    for (QToolButton* place : places) header->addWidget(place);
    header->addSpacing(8);
    header->addWidget(sync);
    header->addWidget(sort);
    header->addWidget(add);
    auto* headerBox = new QWidget(this);
    headerBox->setLayout(header);
    // The top margin of 32 plus 40 for the row of buttons.
    headerBox->setFixedHeight(32 + 40);

    auto* content = new QVBoxLayout();
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(headerBox);
    auto* shelfBox = new QVBoxLayout();
    shelfBox->setContentsMargins(24, 24, 24, 0);
    shelfBox->addWidget(_shelf);
    content->addLayout(shelfBox, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_rail);
    layout->addLayout(content, 1);
    // The strip is 20 wide against the closed rail's 8, so it also lies over the edge of the
    // content. It is raised last because a sibling stacked above it would take the mouse first.
    _hotStrip->raise();
}

void DashboardScreen::navigate(const QString& id) {
    if (id == QLatin1String("tools"))
        NewTabbedViewController::_instance().addTab(new PDFToolsScreen(), QString::fromUtf8(toolsTitle), tabTitleContext);
    else if (id == QLatin1String("settings")) {
        auto* settings = new SettingsScreen();
        connect(settings, &SettingsScreen::done, settings,
                [settings] { NewTabbedViewController::_instance().closeTabOf(settings); });
        NewTabbedViewController::_instance().addTab(settings, QString::fromUtf8(settingsTitle), tabTitleContext);
    }
}

void DashboardScreen::openRail(bool open) {
    if (open == _isRailOpen) return;
    _isRailOpen = open;
    // Over an open rail the strip would cover the left part of the buttons and take their clicks.
    _hotStrip->setVisible(!open);
    _railAnimation.setDirection(open ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // A running animation only turns round and goes back from where it is: closed 50 ms after
    // opening began, it needs about 50 ms. A stopped one has to be started, and Backward makes it
    // begin at the open end.
    if (_railAnimation.state() != QAbstractAnimation::Running) _railAnimation.start();
}

void DashboardScreen::addFromDialog() {
    const QStringList paths =
        chooseFiles ? chooseFiles(this) : chooseFilesToOpen(this, tr("添加书籍"), QStringLiteral("PDF (*.pdf)"));
    if (paths.isEmpty()) return;  // cancelled
    for (const QString& path : paths) consolePrint(path);
    // The task is not awaited. `false` marks the files as chosen in the dialog, and the last list
    // is empty because nothing was refused beforehand.
    importFiles(this, paths, false, QList<RefusedFile>());
}

QCoro::Task<> DashboardScreen::sync() {
    // The screen may be gone by the time the save has finished; the QPointer is then null and the
    // notice is left out.
    const QPointer<DashboardScreen> self(this);
    const bool saved = co_await DashboardViewModel::instance().updateCurrentBook();
    if (self) showNotice(self, saved ? tr("书架已保存") : tr("书架保存失败：无法写入偏好设置文件"));
}

void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again when the tab returns to view; the flag keeps a later one from asking
    // for the shelf again.
    if (_loadRequested) return;
    _loadRequested = true;
    // After the first frame, so that the window appears before the shelf is read.
    QTimer::singleShot(0, this, [] { DashboardViewModel::instance().loadBooks(); });
}

void DashboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Neither widget is in a layout, so their place and height have to be set by hand.
    _hotStrip->setGeometry(0, 0, hotStripWidth, height());
    _railContent->setGeometry(0, 0, railOpenWidth, height());
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _hotStrip && event->type() == QEvent::Enter) openRail(true);
    if (watched == _rail && event->type() == QEvent::Leave) openRail(false);
    // The events are only observed, not consumed: the base class returns false, so they still
    // reach the strip and the rail.
    return QWidget::eventFilter(watched, event);
}

}  // namespace pagora

#include "moc_dashboard_screen.cpp"
