#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace pagora {

// The address that opens a book at `page` in Pagora: pagora://open?path=…&page=N.
QUrl openLink(const QString& bookPath, int page);
// The book and page a pagora:// address names (page 1 when it names none); nothing when it is not
// such an address.
std::optional<std::pair<QString, int>> parseOpenLink(const QUrl& link);

}  // namespace pagora
