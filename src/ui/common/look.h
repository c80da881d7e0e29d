#pragma once

#include <functional>

class QWidget;

namespace pagora {

class AppTheme;
enum class InterfaceLanguage;

// Runs `apply` now, and again each time the interface language or the colour theme changes, for as
// long as `owner` lives. Texts (tr) and colours (themeColor, style sheets) set inside it follow both;
// `owner` is repainted after each run. Several calls for one owner run in the order they were made.
void followLook(QWidget* owner, std::function<void()> apply);

// Makes `theme` the program's colours: the palette of every widget, and every followLook.
void applyTheme(const AppTheme& theme);

// Whether the desktop asks for dark colours, as far as it says (the platform theme's own palette).
bool systemPrefersDark();

// Loads the interface texts of `language` (the program's own and Qt's dialogs) in place of the
// ones before, and retranslates every open screen before it returns.
void applyInterfaceLanguage(InterfaceLanguage language);
InterfaceLanguage interfaceLanguage();

}  // namespace pagora
