#pragma once

#include <QCoreApplication>
#include <QString>

#include <array>
#include <optional>

namespace pagora {

// The shelf's orders. Books never opened come after the others when sorted by the last reading,
// whichever the direction.
enum class SortOption { fileName, fileSize, lastRead, dateAdded };
enum class SortDirection { ascending, descending };

inline constexpr std::array<SortOption, 4> allSortOptions{SortOption::fileName, SortOption::fileSize,
                                                          SortOption::lastRead, SortOption::dateAdded};

// The direction an order takes when it is chosen: names from A, sizes from the smallest, dates
// from the latest.
inline SortDirection defaultSortDirection(SortOption option) {
    return option == SortOption::lastRead || option == SortOption::dateAdded ? SortDirection::descending
                                                                             : SortDirection::ascending;
}

// In the current interface language.
inline QString sortOptionLabel(SortOption option) {
    switch (option) {
    case SortOption::fileName: return QCoreApplication::translate("pagora::SortOption", "文件名");
    case SortOption::fileSize: return QCoreApplication::translate("pagora::SortOption", "文件大小");
    case SortOption::lastRead: return QCoreApplication::translate("pagora::SortOption", "最近阅读");
    case SortOption::dateAdded: return QCoreApplication::translate("pagora::SortOption", "添加日期");
    }
    return {};
}

// What a direction means for this order, in the current interface language ("从大到小").
inline QString sortDirectionLabel(SortOption option, SortDirection direction) {
    const bool up = direction == SortDirection::ascending;
    switch (option) {
    case SortOption::fileName:
        return up ? QCoreApplication::translate("pagora::SortOption", "A → Z")
                  : QCoreApplication::translate("pagora::SortOption", "Z → A");
    case SortOption::fileSize:
        return up ? QCoreApplication::translate("pagora::SortOption", "从小到大")
                  : QCoreApplication::translate("pagora::SortOption", "从大到小");
    case SortOption::lastRead:
    case SortOption::dateAdded:
        return up ? QCoreApplication::translate("pagora::SortOption", "从旧到新")
                  : QCoreApplication::translate("pagora::SortOption", "从新到旧");
    }
    return {};
}

// The names the preferences keep the choice under.
inline QString sortOptionName(SortOption option) {
    switch (option) {
    case SortOption::fileName: return QStringLiteral("name");
    case SortOption::fileSize: return QStringLiteral("size");
    case SortOption::lastRead: return QStringLiteral("lastRead");
    case SortOption::dateAdded: return QStringLiteral("added");
    }
    return {};
}

inline std::optional<SortOption> sortOptionNamed(const QString& name) {
    for (SortOption option : allSortOptions)
        if (sortOptionName(option) == name) return option;
    return std::nullopt;
}

}  // namespace pagora
