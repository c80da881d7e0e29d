#pragma once

#include <QUrl>
#include <QWidget>

class QApplication;

namespace pagora {

class AppTheme;
enum class ThemeChoice;

class NewTabbedView;

// The application frame: theme and locales for the whole program, and the home screen,
// the document tab strip, filling the window.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);

    // Style, palette, fonts and interface language from the settings; once, before the first
    // widget is built. Later changes of the theme or the language apply at once.
    static void installFrame(QApplication& app);
    static const AppTheme& themeOf(ThemeChoice choice);
    // A quiet notice on the home screen: a newer release is out.
    void showRelease(const QString& version, const QUrl& page, const QString& notes);
    // The home screen as the tab strip's first tab (once; the frame does it when it is built).
    static void installHomeTab();

    NewTabbedView* home() const { return _home; }

private:
    NewTabbedView* _home;
};

}  // namespace pagora
