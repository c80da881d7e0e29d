/*
 * Keeps a fixed set of credentials in memory and mirrors them to the system keychain, with the
 * preferences as the fallback. The three keychain functions each build one QtKeychain job, pass it
 * through run() and turn its error into a plain answer; SecretStore reaches them only through the
 * Keychain struct, so other functions can take their place. load() fills the memory once, and
 * store() changes memory first, then the keychain, then the preferences.
 */
#include "platform/secrets/secret_store.h"

#include "platform/preferences/preferences.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace pagora {

namespace {

const QString keychainService = QStringLiteral("Pagora");

// A keychain that asks the user to unlock it may take a while; one that hangs must not hold the
// panels up for ever.
constexpr std::chrono::milliseconds keychainPatience(20000);

// Runs a QtKeychain job; nothing when it did not finish in time.
template <typename Job>
QCoro::Task<std::optional<QKeychain::Error>> run(Job* job) {
    QPointer<Job> guard(job);
    // A QtKeychain job deletes itself after finishing by default. The error and the text are read
    // after that point, so the job has to stay, and each caller ends it with deleteLater().
    job->setAutoDelete(false);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, keychainPatience);
    if (!finished) co_return std::nullopt;
    co_return job->error();
}

// The first part tells whether the keychain answered, the second what it holds. An absent entry is
// an answer, {true, nothing}; a refusal or a time-out is {false, nothing}.
QCoro::Task<std::pair<bool, std::optional<QString>>> keychainRead(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(keychainService);
    job->setKey(key);
    const std::optional<QKeychain::Error> error = co_await run(job);
    std::pair<bool, std::optional<QString>> result{false, std::nullopt};
    // A time-out leaves the optional empty, which equals neither error code, so the result stays
    // {false, nothing}.
    if (error == QKeychain::NoError) result = {true, job->textData()};
    else if (error == QKeychain::EntryNotFound) result = {true, std::nullopt};
    job->deleteLater();
    co_return result;
}

QCoro::Task<bool> keychainWrite(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(keychainService);
    job->setKey(key);
    job->setTextData(value);
    const std::optional<QKeychain::Error> error = co_await run(job);
    job->deleteLater();
    co_return error == QKeychain::NoError;
}

QCoro::Task<bool> keychainRemove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(keychainService);
    job->setKey(key);
    const std::optional<QKeychain::Error> error = co_await run(job);
    job->deleteLater();
    // Removing an entry that is not there counts as done, since the outcome is the same.
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

}  // namespace

const QStringList& SecretStore::secretKeys() {
    static const QStringList keys{
        QStringLiteral("chatApiKey"),     QStringLiteral("baiduAppKey"),
        QStringLiteral("caiyunToken"),    QStringLiteral("niutransApiKey"),
        QStringLiteral("volcengineSecretAccessKey"), QStringLiteral("youdaoAppKey"),
    };
    return keys;
}

std::optional<SecretStore::Keychain> SecretStore::systemKeychain() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return std::nullopt;
    return Keychain{keychainRead, keychainWrite, keychainRemove};
}

SecretStore& SecretStore::instance() {
    static SecretStore* store = new SecretStore(systemKeychain());  // lives for the whole run
    return *store;
}

SecretStore::SecretStore(std::optional<Keychain> keychain, QObject* parent)
    : QObject(parent), _keychain(std::move(keychain)) {}

QCoro::Task<> SecretStore::load(Preferences& preferences) {
    if (_loaded) co_return;
    if (_loading) {
        co_await qCoro(this, &SecretStore::loaded);  // another caller is reading them
        co_return;
    }
    _loading = true;
    co_await preferences.ready();
    for (const QString& key : secretKeys()) {
        std::optional<QString> found;
        if (_keychain) {
            const auto [answered, value] = co_await _keychain->read(key);
            _keychainAnswers = answered;
            if (answered) found = value;
        }
        if (!found) found = preferences.getString(key);
        _values.insert(key, found.value_or(QString()));
    }
    // Set before the signal: a caller waiting in load() resumes on loaded() and must find the
    // values in place.
    _loaded = true;
    _loading = false;
    emit loaded();
    emit changed();
}

QCoro::Task<bool> SecretStore::store(Preferences& preferences, QString key, QString value) {
    // A value of blanks only becomes empty here and so takes the removal path; " abc " is kept as
    // "abc".
    value = value.trimmed();
    // Readers get the new value at once, while the keychain may still be waiting for the user.
    _values.insert(key, value);
    emit changed();
    bool kept = false;
    if (_keychain) {
        if (value.isEmpty()) kept = co_await _keychain->remove(key);
        else kept = co_await _keychain->write(key, value);
        _keychainAnswers = kept;
    }
    if (kept || value.isEmpty()) {
        // Kept in the keychain (or cleared): no copy stays behind in the file.
        if (preferences.containsKey(key)) {
            const bool removed = co_await preferences.remove(key);
            if (value.isEmpty()) co_return removed;
        }
        co_return true;
    }
    // Reached only with a non-empty value that the keychain is absent for or did not take.
    co_return co_await preferences.setString(key, value);
}

}  // namespace pagora

#include "moc_secret_store.cpp"
