/*
 * Holds the table of actions with their default keys, and lays the user's choices from AppSettings
 * over it. Lookups go through keysOf, so tips, conflict checks and bound keys agree on what is in
 * force. A change in the settings comes back through changed(), on which each binding rebuilds its
 * QShortcut objects.
 */
#include "ui/common/shortcuts.h"

#include "platform/preferences/app_settings.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace pagora {

namespace {

QKeySequence keys(QKeyCombination combination) { return QKeySequence(combination); }

}  // namespace

// The rows must stand in the order of the Shortcut enum, because info() uses the enum value as an
// index: zoomIn is 12 and has to be the thirteenth row. A new action goes in the same place in
// both. The texts are only marked for translation here and are looked up when shown.
const QList<ShortcutInfo>& Shortcuts::all() {
    using K = Qt::Key;
    // Built once, on the first call. An action may have several default sequences, the first being
    // the one shown in tips, or none. Shift+Tab reaches Qt as Key_Backtab, hence that key for
    // previousTab.
    static const QList<ShortcutInfo> actions{
        {Shortcut::openFile, "openFile", QT_TR_NOOP("文件操作"), QT_TR_NOOP("打开文件"), {keys(Qt::CTRL | K::Key_O)}},
        {Shortcut::closeTab, "closeTab", QT_TR_NOOP("文件操作"), QT_TR_NOOP("关闭标签页"), {keys(Qt::CTRL | K::Key_W)}},
        {Shortcut::exportAnnotated, "exportAnnotated", QT_TR_NOOP("文件操作"), QT_TR_NOOP("导出带注释的 PDF"),
         {keys(Qt::CTRL | Qt::SHIFT | K::Key_S)}},
        {Shortcut::print, "print", QT_TR_NOOP("文件操作"), QT_TR_NOOP("打印"), {QKeySequence(QKeySequence::Print)}},
        {Shortcut::goToPage, "goToPage", QT_TR_NOOP("导航操作"), QT_TR_NOOP("跳转到页"), {keys(Qt::CTRL | K::Key_G)}},
        // The view's own keys (arrows, PgUp, PgDn, Space) keep turning and scrolling; these are more.
        {Shortcut::previousPage, "previousPage", QT_TR_NOOP("导航操作"), QT_TR_NOOP("上一页"), {}},
        {Shortcut::nextPage, "nextPage", QT_TR_NOOP("导航操作"), QT_TR_NOOP("下一页"), {}},
        {Shortcut::goBack, "goBack", QT_TR_NOOP("导航操作"), QT_TR_NOOP("后退"), {keys(Qt::ALT | K::Key_Left)}},
        {Shortcut::goForward, "goForward", QT_TR_NOOP("导航操作"), QT_TR_NOOP("前进"), {keys(Qt::ALT | K::Key_Right)}},
        {Shortcut::addBookmark, "addBookmark", QT_TR_NOOP("导航操作"), QT_TR_NOOP("添加书签"), {keys(Qt::CTRL | K::Key_D)}},
        {Shortcut::nextTab, "nextTab", QT_TR_NOOP("导航操作"), QT_TR_NOOP("下一个标签页"), {keys(Qt::CTRL | K::Key_Tab)}},
        {Shortcut::previousTab, "previousTab", QT_TR_NOOP("导航操作"), QT_TR_NOOP("上一个标签页"),
         {keys(Qt::CTRL | Qt::SHIFT | K::Key_Backtab), keys(Qt::CTRL | K::Key_Backtab)}},
        {Shortcut::zoomIn, "zoomIn", QT_TR_NOOP("视图操作"), QT_TR_NOOP("放大"),
         {keys(Qt::CTRL | K::Key_Equal), keys(Qt::CTRL | K::Key_Plus), keys(Qt::CTRL | Qt::SHIFT | K::Key_Plus)}},
        {Shortcut::zoomOut, "zoomOut", QT_TR_NOOP("视图操作"), QT_TR_NOOP("缩小"), {keys(Qt::CTRL | K::Key_Minus)}},
        {Shortcut::actualSize, "actualSize", QT_TR_NOOP("视图操作"), QT_TR_NOOP("实际大小"), {keys(Qt::CTRL | K::Key_0)}},
        {Shortcut::fitWidth, "fitWidth", QT_TR_NOOP("视图操作"), QT_TR_NOOP("适合宽度"), {keys(Qt::CTRL | K::Key_1)}},
        {Shortcut::fitPage, "fitPage", QT_TR_NOOP("视图操作"), QT_TR_NOOP("适合页面"), {keys(Qt::CTRL | K::Key_2)}},
        {Shortcut::rotateClockwise, "rotateClockwise", QT_TR_NOOP("视图操作"), QT_TR_NOOP("顺时针旋转"), {keys(Qt::CTRL | K::Key_R)}},
        {Shortcut::rotateCounterclockwise, "rotateCounterclockwise", QT_TR_NOOP("视图操作"), QT_TR_NOOP("逆时针旋转"),
         {keys(Qt::CTRL | Qt::SHIFT | K::Key_R)}},
        {Shortcut::find, "find", QT_TR_NOOP("视图操作"), QT_TR_NOOP("搜索"), {QKeySequence(QKeySequence::Find)}},
        {Shortcut::findNext, "findNext", QT_TR_NOOP("视图操作"), QT_TR_NOOP("下一个匹配"), {keys(Qt::NoModifier | K::Key_F3)}},
        {Shortcut::findPrevious, "findPrevious", QT_TR_NOOP("视图操作"), QT_TR_NOOP("上一个匹配"), {keys(Qt::SHIFT | K::Key_F3)}},
        {Shortcut::splitView, "splitView", QT_TR_NOOP("视图操作"), QT_TR_NOOP("分屏"), {}},
        {Shortcut::pageColor, "pageColor", QT_TR_NOOP("视图操作"), QT_TR_NOOP("切换页面颜色"), {}},
        {Shortcut::fullScreen, "fullScreen", QT_TR_NOOP("视图操作"), QT_TR_NOOP("全屏模式"), {keys(Qt::NoModifier | K::Key_F11)}},
        {Shortcut::highlight, "highlight", QT_TR_NOOP("批注操作"), QT_TR_NOOP("高亮文本"), {keys(Qt::CTRL | K::Key_H)}},
        {Shortcut::hand, "hand", QT_TR_NOOP("批注操作"), QT_TR_NOOP("抓手"), {}},
        {Shortcut::pen, "pen", QT_TR_NOOP("批注操作"), QT_TR_NOOP("笔"), {}},
        {Shortcut::markerPen, "markerPen", QT_TR_NOOP("批注操作"), QT_TR_NOOP("马克笔"), {}},
        {Shortcut::shape, "shape", QT_TR_NOOP("批注操作"), QT_TR_NOOP("形状"), {}},
        {Shortcut::textBox, "textBox", QT_TR_NOOP("批注操作"), QT_TR_NOOP("文本框"), {}},
        {Shortcut::eraser, "eraser", QT_TR_NOOP("批注操作"), QT_TR_NOOP("橡皮擦"), {}},
        {Shortcut::lasso, "lasso", QT_TR_NOOP("批注操作"), QT_TR_NOOP("套索"), {}},
        {Shortcut::undo, "undo", QT_TR_NOOP("批注操作"), QT_TR_NOOP("撤销"), {keys(Qt::CTRL | K::Key_Z)}},
        {Shortcut::redo, "redo", QT_TR_NOOP("批注操作"), QT_TR_NOOP("重做"), {keys(Qt::CTRL | K::Key_Y), keys(Qt::CTRL | Qt::SHIFT | K::Key_Z)}},
    };
    return actions;
}

const ShortcutInfo& Shortcuts::info(Shortcut action) { return all()[static_cast<int>(action)]; }

// Gives nullopt for an id that no row has, such as one from outside the table.
std::optional<Shortcut> Shortcuts::byId(const QString& id) {
    for (const ShortcutInfo& each : all())
        if (id == QLatin1String(each.id)) return each.action;
    return std::nullopt;
}

// Translated at each call rather than stored, so the text follows the interface language.
QString Shortcuts::labelOf(Shortcut action) { return tr(info(action).label); }
QString Shortcuts::categoryOf(Shortcut action) { return tr(info(action).category); }

// Passes on only changes to the shortcuts, so that other settings do not make every binding
// rebuild.
Shortcuts::Shortcuts() {
    connect(&AppSettings::instance(), &AppSettings::changed, this, [this](AppSettings::Setting setting) {
        if (setting == AppSettings::Setting::shortcuts) emit changed();
    });
}

Shortcuts& Shortcuts::instance() {
    static Shortcuts* shortcuts = new Shortcuts();  // lives for the whole run
    return *shortcuts;
}

// Three cases: no stored choice gives the defaults, a stored empty text means the user wants no
// key, and any other text gives one sequence. A choice replaces all the defaults: redo has Ctrl+Y
// and Ctrl+Shift+Z, but only the chosen sequence once one is stored.
QList<QKeySequence> Shortcuts::keysOf(Shortcut action) const {
    const std::optional<QString> chosen = AppSettings::instance().shortcut(QLatin1String(info(action).id));
    if (!chosen) return info(action).defaults;
    const QKeySequence sequence = QKeySequence::fromString(*chosen, QKeySequence::PortableText);
    if (sequence.isEmpty()) return {};
    return {sequence};
}

// An action without keys leaves the text bare, with no empty brackets.
QString Shortcuts::withKeys(const QString& text, Shortcut action) {
    const QList<QKeySequence> keys = instance().keysOf(action);
    if (keys.isEmpty()) return text;
    return QStringLiteral("%1 (%2)").arg(text, keys.first().toString(QKeySequence::NativeText));
}

// Compares with the keys now in force, so a default that the user has moved away from is free for
// another action. Only an exact match counts, not a sequence that merely begins the same way.
std::optional<Shortcut> Shortcuts::userOf(const QKeySequence& sequence, Shortcut self) const {
    // No keys is not a conflict: any number of actions may be without them.
    if (sequence.isEmpty()) return std::nullopt;
    for (const ShortcutInfo& each : all()) {
        if (each.action == self) continue;
        for (const QKeySequence& taken : keysOf(each.action))
            if (taken.matches(sequence) == QKeySequence::ExactMatch) return each.action;
    }
    return std::nullopt;
}

// Returns nullopt on success and the action holding the keys on refusal. The conflict check comes
// before anything is changed.
std::optional<Shortcut> Shortcuts::assign(Shortcut action, const QKeySequence& sequence) {
    if (const auto other = userOf(sequence, action)) return other;
    QList<std::pair<QString, QString>> chosen = AppSettings::instance().shortcuts();
    const QString id = QLatin1String(info(action).id);
    // The old entry goes first, so an action has at most one. Giving findNext F3 again then stores
    // nothing, as that is its whole default list. Giving redo Ctrl+Y alone is stored, as its
    // defaults hold two sequences. An empty sequence is stored as empty text, which keysOf tells
    // apart from no entry.
    chosen.removeIf([&id](const auto& entry) { return entry.first == id; });
    // The defaults again are kept as no choice at all, so that later defaults reach this action.
    if (info(action).defaults != QList<QKeySequence>{sequence} || sequence.isEmpty())
        chosen.append({id, sequence.toString(QKeySequence::PortableText)});
    AppSettings::instance().setShortcuts(chosen);
    return std::nullopt;
}

void Shortcuts::bind(Shortcut action, QWidget* parent, std::function<void()> run, Qt::ShortcutContext context) {
    // One QShortcut per key sequence, made again whenever the keys change.
    auto made = std::make_shared<QList<QPointer<QShortcut>>>();
    // The shared list outlives this call inside the connected copy of the lambda, so each run can
    // find the shortcuts made by the last one.
    const auto rebuild = [action, parent, run, context, made] {
        // The old ones must go before new ones are made: two enabled shortcuts with the same keys
        // and overlapping contexts are ambiguous to Qt, which then does not emit activated. The
        // QPointer is null for one already deleted, and deleting null does nothing.
        for (const QPointer<QShortcut>& shortcut : std::as_const(*made)) delete shortcut.data();
        made->clear();
        for (const QKeySequence& sequence : instance().keysOf(action)) {
            // The parent owns the shortcut, so it goes with the parent even if the keys never
            // change.
            auto* shortcut = new QShortcut(sequence, parent);
            shortcut->setContext(context);
            QObject::connect(shortcut, &QShortcut::activated, parent, run);
            made->append(shortcut);
        }
    };
    rebuild();
    // With the parent as context, the connection ends when the parent is destroyed, so rebuild
    // never runs with a dangling pointer.
    QObject::connect(&instance(), &Shortcuts::changed, parent, rebuild);
}

}  // namespace pagora

#include "moc_shortcuts.cpp"
