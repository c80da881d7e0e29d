#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QSpinBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace pagora {

class Preferences;
class SecretStore;

// Where the chat and translation services are and how to sign in to them: addresses, keys,
// proxy, enabled services and languages, automatic copying. Secrets are masked here and kept by
// the secret store; everything else goes to the preferences.
class ServiceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    enum Tab { chatTab = 0, translationTab = 1 };

    ServiceSettingsDialog(Preferences& preferences, SecretStore& secrets, Tab tab, QWidget* parent = nullptr);

    // Opens the dialog over `parent` once the settings are read; `saved` runs after a save.
    static void openFor(QWidget* parent, std::function<void()> saved, Tab tab = translationTab);

    // The field of a preference key (tests).
    QLineEdit* field(const QString& key) const { return _fields.value(key); }
    QCheckBox* serviceBox(const QString& id) const { return _services.value(id); }
    QLabel* errorLabel() const { return _error; }

    // Checks and writes everything; false (with the reason shown) when something is not valid.
    QCoro::Task<bool> save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `label`: the field's name, untranslated (marked with QT_TR_NOOP).
    QLineEdit* addField(QFormLayout* form, const char* label, const QString& key, bool secret,
                        const QString& placeholder = {});

    Preferences& _preferences;
    SecretStore& _secrets;
    QTabWidget* _tabs;
    QHash<QString, QLineEdit*> _fields;
    QList<std::pair<QLabel*, const char*>> _fieldLabels;
    QHash<QString, QCheckBox*> _services;
    QHash<QString, QCheckBox*> _languages;
    QStringList _languageOrder;
    QStringList _serviceOrder;
    QCheckBox* _useProxy;
    QCheckBox* _embeddings;
    QSpinBox* _contextTokens = nullptr;
    QCheckBox* _autoCopy;
    QComboBox* _autoCopyService;
    QPlainTextEdit* _endpoints;
    QLabel* _error;
    std::function<QString()> _problem;  // why the last save was refused, in the current language
};

}  // namespace pagora
