/*
 * Loads PDF cover pictures off the UI thread and paints them on their cards. setOnScreen puts a
 * cover in the loader's queue; startNext hands it to a worker when a slot is free, and the
 * coroutine load brings the result back to finish, which emits changed. A cover and its worker
 * share one atomic flag: the UI side sets it to stop the work, and a result whose flag is set is
 * thrown away. The cover cache holds two kinds of entry, file version to digest and digest to PNG,
 * so a copy of a file elsewhere finds the same picture.
 */
#include "ui/home/widgets/cover.h"

#include "platform/file_cache/file_cache.h"
#include "platform/pdf/thumbnail.h"
#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "utils/console.h"
#include "utils/file_utils.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QPainterPath>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace pagora {

namespace {

std::atomic<int> renders{0};

struct Loaded {
    QImage image;
    std::optional<QString> key;
    std::optional<QString> error;
};

// The file's MD5, found again without reading the file when this version of it (path, size,
// modification time) was hashed before, in this run or an earlier one.
QString digestOf(const QString& path) {
    const QByteArray version = FileUtils::fileVersion(path).toUtf8();
    if (version.isEmpty()) throw FileError("cannot read file: " + path.toStdString());
    // The prefix keeps these entries apart from the pictures, which are stored under the bare
    // digest.
    const QString entry =
        QStringLiteral("digest-") + QString::fromLatin1(QCryptographicHash::hash(version, QCryptographicHash::Md5).toHex());
    // An MD5 in hex is 32 characters; an entry of another length counts as unknown and the file is
    // hashed again.
    if (const std::optional<QByteArray> known = FileCache::covers().read(entry); known && known->size() == 32)
        return QString::fromLatin1(*known);
    const QString digest = FileUtils::fileHashBlocking(path);
    FileCache::covers().put(entry, digest.toLatin1());
    return digest;
}

// Everything a cover needs, on a worker: the key, then the cached picture or a new one.
Loaded loadBlocking(const QString& path, const std::shared_ptr<std::atomic<bool>>& cancelled) {
    Loaded loaded;
    try {
        const QString key = digestOf(path);
        loaded.key = key;
        if (cancelled->load()) return loaded;
        if (const std::optional<QByteArray> bytes = FileCache::covers().read(key)) {
            QImage image = QImage::fromData(*bytes);
            if (!image.isNull()) {
                loaded.image = std::move(image);
                return loaded;
            }
        }
        ++renders;
        pdf::Thumbnail thumbnail = pdf::renderThumbnail(path, Cover::width, cancelled.get());
        if (cancelled->load()) return loaded;
        if (thumbnail.image.isNull()) {
            loaded.error = thumbnail.error;
            return loaded;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (thumbnail.image.save(&buffer, "PNG")) FileCache::covers().put(key, png);
        loaded.image = std::move(thumbnail.image);
    } catch (const std::exception& error) {
        // An exception that left the worker would be thrown again at the co_await in load, which
        // would then skip done() and never give its slot back.
        loaded.error = QString::fromUtf8(error.what());
    }
    return loaded;
}

QThreadPool& coverThreads() {
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool();  // never destroyed: a cover may be loading at exit
        threads->setMaxThreadCount(CoverLoader::running);
        return threads;
    }();
    return *pool;
}

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// flag is the one this load was given, so when a cover has left and come back with a new flag, the
// old result is still dropped. done() runs in either case, since it frees the slot.
QCoro::Task<> load(QPointer<Cover> cover, QString path, std::shared_ptr<std::atomic<bool>> cancelled,
                   std::function<void()> done) {
    QFuture<Loaded> loading = QtConcurrent::run(&coverThreads(), loadBlocking, path, cancelled);
    Loaded loaded = co_await loading;
    if (cover && !cancelled->load()) cover->finish(std::move(loaded.image), loaded.key, loaded.error);
    done();
}

}  // namespace

Cover::Cover(QString path, QObject* parent) : QObject(parent), _path(std::move(path)) {}

Cover::~Cover() {
    if (_cancelled) _cancelled->store(true);
}

void Cover::setOnScreen(bool onScreen) {
    if (onScreen == _onScreen) return;
    _onScreen = onScreen;
    // Set after a failure too, so a failed cover is not tried again.
    if (_done) return;
    if (onScreen) {
        _loadThumbnail();
    } else if (_cancelled) {
        // Scrolled away before it was done: stop, and start again when it comes back.
        _cancelled->store(true);
        // Giving up the pointer lets _loadThumbnail make a new request later; the worker keeps its
        // own reference to the old flag.
        _cancelled.reset();
    }
}

void Cover::_loadThumbnail() {
    if (_cancelled || _done) return;
    _cancelled = std::make_shared<std::atomic<bool>>(false);
    CoverLoader::instance().request(this);
}

void Cover::finish(QImage image, std::optional<QString> key, std::optional<QString> error) {
    _cancelled.reset();
    _done = true;
    _loading = false;
    _key = std::move(key);
    _error = std::move(error);
    if (_error) consolePrint(QStringLiteral("Error loading thumbnail: ") + *_error);
    _image = std::move(image);
    // paint compares sizes alone, so a scaled copy of an earlier picture would pass for the new
    // one.
    _scaled = QImage();
    emit changed();
}

void Cover::paint(QPainter& painter, const QRectF& box, qreal radius, int spinnerAngle) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Rounded top corners, square bottom ones.
    shape.addRoundedRect(box.adjusted(0, 0, 0, radius), radius, radius);
    // The rounded shape reaches below the box by the radius, and the lower curves are cut off
    // here: a box 180 high with radius 8 gives a shape 188 high whose last 8 are clipped.
    painter.setClipPath(shape.intersected([&] {
        QPainterPath rect;
        rect.addRect(box);
        return rect;
    }()));
    painter.fillRect(box, themeColor("surfaceContainer"));
    const QColor iconGrey = themeColor("outline");
    if (_loading) {
        const QRectF spinner(box.center() - QPointF(10, 10), QSizeF(20, 20));
        painter.setPen(QPen(iconGrey, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(spinner, -spinnerAngle * 16, 270 * 16);
    } else if (!_image.isNull() && !_error) {
        // A 200 by 283 picture in a box 150 by 180 is bound by the height: it becomes 127 by 180,
        // centred with bars left and right.
        const QSize fitted = QSizeF(_image.size()).scaled(box.size(), Qt::KeepAspectRatio).toSize();
        if (_scaled.size() != fitted) _scaled = _image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRectF target(box.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), QSizeF(fitted));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, _scaled);
    } else {
        drawIcon(painter, box, QStringLiteral("description"), 48, iconGrey);
    }
    painter.restore();
}

int CoverLoader::renderCount() { return renders.load(); }

CoverLoader& CoverLoader::instance() {
    static CoverLoader* loader = new CoverLoader();
    return *loader;
}

void CoverLoader::request(Cover* cover) {
    _queue.push_back(cover);
    startNext();
}

void CoverLoader::startNext() {
    while (_active < running && !_queue.empty()) {
        QPointer<Cover> cover = _queue.front();
        _queue.pop_front();
        // Gone, or off screen since it asked: its turn goes to the next.
        if (!cover || !cover->_cancelled || cover->_cancelled->load()) continue;
        // Counted before load starts, as done() takes it off again and could run before load
        // returns.
        ++_active;
        load(cover, cover->path(), cover->_cancelled, [this] {
            --_active;
            startNext();
            if (pending() == 0) emit idle();
        });
    }
    if (pending() == 0) emit idle();
}

}  // namespace pagora

#include "moc_cover.cpp"
