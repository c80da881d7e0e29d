#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pagora {

// The actions a key can be given to, in the order the settings list them.
enum class Shortcut {
    openFile,
    closeTab,
    exportAnnotated,
    print,
    goToPage,
    previousPage,
    nextPage,
    goBack,
    goForward,
    addBookmark,
    nextTab,
    previousTab,
    zoomIn,
    zoomOut,
    actualSize,
    fitWidth,
    fitPage,
    rotateClockwise,
    rotateCounterclockwise,
    find,
    findNext,
    findPrevious,
    splitView,
    pageColor,
    fullScreen,
    highlight,
    hand,
    pen,
    markerPen,
    shape,
    textBox,
    eraser,
    lasso,
    undo,
    redo,
};

struct ShortcutInfo {
    Shortcut action;
    const char* id;        // the name kept in the settings ("openFile")
    const char* category;  // as written in the code; shown translated (Shortcuts::tr)
    const char* label;
    QList<QKeySequence> defaults;
};

// The keys of every action: the user's choice where there is one (kept in AppSettings'
// "shortcuts"), else the defaults. Keys bound through `bind` follow a change at once, in every
// window and tab. UI thread only.
class Shortcuts : public QObject {
    Q_OBJECT
public:
    static Shortcuts& instance();
    static const QList<ShortcutInfo>& all();
    static const ShortcutInfo& info(Shortcut action);
    static std::optional<Shortcut> byId(const QString& id);
    static QString labelOf(Shortcut action);
    static QString categoryOf(Shortcut action);

    QList<QKeySequence> keysOf(Shortcut action) const;
    // "适合宽度 (Ctrl+1)": a tip with the first keys of the action, when it has any.
    static QString withKeys(const QString& text, Shortcut action);
    // The action other than `self` that `keys` already belong to.
    std::optional<Shortcut> userOf(const QKeySequence& keys, Shortcut self) const;
    // Gives `action` the keys (empty: none). Refused, with nothing changed, when another action
    // has them already: that action is returned.
    std::optional<Shortcut> assign(Shortcut action, const QKeySequence& keys);

    // Runs `run` when the action's keys are pressed in `parent`'s window (or, with
    // Qt::WidgetWithChildrenShortcut, inside `parent`). A text field with the focus keeps the keys
    // it uses itself, as Qt does.
    static void bind(Shortcut action, QWidget* parent, std::function<void()> run,
                     Qt::ShortcutContext context = Qt::WindowShortcut);

signals:
    void changed();

private:
    Shortcuts();
};

}  // namespace pagora
