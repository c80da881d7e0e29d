/*
 * Keeps rendered images in a list ordered by use, with a hash from key to list position, so that a
 * lookup and a move to the front need no walk through the list. The list, the index and the byte
 * total change together under one mutex. The methods here lock it once and do not call each other,
 * as it is not recursive.
 */
#include "platform/pdf/render_cache.h"

namespace pagora::pdf {

size_t qHash(const RenderCache::Key& key, size_t seed) {
    return qHashMulti(seed, key.pageNumber, key.scaleMilli, key.dprMilli, key.tile.x(), key.tile.y(),
                      key.tile.width(), key.tile.height(), static_cast<int>(key.tone), key.markups);
}

QList<std::pair<RenderCache::Key, QImage>> RenderCache::imagesOfPage(int pageNumber) const {
    std::lock_guard lock(_mutex);
    QList<std::pair<Key, QImage>> images;
    for (const Entry& entry : _entries)
        if (entry.key.pageNumber == pageNumber) images.append({entry.key, entry.image});
    return images;
}

std::optional<QImage> RenderCache::find(const Key& key) {
    std::lock_guard lock(_mutex);
    const auto found = _index.constFind(key);
    if (found == _index.constEnd()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator stored in the index stays
    // valid.
    _entries.splice(_entries.begin(), _entries, *found);
    return _entries.front().image;
}

void RenderCache::insert(const Key& key, const QImage& image, qint64 cost) {
    const qint64 size = cost >= 0 ? cost : image.sizeInBytes();
    std::lock_guard lock(_mutex);
    // The old entry and its cost go first, so a key is never counted twice; if the new image is
    // then too big, the key ends up absent.
    if (const auto found = _index.constFind(key); found != _index.constEnd()) {
        _bytes -= (*found)->cost;
        _entries.erase(*found);
        _index.erase(found);
    }
    if (size > _budget) return;  // would push out everything and still not fit
    while (_bytes + size > _budget && !_entries.empty()) {
        _bytes -= _entries.back().cost;
        // The key is read from the entry itself, so this must come before the pop.
        _index.remove(_entries.back().key);
        _entries.pop_back();
    }
    _entries.push_front({key, image, size});
    _index.insert(key, _entries.begin());
    _bytes += size;
    _peak = std::max(_peak, _bytes);
}

void RenderCache::clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
    _index.clear();
    _bytes = 0;
}

qint64 RenderCache::bytes() const {
    std::lock_guard lock(_mutex);
    return _bytes;
}

qint64 RenderCache::peakBytes() const {
    std::lock_guard lock(_mutex);
    return _peak;
}

int RenderCache::count() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_entries.size());
}

}  // namespace pagora::pdf
