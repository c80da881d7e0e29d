/*
 * Decides whether a newer release is worth telling the user about. UpdateCheck::run asks isDue
 * first, records the time in the preferences, then awaits fetchNewerRelease, which hands the
 * downloaded bytes to parseReleaseFeed and the version found there to isNewerVersion. A failure at
 * one of these steps gives the same empty result as "nothing newer"; only the debug log tells some
 * of them apart.
 */
#include "app/update_check.h"

#include "platform/network/network_reply.h"
#include "platform/preferences/app_settings.h"
#include "platform/preferences/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QVersionNumber>

namespace pagora {

namespace {

Q_LOGGING_CATEGORY(updates, "pagora.updates")

const QString lastCheckKey = QStringLiteral("lastUpdateCheck");

// fromString() stops at the first character that does not fit a dotted number, so `end` must reach
// the end of the trimmed text: "1.2-beta" stops at 3 of 8 characters and is refused.
std::optional<QVersionNumber> versionOf(const QString& text) {
    qsizetype end = 0;
    const QVersionNumber version = QVersionNumber::fromString(text.trimmed(), &end);
    if (version.isNull() || end != text.trimmed().size()) return std::nullopt;
    return version;
}

}  // namespace

bool isNewerVersion(const QString& candidate, const QString& current) {
    // One leading lowercase "v" is dropped from the candidate only, so "v0.10.1" is read as
    // 0.10.1.
    const auto next = versionOf(candidate.startsWith(QLatin1Char('v')) ? candidate.mid(1) : candidate);
    const auto now = versionOf(current);
    return next && now && QVersionNumber::compare(*next, *now) > 0;
}

std::optional<ReleaseInfo> parseReleaseFeed(const QByteArray& document) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    const QJsonObject object = json.object();
    // A version written as a JSON number is refused. The notes may be missing and are then empty.
    if (!object.value(QStringLiteral("version")).isString() || !object.value(QStringLiteral("url")).isString()) return std::nullopt;
    ReleaseInfo release;
    release.version = object.value(QStringLiteral("version")).toString().trimmed();
    release.url = QUrl(object.value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
    release.notes = object.value(QStringLiteral("notes")).toString();
    // Only a web page is offered to open: a feed cannot point the user at a local file or program.
    const QString scheme = release.url.scheme();
    // QUrl keeps the scheme in lower case, so "HTTPS" passes too; a relative address has an empty
    // scheme and fails.
    if (!release.url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) return std::nullopt;
    if (release.version.isEmpty()) return std::nullopt;
    return release;
}

// The strings and the address are taken by value because the coroutine outlives the call:
// `currentVersion` is read only after the wait.
QCoro::Task<std::optional<ReleaseInfo>> fetchNewerRelease(QNetworkAccessManager* network, QUrl feed, QString currentVersion,
                                                          std::chrono::milliseconds timeout) {
    QPointer<QNetworkAccessManager> guard(network);
    QNetworkRequest request(feed);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    QNetworkReply* done = co_await net::finished(reply);
    if (!done) co_return std::nullopt;
    // Owned from here on, so each co_return below also releases the reply.
    const std::unique_ptr<QNetworkReply, net::DeleteLater> owned(done);
    if (done->error() != QNetworkReply::NoError) {
        qCDebug(updates) << "update feed not read:" << done->errorString();
        co_return std::nullopt;
    }
    // At most 65536 bytes are read; an object cut off there no longer parses and gives nothing.
    const std::optional<ReleaseInfo> release = parseReleaseFeed(done->read(64 * 1024));
    if (!release) {
        qCDebug(updates) << "update feed not understood";
        co_return std::nullopt;
    }
    if (!isNewerVersion(release->version, currentVersion)) co_return std::nullopt;
    co_return release;
}

bool UpdateCheck::isDue(const Preferences& store, const QDateTime& now) {
    const AppSettings& settings = AppSettings::instance();
    if (!settings.autoCheckUpdates() || settings.updateFeedUrl().isEmpty()) return false;
    // A missing or unreadable time gives an invalid date, which counts as due.
    const QDateTime last = QDateTime::fromString(store.getString(lastCheckKey).value_or(QString()), Qt::ISODate);
    // A clock set back makes the last check lie in the future: check again then too.
    return !last.isValid() || last > now || last.secsTo(now) >= 24 * 3600;
}

QCoro::Task<std::optional<ReleaseInfo>> UpdateCheck::run(Preferences* store, QNetworkAccessManager* network, QString currentVersion,
                                                         QDateTime now, std::chrono::milliseconds timeout) {
    if (!store || !isDue(*store, now)) co_return std::nullopt;
    const QUrl feed(AppSettings::instance().updateFeedUrl(), QUrl::StrictMode);
    // Refused before the time is stored, so a corrected address can be asked at the next call
    // instead of a day later.
    if (!feed.isValid() || (feed.scheme() != QStringLiteral("https") && feed.scheme() != QStringLiteral("http"))) {
        qCDebug(updates) << "update feed address is not a web address";
        co_return std::nullopt;
    }
    // Counted as done when asked, whatever the answer: a feed that is down is not asked again
    // at every start of the same day.
    store->setString(lastCheckKey, now.toString(Qt::ISODate));
    std::optional<ReleaseInfo> release = co_await fetchNewerRelease(network, feed, currentVersion, timeout);
    co_return release;
}

}  // namespace pagora
