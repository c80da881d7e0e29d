#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

#include <utility>

namespace pagora {

// The program's colour scheme. Screens ask for colours by role name ("outlineVariant").
class AppTheme {
public:
    static const AppTheme& lightTheme();
    static const AppTheme& darkTheme();
    // The theme the program is drawn in (light until another is made current).
    static const AppTheme& current();
    static void setCurrent(const AppTheme& theme);
    bool isDark() const { return this == &darkTheme(); }

    // The colour of a role; an unknown role is a programming error and gives an invalid colour.
    QColor color(const QString& role) const;
    const QList<std::pair<QString, QColor>>& roles() const { return _roles; }

    // The widget palette built from the roles.
    QPalette palette() const;

private:
    explicit AppTheme(QList<std::pair<QString, QColor>> roles);
    QList<std::pair<QString, QColor>> _roles;
};

// A colour of the program's theme by role name ("surfaceContainerLow").
inline QColor themeColor(const char* role) { return AppTheme::current().color(QLatin1String(role)); }

}  // namespace pagora
