#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace pagora {

class Preferences;

// A release announced by the update feed: a JSON object {"version", "url", "notes"}.
struct ReleaseInfo {
    QString version;
    QUrl url;
    QString notes;
};

// Whether dotted version `candidate` ("0.10.1") comes after `current` ("0.9"); a version that is
// not made of numbers never does.
bool isNewerVersion(const QString& candidate, const QString& current);

// The release described by a feed document, when it is well formed and has an http(s) link.
std::optional<ReleaseInfo> parseReleaseFeed(const QByteArray& document);

// Looks at the feed for a release newer than `currentVersion`. The request runs on the network
// manager's own thread; the caller's event loop goes on meanwhile. Any failure (no answer within
// `timeout`, an error, a document that makes no sense) is logged at debug level and gives nothing.
QCoro::Task<std::optional<ReleaseInfo>> fetchNewerRelease(QNetworkAccessManager* network, QUrl feed, QString currentVersion,
                                                          std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The start-up check: at most once a day (the time of the last one is kept under
// "lastUpdateCheck"), only when it is switched on and a feed address is set.
class UpdateCheck {
public:
    static bool isDue(const Preferences& store, const QDateTime& now);
    static QCoro::Task<std::optional<ReleaseInfo>> run(Preferences* store, QNetworkAccessManager* network, QString currentVersion,
                                                       QDateTime now = QDateTime::currentDateTimeUtc(),
                                                       std::chrono::milliseconds timeout = std::chrono::seconds(15));
};

}  // namespace pagora
