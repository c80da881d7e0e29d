#pragma once

#include <QList>
#include <QObject>
#include "platform/preferences/preferences.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

namespace pagora {

enum class InterfaceLanguage { chinese, english };
enum class ThemeChoice { light, dark, followSystem };
// How pages are coloured on screen; the files themselves never change.
enum class PageColor { normal, night, sepia };
enum class StartupBehavior { openHome, restoreLastDocuments, showOpenDialog };
enum class ReadingMode { singlePage, doublePage, continuous };
enum class PageTransition { slide, fade, none };

// The choices of the settings screen, kept in the user's preferences under readable keys
// (listed in the README). Getters answer at once (the defaults until a store is attached);
// a setter takes effect at once, tells its listeners through `changed`, and writes the store.
// UI thread only.
class AppSettings : public QObject {
    Q_OBJECT
public:
    enum class Setting {
        language,
        theme,
        pageColor,
        startupBehavior,
        autoCheckUpdates,
        updateFeedUrl,
        readingMode,
        defaultZoom,
        pageTransition,
        annotationColor,
        preloadPages,
        shortcuts,
        shelfSort,
    };
    Q_ENUM(Setting)

    // The whole run's settings.
    static AppSettings& instance();

    // Reads every value from `store` (values it does not hold keep their defaults) and writes
    // later changes there. Emits `changed` for each value that differs from before.
    void attach(Preferences* store);
    Preferences* store() const { return _store; }

    InterfaceLanguage language() const { return _language; }
    void setLanguage(InterfaceLanguage value);
    ThemeChoice theme() const { return _theme; }
    void setTheme(ThemeChoice value);
    PageColor pageColor() const { return _pageColor; }
    void setPageColor(PageColor value);
    StartupBehavior startupBehavior() const { return _startup; }
    void setStartupBehavior(StartupBehavior value);
    bool autoCheckUpdates() const { return _autoCheckUpdates; }
    void setAutoCheckUpdates(bool on);
    // Empty: no feed is set and nothing is checked.
    QString updateFeedUrl() const { return _updateFeedUrl; }
    void setUpdateFeedUrl(const QString& url);
    ReadingMode readingMode() const { return _readingMode; }
    void setReadingMode(ReadingMode value);
    // The zoom a book without one of its own opens at, in per cent (50-200); nothing: fit the width.
    std::optional<int> defaultZoomPercent() const { return _defaultZoom; }
    void setDefaultZoomPercent(std::optional<int> percent);
    PageTransition pageTransition() const { return _transition; }
    void setPageTransition(PageTransition value);
    // "#RRGGBB": the start colour of the pen, the shapes and the markups in a new tab; empty:
    // each tool starts with its own colour.
    QString annotationColor() const { return _annotationColor; }
    void setAnnotationColor(const QString& colour);
    // Pages rendered ahead before and after the visible ones: 1, 3 or 5.
    int preloadPages() const { return _preloadPages; }
    void setPreloadPages(int pages);
    // The key sequences the user chose, by action name, in portable text ("Ctrl+Shift+S"); an
    // action not listed keeps its default, an empty sequence means none.
    const QList<std::pair<QString, QString>>& shortcuts() const { return _shortcuts; }
    std::optional<QString> shortcut(const QString& action) const;
    void setShortcuts(const QList<std::pair<QString, QString>>& shortcuts);
    // The bookshelf's order: its name as the shelf writes it (empty: the shelf's own default) and
    // whether it runs backwards.
    QString shelfSort() const { return _shelfSort.first; }
    bool shelfSortDescending() const { return _shelfSort.second; }
    void setShelfSort(const QString& order, bool descending);

    // Every value back to its default, the stored keys removed.
    void restoreDefaults();

    static constexpr int minZoomPercent = 50;
    static constexpr int maxZoomPercent = 200;

signals:
    void changed(pagora::AppSettings::Setting setting);

private:
    AppSettings() = default;
    void read();
    void adopt(const AppSettings& values);
    void write(Setting setting);
    template <typename T>
    void assign(T& member, T value, Setting setting);

    QPointer<Preferences> _store;
    InterfaceLanguage _language = InterfaceLanguage::chinese;
    ThemeChoice _theme = ThemeChoice::light;
    PageColor _pageColor = PageColor::normal;
    StartupBehavior _startup = StartupBehavior::restoreLastDocuments;
    bool _autoCheckUpdates = true;
    QString _updateFeedUrl;
    ReadingMode _readingMode = ReadingMode::continuous;
    std::optional<int> _defaultZoom;
    PageTransition _transition = PageTransition::slide;
    QString _annotationColor;
    int _preloadPages = 3;
    QList<std::pair<QString, QString>> _shortcuts;
    std::pair<QString, bool> _shelfSort{QString(), false};
};

}  // namespace pagora
