#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

class QPainter;
class QRectF;

namespace pagora {

// The cover picture of one book card: loading, the first page's image, or a document icon. The
// picture comes from the persistent cover cache, or is rendered 200 pixels wide and stored there.
// Loading starts when the card is on screen and stops when it leaves; covers load one or two at
// a time, off the UI thread.
class Cover : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 200;

    explicit Cover(QString path, QObject* parent = nullptr);
    ~Cover() override;

    const QString& path() const { return _path; }
    // Whether the card shows on screen: loading starts, or stops if it has not finished.
    void setOnScreen(bool onScreen);

    bool isLoading() const { return _loading; }
    const QImage& image() const { return _image; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<QString>& key() const { return _key; }

    // Paints the cover into `box` (its top corners rounded by `radius`); `spinnerAngle` turns the
    // loading indicator.
    void paint(QPainter& painter, const QRectF& box, qreal radius, int spinnerAngle) const;

    // The loader's answer: the picture, or the reason there is none.
    void finish(QImage image, std::optional<QString> key, std::optional<QString> error);

signals:
    void changed();

private:
    friend class CoverLoader;
    void _loadThumbnail();

    QString _path;
    bool _loading = true;
    QImage _image;
    std::optional<QString> _error;
    std::optional<QString> _key;
    bool _onScreen = false;
    bool _done = false;
    std::shared_ptr<std::atomic<bool>> _cancelled;
    mutable QImage _scaled;  // the picture at the size it was last painted, so scrolling does not rescale it
};

// Loads covers a few at a time; requests of covers that left the screen are dropped.
class CoverLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int running = 2;

    static CoverLoader& instance();

    void request(Cover* cover);
    int pending() const { return static_cast<int>(_queue.size()) + _active; }
    // Covers drawn from their PDF rather than found in the cache, this run (for tests and measurements).
    static int renderCount();

signals:
    // Nothing queued or loading any more.
    void idle();

private:
    void startNext();

    std::deque<QPointer<Cover>> _queue;
    int _active = 0;
};

}  // namespace pagora
