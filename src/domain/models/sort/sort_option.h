#pragma once

#include <QString>

namespace pagora {

enum class SortOption { fileName, fileSize };
enum class SortDirection { ascending, descending };

inline QString sortOptionLabel(SortOption option) {
    return option == SortOption::fileName ? QStringLiteral("文件名") : QStringLiteral("文件大小");
}

}  // namespace pagora
