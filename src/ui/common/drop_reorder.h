#pragma once

#include <QList>
#include <QWidget>

#include <algorithm>

namespace pagora {

// The gap a pointer at `y` (in the rows' parent) points to: how many of `rows`, in order, have
// their middle above it.
template <typename Row>
int dropIndexAt(const QList<Row*>& rows, int y) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [y](const QWidget* row) { return row && row->geometry().center().y() < y; }));
}

// Moves the entry dragged from `oldIndex` to the gap `dropIndex` as the list reports it: a gap
// after the old place counts the entry itself, so it is one less once the entry is taken out.
// False when `oldIndex` names no entry.
template <typename T>
bool moveToDropIndex(QList<T>& list, int oldIndex, int dropIndex) {
    if (oldIndex < 0 || oldIndex >= list.size()) return false;
    if (oldIndex < dropIndex) --dropIndex;
    T entry = list.takeAt(oldIndex);
    list.insert(std::clamp<qsizetype>(dropIndex, 0, list.size()), std::move(entry));
    return true;
}

}  // namespace pagora
