#include "ui/export/open_link.h"

#include <QUrlQuery>

namespace pagora {

QUrl openLink(const QString& bookPath, int page) {
    QUrl link;
    link.setScheme(QStringLiteral("pagora"));
    link.setHost(QStringLiteral("open"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("path"), QString::fromLatin1(QUrl::toPercentEncoding(bookPath)));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    link.setQuery(query);
    return link;
}

std::optional<std::pair<QString, int>> parseOpenLink(const QUrl& link) {
    if (link.scheme() != QLatin1String("pagora") || link.host() != QLatin1String("open")) return std::nullopt;
    const QUrlQuery query(link);
    const QString path = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    if (path.isEmpty()) return std::nullopt;
    bool ok = false;
    const int page = query.queryItemValue(QStringLiteral("page")).toInt(&ok);
    return std::make_pair(path, ok && page > 0 ? page : 1);
}

}  // namespace pagora
