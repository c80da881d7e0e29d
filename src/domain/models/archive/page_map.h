#pragma once

#include <QList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace pagora {

// Page number -> list of records, in the order the pages were first added. Records are held
// by pointer and found by identity.
template <typename Record>
class PageMap {
public:
    using Ptr = std::shared_ptr<Record>;
    using Entry = std::pair<int, QList<Ptr>>;

    const std::vector<Entry>& entries() const { return _entries; }
    bool isEmpty() const { return _entries.empty(); }
    size_t pageCount() const { return _entries.size(); }

    const QList<Ptr>* find(int page) const {
        const auto it = locate(page);
        return it == _entries.end() ? nullptr : &it->second;
    }
    QList<Ptr> value(int page) const {
        const QList<Ptr>* list = find(page);
        return list ? *list : QList<Ptr>();
    }
    bool contains(int page) const { return find(page) != nullptr; }

    // The page's list, made (empty) at the end of the map when absent.
    QList<Ptr>& listFor(int page) {
        auto it = locate(page);
        if (it != _entries.end()) return it->second;
        _entries.emplace_back(page, QList<Ptr>());
        return _entries.back().second;
    }
    void append(int page, Ptr record) { listFor(page).append(std::move(record)); }

    // Removes that very record from the page; drops the page when its list becomes empty.
    bool remove(int page, const Ptr& record) {
        auto it = locate(page);
        if (it == _entries.end()) return false;
        const qsizetype index = it->second.indexOf(record);
        if (index < 0) return false;
        it->second.removeAt(index);
        if (it->second.isEmpty()) _entries.erase(it);
        return true;
    }
    // Sets a page's whole list (for reading files), keeping the first position of a page.
    void set(int page, QList<Ptr> list) { listFor(page) = std::move(list); }

private:
    typename std::vector<Entry>::iterator locate(int page) {
        return std::find_if(_entries.begin(), _entries.end(), [page](const Entry& e) { return e.first == page; });
    }
    typename std::vector<Entry>::const_iterator locate(int page) const {
        return std::find_if(_entries.begin(), _entries.end(), [page](const Entry& e) { return e.first == page; });
    }

    std::vector<Entry> _entries;
};

}  // namespace pagora
