#pragma once

#include <QHash>
#include <QImage>
#include <QRect>

#include <list>
#include <mutex>
#include <optional>

namespace pagora::pdf {

// How a page's colours are shown: as printed, inverted in lightness for night reading (hues kept),
// or on warm paper. Only renders change; the file never does.
enum class PageTone { normal, night, sepia };

// Rendered page images and tiles, within a memory budget; the least recently used go first.
// Safe to use from any thread.
class RenderCache {
public:
    struct Key {
        int pageNumber = 0;
        int scaleMilli = 0;  // zoom x device pixel ratio, in thousandths
        int dprMilli = 1000;
        QRect tile;          // in device pixels of the whole page at that scale
        PageTone tone = PageTone::normal;
        bool markups = true;  // the page's own markup annotations drawn (see PdfDocument::setMarkupsShown)
        friend bool operator==(const Key&, const Key&) = default;
    };

    static constexpr qint64 defaultBudget = 104857600;

    explicit RenderCache(qint64 budgetBytes = defaultBudget) : _budget(budgetBytes) {}

    std::optional<QImage> find(const Key& key);
    // Every image held of one page, at any scale (their use is not counted).
    QList<std::pair<Key, QImage>> imagesOfPage(int pageNumber) const;
    // `cost` is the memory the image takes; by default its pixel bytes.
    void insert(const Key& key, const QImage& image, qint64 cost = -1);
    void clear();

    qint64 bytes() const;
    qint64 peakBytes() const;  // the most ever held at once
    qint64 budget() const { return _budget; }
    int count() const;

private:
    struct Entry {
        Key key;
        QImage image;
        qint64 cost;
    };

    const qint64 _budget;
    mutable std::mutex _mutex;
    std::list<Entry> _entries;  // most recently used first
    QHash<Key, std::list<Entry>::iterator> _index;
    qint64 _bytes = 0;
    qint64 _peak = 0;
};

size_t qHash(const RenderCache::Key& key, size_t seed = 0);

}  // namespace pagora::pdf
