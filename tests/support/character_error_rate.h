#pragma once

// How far recognised text is from the known text: the edits (insertions, deletions, changes of one
// letter) that turn one into the other, per letter of the known text, in percent.

#include <QString>

#include <algorithm>
#include <vector>

namespace pagora::test {

inline double characterErrorRate(const QString& want, const QString& got) {
    if (want.isEmpty()) return got.isEmpty() ? 0.0 : 100.0;
    std::vector<int> row(static_cast<size_t>(got.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j) row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= want.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= got.size(); ++j) {
            const auto at = static_cast<size_t>(j);
            const int above = row[at];
            row[at] = std::min({above + 1, row[at - 1] + 1, diagonal + (want[i - 1] == got[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return 100.0 * row.back() / static_cast<double>(want.size());
}

}  // namespace pagora::test
