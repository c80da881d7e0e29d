#pragma once

#include "ui/common/new_tabbed_view_controller.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace pagora {

class OverflowButton;
class WindowButton;
class WindowMover;

// The whole window's content: the strip of document tabs, with the window's own minimise,
// maximise / restore and close buttons at its right end, and the selected tab's screen below.
class NewTabbedView : public QWidget {
    Q_OBJECT
public:
    explicit NewTabbedView(QWidget* parent = nullptr);
    ~NewTabbedView() override;

    bool isWindowMaximized() const { return _isMaximized; }
    QTabBar* tabBar() const { return _tabBar; }
    QStackedWidget* content() const { return _content; }
    WindowButton* minimizeButton() const { return _minimizeButton; }
    WindowButton* maximizeButton() const { return _maximizeButton; }
    WindowButton* closeButton() const { return _closeButton; }
    // The empty part of the strip, right of the tabs: drags the window, double click maximises.
    QWidget* emptyStripArea() const { return _dragArea; }

    void onWindowMaximize();
    void onWindowUnmaximize();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _initWindowState();
    void toggleMaximized();
    void cycleTabs(int step);
    void syncWithController();
    // The tabs' texts, in the interface language.
    void showTitles();
    void updateOverflowButton();
    void showOverflowMenu();
    void closeTabOfButton(QWidget* button);

    NewTabbedViewController& _controller;
    bool _isMaximized = false;
    bool _syncing = false;
    QPointer<QWidget> _watchedWindow;
    QPointer<QWidget> _focusedScreen;

    QWidget* _strip;
    QTabBar* _tabBar;
    QWidget* _dragArea;
    OverflowButton* _overflowButton;
    WindowButton* _minimizeButton;
    WindowButton* _maximizeButton;
    WindowButton* _closeButton;
    QStackedWidget* _content;
    WindowMover* _mover;
};

}  // namespace pagora
