#pragma once

#include "domain/models/book/book.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace pagora {

// Opens the book in a reader tab of its own (or selects its tab), at `page` when one is given;
// the shelf saves the book's reading place soon after it moves, and when the tab closes.
void openReaderTab(const BookPtr& book, std::optional<int> page = std::nullopt);

class BookshelfWidget;

struct NavItem {
    QString id;    // "tools" or "settings"
    QString icon;  // Material Icons ligature
};

// The home tab: a hidden navigation rail at the left edge, the header ("我的文件", the rail's places
// "PDF 工具" and "设置" again in plain sight, "同步", sort, "添加") and the shelf. Asks the shelf to
// load once, after its first frame.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int railClosedWidth = 8;
    static constexpr int railOpenWidth = 48;
    static constexpr int hotStripWidth = 20;

    explicit DashboardScreen(QWidget* parent = nullptr);

    bool isRailOpen() const { return _isRailOpen; }
    const QList<NavItem>& navItems() const { return _navItems; }
    BookshelfWidget* shelf() const { return _shelf; }
    void openRail(bool open);
    // "tools" opens "PDF 工具", "settings" opens "设置"; anything else does nothing.
    static void navigate(const QString& id);
    // Replaces the "添加" dialog (tests): the files chosen, none when cancelled.
    static inline std::function<QStringList(QWidget*)> chooseFiles;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addFromDialog();
    // "同步": saves the shelf and says whether that worked.
    QCoro::Task<> sync();

    bool _isRailOpen = false;
    QList<NavItem> _navItems{{QStringLiteral("tools"), QStringLiteral("construction")},
                             {QStringLiteral("settings"), QStringLiteral("settings")}};
    QWidget* _rail;
    QWidget* _railContent;
    QWidget* _hotStrip;
    BookshelfWidget* _shelf;
    QVariantAnimation _railAnimation;  // 0 closed, 1 open: width and opacity follow
    bool _loadRequested = false;
};

}  // namespace pagora
