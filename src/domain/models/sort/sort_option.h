#pragma once

#include <QCoreApplication>
#include <QString>

namespace pagora {

enum class SortOption { fileName, fileSize };
enum class SortDirection { ascending, descending };

// In the current interface language.
inline QString sortOptionLabel(SortOption option) {
    return option == SortOption::fileName ? QCoreApplication::translate("pagora::SortOption", "文件名")
                                          : QCoreApplication::translate("pagora::SortOption", "文件大小");
}

}  // namespace pagora
