#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace pagora::translation {

using ServiceList = QList<std::pair<QString, QString>>;

// Service id -> display name (in the current interface language), and service id -> logo (a resource
// path), in the registry's order.
// "cambridgeDict", "minimax" and "zhipuai" are listed but have no client: they never answer.
ServiceList translationServiceMap();
ServiceList translationServiceLogoMap();

// A service's name in the current interface language; an id the registry does not know (one edited
// into the preferences by hand) is its own name.
QString serviceDisplayName(const QString& serviceId);

}  // namespace pagora::translation
