#pragma once

#include <QWidget>

class QApplication;

namespace pagora {

class NewTabbedView;

// The application frame: theme and locales for the whole program, and the home screen,
// the document tab strip, filling the window.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);

    // Style, palette, fonts and locales; once, before the first widget is built.
    static void installFrame(QApplication& app);
    // The home screen as the tab strip's first tab (once; the frame does it when it is built).
    static void installHomeTab();

    NewTabbedView* home() const { return _home; }

private:
    NewTabbedView* _home;
};

}  // namespace pagora
