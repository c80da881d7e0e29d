#pragma once

// What a user reads on a screen, gathered to check the interface language, and a guard that puts
// the language and the theme back after a case that changed them.

#include "platform/preferences/app_settings.h"
#include "theme/app_theme.h"
#include "ui/common/look.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace pagora::test {

inline bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF);
    });
}

// Every text `root` and the widgets in it show or report, hidden ones too: label and button
// texts, tooltips, placeholders, accessible names and descriptions, actions and menu entries, tabs.
inline QStringList shownTexts(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    QStringList texts;
    for (QWidget* widget : std::as_const(widgets)) {
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) texts << edit->placeholderText();
        if (auto* bar = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < bar->count(); ++i) texts << bar->tabText(i) << bar->tabToolTip(i);
        for (QAction* action : widget->actions()) texts << action->text() << action->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

inline QStringList chineseTexts(QWidget* root) {
    QStringList found = shownTexts(root);
    found.removeIf([](const QString& text) { return !hasChinese(text); });
    return found;
}

// Chinese and the light theme again when the case ends, however it ends.
struct RestoreLook {
    ~RestoreLook() {
        applyInterfaceLanguage(InterfaceLanguage::chinese);
        applyTheme(AppTheme::lightTheme());
    }
};

}  // namespace pagora::test
