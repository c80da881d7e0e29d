#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace pagora::translation {

using ServiceList = QList<std::pair<QString, QString>>;

// Service id -> display name, and service id -> logo (a resource path), in the registry's order.
// "cambridgeDict", "minimax" and "zhipuai" are listed but have no client: they never answer.
ServiceList translationServiceMap();
ServiceList translationServiceLogoMap();

}  // namespace pagora::translation
