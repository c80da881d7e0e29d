/*
 * Holds the light and the dark colour scheme as lists of role names with colours, and turns either
 * into a Qt palette. Both schemes are built on first use and then stay at one address for the
 * whole run; the current theme is just a pointer to one of them. color() looks a role up by name,
 * and palette() goes through it for every Qt role it fills. Changing the current theme sends no
 * signal here, so a palette built earlier keeps its old colours until the caller builds and
 * applies a new one.
 */
#include "theme/app_theme.h"

namespace pagora {

namespace {

// The value reads as alpha, red, green, blue: 0xFF6750A4 is opaque with red 103, green 80 and blue
// 164. The leading FF matters, because fromRgba() keeps the alpha; a value written without it
// would be fully transparent.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

constexpr quint32 white = 0xFFFFFFFF;
constexpr quint32 black = 0xFF000000;

}  // namespace

// Nothing changes the list after this. Should a role be listed twice, color() returns the earlier
// entry.
AppTheme::AppTheme(QList<std::pair<QString, QColor>> roles) : _roles(std::move(roles)) {}

// The static is built once, on the first call, and every caller gets the same object. setCurrent()
// and isDark() work with addresses, so they depend on this.
const AppTheme& AppTheme::lightTheme() {
    // Both themes list the same role names. A role added to one only would come out as an invalid
    // colour in the other, with nothing to report it at compile time. The surfaceContainer roles
    // darken step by step here, from white for Lowest to 0xFFE7E7E7 for Highest, while in the dark
    // theme they lighten, from 0xFF0F0F10 to 0xFF363638.
    static const AppTheme theme({
        {QStringLiteral("primary"), argb(0xFF6750A4)},
        {QStringLiteral("onPrimary"), argb(white)},
        {QStringLiteral("primaryContainer"), argb(0xFFEADDFF)},
        {QStringLiteral("onPrimaryContainer"), argb(black)},
        {QStringLiteral("primaryFixed"), argb(0xFFDDD8EC)},
        {QStringLiteral("primaryFixedDim"), argb(0xFFBCB2D9)},
        {QStringLiteral("onPrimaryFixed"), argb(0xFF2B2245)},
        {QStringLiteral("onPrimaryFixedVariant"), argb(0xFF332851)},
        {QStringLiteral("secondary"), argb(0xFF625B71)},
        {QStringLiteral("onSecondary"), argb(white)},
        {QStringLiteral("secondaryContainer"), argb(0xFFE8DEF8)},
        {QStringLiteral("onSecondaryContainer"), argb(black)},
        {QStringLiteral("secondaryFixed"), argb(0xFFDCDBE1)},
        {QStringLiteral("secondaryFixedDim"), argb(0xFFBDBAC4)},
        {QStringLiteral("onSecondaryFixed"), argb(0xFF242229)},
        {QStringLiteral("onSecondaryFixedVariant"), argb(0xFF2D2933)},
        {QStringLiteral("tertiary"), argb(0xFF7D5260)},
        {QStringLiteral("onTertiary"), argb(white)},
        {QStringLiteral("tertiaryContainer"), argb(0xFFFFD8E4)},
        {QStringLiteral("onTertiaryContainer"), argb(black)},
        {QStringLiteral("tertiaryFixed"), argb(0xFFE5D8DC)},
        {QStringLiteral("tertiaryFixedDim"), argb(0xFFC9B4BC)},
        {QStringLiteral("onTertiaryFixed"), argb(0xFF2E1F24)},
        {QStringLiteral("onTertiaryFixedVariant"), argb(0xFF39262C)},
        {QStringLiteral("error"), argb(0xFFBA1A1A)},
        {QStringLiteral("onError"), argb(white)},
        {QStringLiteral("errorContainer"), argb(0xFFFFDAD6)},
        {QStringLiteral("onErrorContainer"), argb(black)},
        {QStringLiteral("surface"), argb(0xFFFCFCFC)},
        {QStringLiteral("onSurface"), argb(0xFF111111)},
        {QStringLiteral("surfaceDim"), argb(0xFFE0E0E0)},
        {QStringLiteral("surfaceBright"), argb(0xFFFDFDFD)},
        {QStringLiteral("surfaceContainerLowest"), argb(white)},
        {QStringLiteral("surfaceContainerLow"), argb(0xFFF8F8F8)},
        {QStringLiteral("surfaceContainer"), argb(0xFFF3F3F3)},
        {QStringLiteral("surfaceContainerHigh"), argb(0xFFEDEDED)},
        {QStringLiteral("surfaceContainerHighest"), argb(0xFFE7E7E7)},
        {QStringLiteral("onSurfaceVariant"), argb(0xFF393939)},
        {QStringLiteral("outline"), argb(0xFF919191)},
        {QStringLiteral("outlineVariant"), argb(0xFFD1D1D1)},
        {QStringLiteral("shadow"), argb(black)},
        {QStringLiteral("scrim"), argb(black)},
        {QStringLiteral("inverseSurface"), argb(0xFF2A2A2A)},
        {QStringLiteral("onInverseSurface"), argb(0xFFF1F1F1)},
        {QStringLiteral("inversePrimary"), argb(0xFFF0E9FF)},
        {QStringLiteral("surfaceTint"), argb(0xFF6750A4)},
    });
    return theme;
}

// isDark() compares the address of a theme with the object returned here, not the colours. A copy
// of this theme would therefore count as light, and its palette() would pick the light theme's tip
// colours; pass themes on by reference.
const AppTheme& AppTheme::darkTheme() {
    // Neutral greys under light text; the accent colours lightened so that they read on them.
    // The fixed roles are the same in both themes.
    static const AppTheme theme({
        {QStringLiteral("primary"), argb(0xFFD0BCFF)},
        {QStringLiteral("onPrimary"), argb(0xFF381E72)},
        {QStringLiteral("primaryContainer"), argb(0xFF4F378B)},
        {QStringLiteral("onPrimaryContainer"), argb(0xFFEADDFF)},
        {QStringLiteral("primaryFixed"), argb(0xFFDDD8EC)},
        {QStringLiteral("primaryFixedDim"), argb(0xFFBCB2D9)},
        {QStringLiteral("onPrimaryFixed"), argb(0xFF2B2245)},
        {QStringLiteral("onPrimaryFixedVariant"), argb(0xFF332851)},
        {QStringLiteral("secondary"), argb(0xFFCCC2DC)},
        {QStringLiteral("onSecondary"), argb(0xFF332D41)},
        {QStringLiteral("secondaryContainer"), argb(0xFF4A4458)},
        {QStringLiteral("onSecondaryContainer"), argb(0xFFE8DEF8)},
        {QStringLiteral("secondaryFixed"), argb(0xFFDCDBE1)},
        {QStringLiteral("secondaryFixedDim"), argb(0xFFBDBAC4)},
        {QStringLiteral("onSecondaryFixed"), argb(0xFF242229)},
        {QStringLiteral("onSecondaryFixedVariant"), argb(0xFF2D2933)},
        {QStringLiteral("tertiary"), argb(0xFFEFB8C8)},
        {QStringLiteral("onTertiary"), argb(0xFF492532)},
        {QStringLiteral("tertiaryContainer"), argb(0xFF633B48)},
        {QStringLiteral("onTertiaryContainer"), argb(0xFFFFD8E4)},
        {QStringLiteral("tertiaryFixed"), argb(0xFFE5D8DC)},
        {QStringLiteral("tertiaryFixedDim"), argb(0xFFC9B4BC)},
        {QStringLiteral("onTertiaryFixed"), argb(0xFF2E1F24)},
        {QStringLiteral("onTertiaryFixedVariant"), argb(0xFF39262C)},
        {QStringLiteral("error"), argb(0xFFF2B8B5)},
        {QStringLiteral("onError"), argb(0xFF601410)},
        {QStringLiteral("errorContainer"), argb(0xFF8C1D18)},
        {QStringLiteral("onErrorContainer"), argb(0xFFF9DEDC)},
        {QStringLiteral("surface"), argb(0xFF1C1C1E)},
        {QStringLiteral("onSurface"), argb(0xFFE6E6E6)},
        {QStringLiteral("surfaceDim"), argb(0xFF141414)},
        {QStringLiteral("surfaceBright"), argb(0xFF3A3A3A)},
        {QStringLiteral("surfaceContainerLowest"), argb(0xFF0F0F10)},
        {QStringLiteral("surfaceContainerLow"), argb(0xFF19191B)},
        {QStringLiteral("surfaceContainer"), argb(0xFF212123)},
        {QStringLiteral("surfaceContainerHigh"), argb(0xFF2B2B2D)},
        {QStringLiteral("surfaceContainerHighest"), argb(0xFF363638)},
        {QStringLiteral("onSurfaceVariant"), argb(0xFFC8C8C8)},
        {QStringLiteral("outline"), argb(0xFF8E8E8E)},
        {QStringLiteral("outlineVariant"), argb(0xFF444446)},
        {QStringLiteral("shadow"), argb(black)},
        {QStringLiteral("scrim"), argb(black)},
        {QStringLiteral("inverseSurface"), argb(0xFFE6E6E6)},
        {QStringLiteral("onInverseSurface"), argb(0xFF2A2A2A)},
        {QStringLiteral("inversePrimary"), argb(0xFF6750A4)},
        {QStringLiteral("surfaceTint"), argb(0xFFD0BCFF)},
    });
    return theme;
}

namespace {
// Not owned. Null means that no theme has been chosen yet, and as a constant initial value it is
// in place before any code runs, so current() works even during static initialisation.
const AppTheme* currentTheme = nullptr;
}  // namespace

const AppTheme& AppTheme::current() { return currentTheme ? *currentTheme : lightTheme(); }

// Only the address is kept, so the theme must outlive its time as the current one. The two
// built-in themes do; a temporary would leave current() with a dangling reference.
void AppTheme::setCurrent(const AppTheme& theme) { currentTheme = &theme; }

// Searches the list from the front and compares exactly, case included: "Primary" does not find
// "primary".
QColor AppTheme::color(const QString& role) const {
    for (const auto& [name, colour] : _roles)
        if (name == role) return colour;
    return {};
}

QPalette AppTheme::palette() const {
    // Starts without colours of its own. Qt resolves the roles not set below when the palette is
    // applied to a widget.
    QPalette p;
    // Writes one theme colour into the active, inactive and disabled groups alike. The role names
    // are plain ASCII, so Latin-1 decoding gives them back unchanged.
    auto set = [&](QPalette::ColorRole paletteRole, const char* role) {
        p.setColor(QPalette::All, paletteRole, color(QString::fromLatin1(role)));
    };
    set(QPalette::Window, "surface");
    set(QPalette::WindowText, "onSurface");
    set(QPalette::Base, "surfaceContainerLowest");
    set(QPalette::AlternateBase, "surfaceContainerLow");
    set(QPalette::Text, "onSurface");
    // Lighter than any value typed, so that a hint is never taken for one.
    set(QPalette::PlaceholderText, "outline");
    set(QPalette::Button, "surfaceContainer");
    set(QPalette::ButtonText, "onSurface");
    set(QPalette::BrightText, "onError");
    set(QPalette::Highlight, "primary");
    set(QPalette::HighlightedText, "onPrimary");
    set(QPalette::Link, "primary");
    set(QPalette::LinkVisited, "tertiary");
    // Tips stand out from the screen: dark on the light theme; on the dark one a raised grey,
    // since the inverse (near white) glares there.
    set(QPalette::ToolTipBase, isDark() ? "surfaceContainerHighest" : "inverseSurface");
    set(QPalette::ToolTipText, isDark() ? "onSurface" : "onInverseSurface");
    set(QPalette::Light, "surfaceBright");
    set(QPalette::Midlight, "surfaceContainerHigh");
    set(QPalette::Mid, "outlineVariant");
    set(QPalette::Dark, "outline");
    set(QPalette::Shadow, "shadow");
    const QColor disabled = color(QStringLiteral("onSurface"));
    QColor faded = disabled;
    // At 38 percent opacity the text mixes with what lies behind it, so one rule serves both
    // themes. On the light surface the red channel becomes 0.38 * 17 + 0.62 * 252, about 163; on
    // the dark one 0.38 * 230 + 0.62 * 28, about 105. Both are greys between text and background.
    faded.setAlphaF(0.38f);
    // Has to come after the set() calls, which also write the disabled group and would undo the
    // fading. Only these three text roles are faded; the others, the placeholder included, look
    // the same when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faded);
    return p;
}

}  // namespace pagora
