#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pagora {

// A persistent cache of small files (cover pictures) keyed by text, in the per-user cache folder.
// Entries not used for `maxAgeDays` go, and the oldest go first once the folder holds more than
// `maxBytes`; both are enforced when an entry is stored. Safe to use from any thread.
class FileCache {
public:
    static constexpr qint64 defaultMaxBytes = qint64(200) << 20;
    static constexpr int defaultMaxAgeDays = 90;

    explicit FileCache(QString directory, qint64 maxBytes = defaultMaxBytes, int maxAgeDays = defaultMaxAgeDays);

    // The program's cover cache: <cache folder>/covers.
    static FileCache& covers();

    const QString& directory() const { return _directory; }
    // The file of the entry under `key`, when there is one; finding it counts as a use.
    std::optional<QString> find(const QString& key) const;
    std::optional<QByteArray> read(const QString& key) const;
    // Stores the entry atomically; false if it could not be written.
    bool put(const QString& key, const QByteArray& bytes);
    // Applies the age and size limits now.
    void trim();

private:
    QString pathFor(const QString& key) const;

    QString _directory;
    qint64 _maxBytes;
    int _maxAgeDays;
};

}  // namespace pagora
