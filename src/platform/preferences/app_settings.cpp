/*
 * Keeps the choices of the settings screen in memory and mirrors them to a `Preferences` store
 * under fixed keys. Values come in through `attach`: `read` builds a fresh object from defaults
 * and stored values, and `adopt` copies over what differs. Changes go out through the setters,
 * which hand a value in its allowed form to `assign`, and that updates the member, calls `write`
 * and emits `changed`. A store should be ready before it is attached, because one still loading
 * holds no values.
 */
#include "platform/preferences/app_settings.h"

#include "platform/preferences/preferences.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pagora {

namespace {

// Stored keys. "restoreOpenTabs" predates "startupBehavior" and is kept in step with it.
const QString languageKey = QStringLiteral("language");
const QString themeKey = QStringLiteral("theme");
const QString pageColorKey = QStringLiteral("pageColor");
const QString startupKey = QStringLiteral("startupBehavior");
const QString restoreTabsKey = QStringLiteral("restoreOpenTabs");
const QString updatesKey = QStringLiteral("autoCheckUpdates");
const QString feedKey = QStringLiteral("updateFeedUrl");
const QString readingModeKey = QStringLiteral("readingMode");
const QString zoomKey = QStringLiteral("defaultZoom");
const QString fitWidthValue = QStringLiteral("fitWidth");
const QString transitionKey = QStringLiteral("pageTransition");
const QString annotationColorKey = QStringLiteral("annotationColor");
const QString preloadKey = QStringLiteral("preloadPages");
const QString shortcutsKey = QStringLiteral("shortcuts");
const QString shelfSortKey = QStringLiteral("shelfSort");
const QString shelfSortOrderKey = QStringLiteral("shelfSortOrder");
const QString descendingValue = QStringLiteral("descending");

// Each enum's stored names, in the enum's order.
template <typename E, size_t N>
struct Names {
    // Indexed by the enum's numeric value, so a new enumerator needs its name at the same
    // position: `PageColor::sepia` is 2 and gives "sepia".
    std::array<const char*, N> names;
    QString of(E value) const { return QString::fromLatin1(names[static_cast<size_t>(value)]); }
    std::optional<E> parse(const std::optional<QString>& text) const {
        if (!text) return std::nullopt;
        for (size_t i = 0; i < N; ++i)
            if (*text == QLatin1String(names[i])) return static_cast<E>(i);
        return std::nullopt;
    }
};

constexpr Names<InterfaceLanguage, 2> languageNames{{"zh", "en"}};
constexpr Names<ThemeChoice, 3> themeNames{{"light", "dark", "system"}};
constexpr Names<PageColor, 3> pageColorNames{{"normal", "night", "sepia"}};
constexpr Names<StartupBehavior, 3> startupNames{{"home", "lastDocuments", "openDialog"}};
constexpr Names<ReadingMode, 3> readingModeNames{{"single", "double", "continuous"}};
constexpr Names<PageTransition, 3> transitionNames{{"slide", "fade", "none"}};

bool isColour(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return pattern.match(text).hasMatch();
}

// Maps any count to 1, 3 or 5: 0 gives 1, 2 gives 3, 4 and 400 give 5. It takes 64 bits so that a
// huge stored number is not cut to an int first.
int nearestPreload(qint64 pages) {
    if (pages <= 1) return 1;
    return pages <= 3 ? 3 : 5;
}

}  // namespace

AppSettings& AppSettings::instance() {
    static AppSettings* settings = new AppSettings();  // lives for the whole run
    return *settings;
}

// An equal value stops here, so a listener that sets the same value again causes neither a write
// nor another signal. The member changes before the signal, so listeners that call the getter see
// the new value.
template <typename T>
void AppSettings::assign(T& member, T value, Setting setting) {
    if (member == value) return;
    member = std::move(value);
    write(setting);
    emit changed(setting);
}

// The store is not owned. It is set before reading, so a listener that calls a setter during
// `read` already writes to the new store. A null store brings back the defaults.
void AppSettings::attach(Preferences* store) {
    _store = store;
    read();
}

void AppSettings::read() {
    // Starts at the defaults, not at the current values, so a key missing in the store resets its
    // setting instead of keeping what an earlier store gave.
    AppSettings fresh;
    if (const Preferences* store = _store) {
        fresh._language = languageNames.parse(store->getString(languageKey)).value_or(fresh._language);
        fresh._theme = themeNames.parse(store->getString(themeKey)).value_or(fresh._theme);
        fresh._pageColor = pageColorNames.parse(store->getString(pageColorKey)).value_or(fresh._pageColor);
        // `startupBehavior` wins when it holds a known name. Otherwise only a stored false for
        // `restoreOpenTabs` changes anything, to `openHome`; true or absent keeps the default of
        // restoring the last documents.
        if (const auto startup = startupNames.parse(store->getString(startupKey))) fresh._startup = *startup;
        else if (store->getBool(restoreTabsKey) == false) fresh._startup = StartupBehavior::openHome;
        fresh._autoCheckUpdates = store->getBool(updatesKey).value_or(true);
        fresh._updateFeedUrl = store->getString(feedKey).value_or(QString()).trimmed();
        fresh._readingMode = readingModeNames.parse(store->getString(readingModeKey)).value_or(fresh._readingMode);
        // Fit width is stored as text, for which `getInt` gives nothing, so the zoom stays empty.
        // A number is clamped while still 64 bits wide and then narrowed: 500 becomes 200, 10
        // becomes 50.
        if (const auto zoom = store->getInt(zoomKey))
            fresh._defaultZoom = static_cast<int>(std::clamp<qint64>(*zoom, minZoomPercent, maxZoomPercent));
        fresh._transition = transitionNames.parse(store->getString(transitionKey)).value_or(fresh._transition);
        const QString colour = store->getString(annotationColorKey).value_or(QString());
        if (isColour(colour)) fresh._annotationColor = colour.toUpper();
        if (const auto pages = store->getInt(preloadKey)) fresh._preloadPages = nearestPreload(*pages);
        fresh._shortcuts = store->getStringMap(shortcutsKey).value_or(QList<std::pair<QString, QString>>());
        // Only the exact text "descending" reverses the order; a missing key or any other text
        // means ascending.
        fresh._shelfSort = {store->getString(shelfSortKey).value_or(QString()),
                            store->getString(shelfSortOrderKey) == descendingValue};
    }
    adopt(fresh);
}

// Each signal goes out before the next member is copied, so a listener to `language` can still see
// the old theme. `_store` is not copied, so a temporary object's null store does not detach this
// one.
void AppSettings::adopt(const AppSettings& values) {
    // Listeners hear of each value that differs from the one they saw.
    const auto take = [this](auto& member, const auto& value, Setting setting) {
        if (member == value) return;
        member = value;
        emit changed(setting);
    };
    take(_language, values._language, Setting::language);
    take(_theme, values._theme, Setting::theme);
    take(_pageColor, values._pageColor, Setting::pageColor);
    take(_startup, values._startup, Setting::startupBehavior);
    take(_autoCheckUpdates, values._autoCheckUpdates, Setting::autoCheckUpdates);
    take(_updateFeedUrl, values._updateFeedUrl, Setting::updateFeedUrl);
    take(_readingMode, values._readingMode, Setting::readingMode);
    take(_defaultZoom, values._defaultZoom, Setting::defaultZoom);
    take(_transition, values._transition, Setting::pageTransition);
    take(_annotationColor, values._annotationColor, Setting::annotationColor);
    take(_preloadPages, values._preloadPages, Setting::preloadPages);
    take(_shortcuts, values._shortcuts, Setting::shortcuts);
    take(_shelfSort, values._shelfSort, Setting::shelfSort);
}

void AppSettings::write(Setting setting) {
    Preferences* store = _store;
    if (!store) return;
    // The store changes its values at once; the file follows on its writer.
    switch (setting) {
    case Setting::language: store->setString(languageKey, languageNames.of(_language)); break;
    case Setting::theme: store->setString(themeKey, themeNames.of(_theme)); break;
    case Setting::pageColor: store->setString(pageColorKey, pageColorNames.of(_pageColor)); break;
    case Setting::startupBehavior:
        // The older key has room for two states only: `showOpenDialog` writes "openDialog" and
        // false. `read` looks at the newer key first, so the third choice survives.
        store->setString(startupKey, startupNames.of(_startup));
        store->setBool(restoreTabsKey, _startup == StartupBehavior::restoreLastDocuments);
        break;
    case Setting::autoCheckUpdates: store->setBool(updatesKey, _autoCheckUpdates); break;
    case Setting::updateFeedUrl: store->setString(feedKey, _updateFeedUrl); break;
    case Setting::readingMode: store->setString(readingModeKey, readingModeNames.of(_readingMode)); break;
    case Setting::defaultZoom:
        if (_defaultZoom) store->setInt(zoomKey, *_defaultZoom);
        else store->setString(zoomKey, fitWidthValue);
        break;
    case Setting::pageTransition: store->setString(transitionKey, transitionNames.of(_transition)); break;
    case Setting::annotationColor:
        if (_annotationColor.isEmpty()) store->remove(annotationColorKey);
        else store->setString(annotationColorKey, _annotationColor);
        break;
    case Setting::preloadPages: store->setInt(preloadKey, _preloadPages); break;
    case Setting::shortcuts: store->setStringMap(shortcutsKey, _shortcuts); break;
    case Setting::shelfSort:
        store->setString(shelfSortKey, _shelfSort.first);
        store->setString(shelfSortOrderKey, _shelfSort.second ? descendingValue : QStringLiteral("ascending"));
        break;
    }
}

void AppSettings::setLanguage(InterfaceLanguage value) { assign(_language, value, Setting::language); }
void AppSettings::setTheme(ThemeChoice value) { assign(_theme, value, Setting::theme); }
void AppSettings::setPageColor(PageColor value) { assign(_pageColor, value, Setting::pageColor); }
void AppSettings::setStartupBehavior(StartupBehavior value) { assign(_startup, value, Setting::startupBehavior); }
void AppSettings::setAutoCheckUpdates(bool on) { assign(_autoCheckUpdates, on, Setting::autoCheckUpdates); }
void AppSettings::setUpdateFeedUrl(const QString& url) { assign(_updateFeedUrl, url.trimmed(), Setting::updateFeedUrl); }
void AppSettings::setReadingMode(ReadingMode value) { assign(_readingMode, value, Setting::readingMode); }

// Clamped before the comparison in `assign`: with 200 set, asking for 300 changes nothing and
// emits nothing. An empty value passes through and selects fit width.
void AppSettings::setDefaultZoomPercent(std::optional<int> percent) {
    if (percent) percent = std::clamp(*percent, minZoomPercent, maxZoomPercent);
    assign(_defaultZoom, percent, Setting::defaultZoom);
}

void AppSettings::setPageTransition(PageTransition value) { assign(_transition, value, Setting::pageTransition); }

// Text that is no colour clears the setting rather than leaving the old one. Upper case makes
// "#ff0000" equal to "#FF0000", so a change of case alone emits nothing.
void AppSettings::setAnnotationColor(const QString& colour) {
    assign(_annotationColor, isColour(colour) ? colour.toUpper() : QString(), Setting::annotationColor);
}

void AppSettings::setPreloadPages(int pages) { assign(_preloadPages, nearestPreload(pages), Setting::preloadPages); }

std::optional<QString> AppSettings::shortcut(const QString& action) const {
    for (const auto& [name, keys] : _shortcuts)
        if (name == action) return keys;
    return std::nullopt;
}

void AppSettings::setShortcuts(const QList<std::pair<QString, QString>>& shortcuts) {
    assign(_shortcuts, shortcuts, Setting::shortcuts);
}

// Name and direction form one pair, so changing both emits `changed` once, though `write` stores
// them under two keys.
void AppSettings::setShelfSort(const QString& order, bool descending) {
    assign(_shelfSort, std::pair(order, descending), Setting::shelfSort);
}

void AppSettings::restoreDefaults() {
    if (Preferences* store = _store) {
        // Each key used by `write` has to be in this list: one left out would come back with the
        // next `attach`. Both startup keys go, since a false left in `restoreOpenTabs` would
        // choose `openHome`.
        for (const QString& key : {languageKey, themeKey, pageColorKey, startupKey, restoreTabsKey, updatesKey, feedKey,
                                   readingModeKey, zoomKey, transitionKey, annotationColorKey, preloadKey, shortcutsKey,
                                   shelfSortKey, shelfSortOrderKey})
            store->remove(key);
    }
    // `adopt` emits but does not write, so the removed keys are not put back with default values.
    adopt(AppSettings());
}

}  // namespace pagora

#include "moc_app_settings.cpp"
