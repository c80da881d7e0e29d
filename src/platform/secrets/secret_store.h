#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pagora {

class Preferences;

// The user's service credentials. They live in the desktop keychain when one answers, otherwise
// in the owner-only preferences file; either way they are held in memory once loaded, so that
// readers need not wait. Values are never logged and never part of an error text.
class SecretStore : public QObject {
    Q_OBJECT
public:
    // The preference keys whose values are secrets.
    static const QStringList& secretKeys();
    static bool isSecret(const QString& key) { return secretKeys().contains(key); }

    // What a keychain can do: read (nothing when the entry is absent), write, remove. Each
    // completes with false when the keychain did not answer.
    struct Keychain {
        std::function<QCoro::Task<std::pair<bool, std::optional<QString>>>(QString key)> read;
        std::function<QCoro::Task<bool>(QString key, QString value)> write;
        std::function<QCoro::Task<bool>(QString key)> remove;
    };
    // The system keychain through QtKeychain; none without a session bus, where no keychain
    // service can be reached.
    static std::optional<Keychain> systemKeychain();

    // The process-wide store, on the user's preferences and the system keychain.
    static SecretStore& instance();

    SecretStore(std::optional<Keychain> keychain, QObject* parent = nullptr);

    // Reads every secret once (the keychain first, the preferences file when the keychain has no
    // entry or does not answer). Later calls return at once.
    QCoro::Task<> load(Preferences& preferences);
    bool isLoaded() const { return _loaded; }
    // True when the last keychain operation was answered.
    bool usesKeychain() const { return _keychainAnswers; }

    // The value of a secret key as loaded or last stored ("" when none).
    QString value(const QString& key) const { return _values.value(key); }

    // Stores a secret: in the keychain (then removed from the preferences file) or, when the
    // keychain does not answer, in the preferences file. An empty value removes it from both.
    // Completes with whether it was kept somewhere.
    QCoro::Task<bool> store(Preferences& preferences, QString key, QString value);

signals:
    void changed();
    void loaded();

private:
    std::optional<Keychain> _keychain;
    QHash<QString, QString> _values;
    bool _loaded = false;
    bool _loading = false;
    bool _keychainAnswers = false;
};

}  // namespace pagora
