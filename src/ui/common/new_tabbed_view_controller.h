#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace pagora {

struct TabEntry {
    QString title;  // the tab's identity; shown on the tab
    QPointer<QWidget> screen;
    bool closable = true;
    // For a title that is one of the program's texts ("设置"), the translation context it is
    // shown through; none for a book's name, which is shown as it is.
    const char* titleContext = nullptr;

    // The title in the interface language.
    QString shownTitle() const;
};

// The tab container's own state: the ordered tabs and the selected index (-1 for none).
class TabController : public QObject {
    Q_OBJECT
public:
    const QList<TabEntry>& tabs() const { return _tabs; }
    qsizetype length() const { return _tabs.size(); }
    int index() const { return _index; }
    int indexOf(const QString& title) const;

    void setIndex(int index);
    void append(TabEntry tab);
    TabEntry removeAt(int index);

signals:
    void changed();

private:
    QList<TabEntry> _tabs;
    int _index = -1;
};

// The program's one tab strip controller. The application puts the home screen in first, with
// `addHomeTab`; every other screen opens through `addTab`. The title is the tab's identity, so
// asking again for a title selects its tab.
class NewTabbedViewController : public QObject {
    Q_OBJECT
public:
    static NewTabbedViewController& _instance();

    TabController& controller() { return _controller; }
    const TabController& controller() const { return _controller; }

    // The first tab, which cannot be closed; selected when nothing else is. Its title is shown
    // translated (context "pagora::NewTabbedViewController").
    void addHomeTab(QWidget* screen, const QString& title);
    // Selects the tab titled `title`, or appends a closable tab showing `screen` and selects it.
    // When the tab already exists, `screen` is not used and is deleted. A title that is the
    // program's own text comes with the translation context to show it through.
    void addTab(QWidget* screen, const QString& title, const char* titleContext = nullptr);
    // Closes the tab at `index` if it may be closed; its screen and all it owns go with it.
    bool closeTab(int index);
    // Closes the tab showing `screen`, if there is one and it may be closed.
    bool closeTabOf(const QWidget* screen);
    bool canCloseTab(int index) const;
    void selectTab(int index);

signals:
    void changed();
    // A tab was removed; `screen` is deleted once control returns to the event loop.
    void tabClosed(int index, QWidget* screen);

private:
    NewTabbedViewController() = default;  // the only constructor: reached through _instance()

    TabController _controller;
};

}  // namespace pagora
