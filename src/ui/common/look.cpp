#include "ui/common/look.h"

#include "platform/preferences/app_settings.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>

namespace pagora {

namespace {

// Reruns its owner's look functions when the language or the theme of the program changes.
class LookFollower : public QObject {
public:
    explicit LookFollower(QWidget* owner) : QObject(owner), _owner(owner) {
        setObjectName(QStringLiteral("lookFollower"));
        owner->installEventFilter(this);
        all().push_back(this);
    }
    ~LookFollower() override { std::erase(all(), this); }
    void add(std::function<void()> apply) {
        apply();
        _applies.push_back(std::move(apply));
    }
    void rerun() {
        for (const auto& apply : _applies) apply();
        _owner->update();
    }
    // Every follower alive. A new application palette reaches only top-level windows (and later,
    // queued), so a change of theme reruns them all from here.
    static std::vector<LookFollower*>& all() {
        static std::vector<LookFollower*> followers;
        return followers;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _owner && event->type() == QEvent::LanguageChange) rerun();
        return false;
    }

private:
    QWidget* _owner;
    std::vector<std::function<void()>> _applies;
};

InterfaceLanguage currentLanguage = InterfaceLanguage::chinese;

// The palette the platform gave before the program set its own.
const QPalette& systemPalette() {
    static const QPalette palette = QGuiApplication::palette();
    return palette;
}
QList<QPointer<QTranslator>> installed;

}  // namespace

void followLook(QWidget* owner, std::function<void()> apply) {
    auto* follower = owner->findChild<LookFollower*>(QStringLiteral("lookFollower"), Qt::FindDirectChildrenOnly);
    if (!follower) follower = new LookFollower(owner);
    follower->add(std::move(apply));
}

void applyTheme(const AppTheme& theme) {
    systemPalette();  // kept before it is replaced
    AppTheme::setCurrent(theme);
    QApplication::setPalette(theme.palette());
    // Tips keep a palette of their own, taken from the desktop at start, not the application's.
    QToolTip::setPalette(theme.palette());
    QList<QPointer<LookFollower>> followers;
    for (LookFollower* follower : LookFollower::all()) followers << follower;
    for (const QPointer<LookFollower>& follower : std::as_const(followers))
        if (follower) follower->rerun();
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

bool systemPrefersDark() {
    const QPalette& palette = systemPalette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void applyInterfaceLanguage(InterfaceLanguage language) {
    for (const QPointer<QTranslator>& translator : std::as_const(installed)) {
        if (!translator) continue;
        QCoreApplication::removeTranslator(translator);
        delete translator.data();
    }
    installed.clear();
    currentLanguage = language;
    const QLocale locale = language == InterfaceLanguage::english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                   : QLocale(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(locale);
    const auto install = [](const QString& name, const QString& directory) {
        // Owned by the application, so that the last ones go with it.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, directory)) {
            QCoreApplication::installTranslator(translator);
            installed << translator;
        } else {
            delete translator;
        }
    };
    if (language == InterfaceLanguage::english) {
        // The program's texts are written in Chinese; English comes from its catalogues.
        for (const QString& catalogue : {QStringLiteral("shell"), QStringLiteral("settings"), QStringLiteral("viewer"),
                                         QStringLiteral("pageview"), QStringLiteral("annotate"), QStringLiteral("services")})
            install(catalogue + QStringLiteral("_en"), QStringLiteral(":/i18n"));
    } else {
        const QString qtDirectory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const QString& catalogue : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")}) install(catalogue, qtDirectory);
    }
    // Installing posts the change to every window; deliver it now, so that callers (and the
    // screens they show next) see the new texts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

InterfaceLanguage interfaceLanguage() { return currentLanguage; }

}  // namespace pagora
