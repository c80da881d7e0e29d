/*
 * Keeps the tab list and the selected index in two layers. TabController changes the list and
 * index themselves, while NewTabbedViewController decides when a title reuses a tab, which tabs
 * may close and when a screen is deleted. Both layers have a changed() signal, and the outer one
 * is emitted after the inner state has settled.
 */
#include "ui/common/new_tabbed_view_controller.h"

#include "utils/console.h"

#include <QCoreApplication>

namespace pagora {

namespace {

// Must equal the context in QT_TRANSLATE_NOOP below, or the lookup finds nothing and the title
// stays untranslated.
constexpr const char* homeContext = "pagora::NewTabbedViewController";
// The home tab's title, as the application gives it.
[[maybe_unused]] constexpr const char* homeTitle = QT_TRANSLATE_NOOP("pagora::NewTabbedViewController", "主页");

}  // namespace

QString TabEntry::shownTitle() const {
    return titleContext ? QCoreApplication::translate(titleContext, title.toUtf8().constData()) : title;
}

int TabController::indexOf(const QString& title) const {
    for (int i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].title == title) return i;
    return -1;
}

void TabController::setIndex(int index) {
    if (index == _index) return;
    _index = index;
    emit changed();
}

void TabController::append(TabEntry tab) {
    _tabs.append(std::move(tab));
    emit changed();
}

// Needs a valid index, which closeTab checks first. With tab 3 selected, removing tab 1 makes the
// index 2, removing tab 3 selects tab 0, and removing tab 4 changes nothing.
TabEntry TabController::removeAt(int index) {
    TabEntry removed = _tabs.takeAt(index);
    if (_tabs.isEmpty()) {
        _index = -1;
    } else if (index == _index) {
        _index = 0;
    } else if (index < _index) {
        --_index;  // the same tab stays selected
    }
    emit changed();
    return removed;
}

NewTabbedViewController& NewTabbedViewController::_instance() {
    // Lives for the whole run; never destroyed before exit.
    static NewTabbedViewController* instance = new NewTabbedViewController();
    return *instance;
}

void NewTabbedViewController::addHomeTab(QWidget* screen, const QString& title) {
    _controller.append({title, screen, false, homeContext});
    if (_controller.index() < 0) _controller.setIndex(static_cast<int>(_controller.length()) - 1);
    emit changed();
}

void NewTabbedViewController::addTab(QWidget* screen, const QString& title, const char* titleContext) {
    const int existing = _controller.indexOf(title);
    if (existing >= 0) {
        // The caller may pass the very screen the tab already shows, which must survive.
        if (screen && screen != _controller.tabs()[existing].screen) screen->deleteLater();
        _controller.setIndex(existing);
    } else {
        _controller.append({title, screen, true, titleContext});
        _controller.setIndex(static_cast<int>(_controller.length()) - 1);
    }
    emit changed();
}

bool NewTabbedViewController::closeTabOf(const QWidget* screen) {
    const QList<TabEntry>& tabs = _controller.tabs();
    // Returning straight from closeTab matters, since it shortens the list being walked.
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i].screen == screen) return closeTab(i);
    return false;
}

bool NewTabbedViewController::canCloseTab(int index) const {
    return index >= 0 && index < _controller.length() && _controller.tabs()[index].closable;
}

bool NewTabbedViewController::closeTab(int index) {
    if (!canCloseTab(index)) return false;
    TabEntry removed = _controller.removeAt(index);
    consolePrint(QStringLiteral("关闭标签: %1").arg(index));
    // Emitted before deleteLater, so that listeners still get a live screen; the QPointer is
    // tested again afterwards in case one of them deleted it.
    emit tabClosed(index, removed.screen);
    if (removed.screen) removed.screen->deleteLater();
    emit changed();
    return true;
}

void NewTabbedViewController::selectTab(int index) {
    if (index < 0 || index >= _controller.length() || index == _controller.index()) return;
    _controller.setIndex(index);
    emit changed();
}

}  // namespace pagora

#include "moc_new_tabbed_view_controller.cpp"
