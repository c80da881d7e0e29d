#pragma once

#include <QString>

namespace pagora {

// Shows the file in the desktop's file manager, selected where the file manager can do that
// (the freedesktop FileManager1 service), else by opening its folder.
void showInFileManager(const QString& path);

}  // namespace pagora
