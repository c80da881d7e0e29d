#include "platform/pdf/pdf_document.h"

#include "platform/pdf/page_tone.h"
#include "platform/pdf/worker_pool.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <list>
#include <map>

#include <malloc.h>
#include <sys/mman.h>

namespace pagora::pdf {

using detail::guarded;
using detail::JobControl;
using detail::JobQueue;
using detail::MuPdfError;
using detail::Worker;
using detail::WorkerPool;

namespace detail {

// Where the workers deliver to: an object on the document's home thread, reachable until the
// document closes. Posting and closing are serialised, so nothing is posted to a deleted object.
class Mailbox {
public:
    explicit Mailbox(QObject* target) : _target(target) {}

    template <typename Call>
    void post(Call&& call) {
        std::lock_guard lock(_mutex);
        if (_target) QMetaObject::invokeMethod(_target, std::forward<Call>(call), Qt::QueuedConnection);
    }
    void close() {
        std::lock_guard lock(_mutex);
        _target = nullptr;
    }

private:
    std::mutex _mutex;
    QObject* _target;
};

struct DocumentState {
    QString path;
    QList<PageGeometry> pages;
    std::shared_ptr<RenderCache> cache;
    std::atomic<bool> markups{true};  // set on the home thread, read when a render is asked for
    std::unique_ptr<QObject> home;  // on the document's thread
    std::shared_ptr<Mailbox> mailbox;

    std::mutex textMutex;
    std::map<int, QFuture<std::shared_ptr<const PageText>>> texts;  // by page number
    std::list<int> textOrder;                                       // most recent first

    std::mutex searchMutex;
    std::vector<std::optional<QString>> searchTexts;  // plain page texts, kept for every search

    std::unique_ptr<WorkerPool> pool;  // declared last: its threads stop before the rest goes

    // Null when the page was cancelled before its text was read.
    std::optional<QString> searchText(Worker& worker, int pageIndex, JobControl& control);
};

// One scan of every page's text. Workers take pages one by one; each scan job works for a short
// slice of time and then queues its successor, so that renders never wait long behind a search
// and the queue holds no more than one scan job per worker.
struct ScanRun : std::enable_shared_from_this<ScanRun> {
    static constexpr auto slice = std::chrono::milliseconds(20);

    std::atomic<bool> cancelled{false};
    std::atomic<int> nextPage{0};
    int pageCount = 0;
    PdfDocument::Matcher matcher;
    PdfDocument::Delivery deliver;
    QPointer<QObject> receiver;
    std::shared_ptr<Mailbox> mailbox;

    std::mutex mutex;
    std::vector<std::optional<QList<PdfTextMatch>>> results;  // by page, until delivered
    std::vector<std::shared_ptr<JobControl>> controls;        // the scan's queued or running jobs
    int complete = 0;                                         // pages [0, complete) are done
    QList<PdfTextMatch> pending;                              // done, not yet delivered
    bool deliveryPosted = false;

    void finish(int pageIndex, QList<PdfTextMatch> matches);
    void deliverPending();
};

std::optional<QString> DocumentState::searchText(Worker& worker, int pageIndex, JobControl& control) {
    {
        std::lock_guard lock(searchMutex);
        if (const auto& known = searchTexts[static_cast<size_t>(pageIndex)]) return *known;
    }
    QString text;
    try {
        text = extractText(worker.ctx(), worker.doc(), pageIndex, false, &control.cookie).text;
    } catch (const MuPdfError&) {
        if (control.cancelled.load()) return std::nullopt;
        // A page that cannot be read has no text to find.
    }
    std::lock_guard lock(searchMutex);
    searchTexts[static_cast<size_t>(pageIndex)] = text;
    return text;
}

void ScanRun::finish(int pageIndex, QList<PdfTextMatch> matches) {
    std::lock_guard lock(mutex);
    results[static_cast<size_t>(pageIndex)] = std::move(matches);
    const int before = complete;
    while (complete < pageCount && results[static_cast<size_t>(complete)]) {
        pending += *results[static_cast<size_t>(complete)];
        results[static_cast<size_t>(complete)].reset();
        ++complete;
    }
    if (complete == before || deliveryPosted || cancelled.load()) return;
    // One delivery on its way at a time: it takes whatever has completed by the time it runs.
    deliveryPosted = true;
    mailbox->post([run = shared_from_this()] { run->deliverPending(); });
}

void ScanRun::deliverPending() {
    QList<PdfTextMatch> batch;
    int last = 0;
    {
        std::lock_guard lock(mutex);
        batch.swap(pending);
        last = complete;
        deliveryPosted = false;
    }
    if (receiver && !cancelled.load()) deliver(last, batch);
}

// Tears closed documents down on a thread of its own, one after another, so that closing never
// waits for workers to finish a page or for MuPDF to free its memory.
class Closer {
public:
    static Closer& instance() {
        static Closer* closer = new Closer();  // never destroyed: the thread runs until the process ends
        return *closer;
    }

    void retire(std::function<void()> work) {
        {
            std::lock_guard lock(_mutex);
            _work.push_back(std::move(work));
            ++_pending;
        }
        _wake.notify_one();
    }

    void waitUntilIdle() {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [&] { return _pending == 0; });
    }

private:
    Closer() { std::thread([this] { loop(); }).detach(); }

    void loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return !_work.empty(); });
                work = std::move(_work.front());
                _work.pop_front();
            }
            work();
            work = nullptr;  // what it holds is freed here too
            malloc_trim(0);  // a closed book's memory goes back to the system, not to this process's free lists
            std::lock_guard lock(_mutex);
            if (--_pending == 0) _idle.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _work;
    int _pending = 0;
};

}  // namespace detail

using detail::DocumentState;

namespace {

constexpr size_t storeBytesPerWorker = 64u << 20;
constexpr size_t keptPageTexts = 64;

int defaultWorkerCount() { return std::clamp(QThread::idealThreadCount(), 1, 2); }

struct GeometryMemory {
    std::mutex mutex;
    QHash<QByteArray, QList<PageGeometry>> byContent;
};

// Page sizes of files opened before, by file version (device, inode, size, modification and change
// times): an edited file is never taken for the old one.
GeometryMemory& geometryMemory() {
    static GeometryMemory memory;
    return memory;
}

// Runs `work` on a worker and hands back its result; a job that never runs, is aborted, or fails
// in MuPDF gives a default value (an empty optional, a null pointer).
template <typename T, typename Work>
QFuture<T> runJob(WorkerPool& pool, int priority, int pageIndex, Work work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool.submit(
        priority, pageIndex,
        [promise, work](Worker& worker, const std::shared_ptr<JobControl>& control) {
            T value{};
            try {
                value = work(worker, *control);
            } catch (const MuPdfError&) {
            }
            if (control->cancelled.load()) value = T{};
            promise->addResult(std::move(value));
            promise->finish();
        },
        [promise](const std::shared_ptr<JobControl>&) {
            promise->addResult(T{});
            promise->finish();
        });
    return future;
}

// Memory for large page images. Fresh memory costs the system a fault and a clearing per page of
// memory on first touch, which in a virtual machine costs more than drawing the page: images get
// 2 MiB pages where the system allows it, and the memory of images that are let go (evicted, or
// dropped with a closed book) is kept for the next ones, up to about one image cache's worth.
// What nobody took within `idleRelease` of being let go is returned to the system.
class ImageMemory {
public:
    static constexpr size_t hugePage = 2u << 20;
    static constexpr size_t kept = 32u << 20;
    static constexpr std::chrono::seconds idleRelease{30};

    static ImageMemory& instance() {
        static ImageMemory* memory = new ImageMemory();  // never destroyed: images may outlive statics
        return *memory;
    }

    void* take(size_t length) {
        {
            std::lock_guard lock(_mutex);
            if (const auto found = _free.find(length); found != _free.end()) {
                void* address = found->second.address;
                _free.erase(found);
                _freeBytes -= length;
                return address;
            }
        }
        void* mapped = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        const auto start = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
        if (aligned > start) munmap(mapped, aligned - start);
        munmap(reinterpret_cast<void*>(aligned + length), start + hugePage - aligned);
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }

    void give(void* address, size_t length) {
        {
            std::lock_guard lock(_mutex);
            if (_freeBytes + length <= kept) {
                _free.emplace(length, Spare{address, std::chrono::steady_clock::now()});
                _freeBytes += length;
                return;
            }
        }
        munmap(address, length);
    }

    // Returns to the system what has been waiting for at least `idleRelease`.
    void releaseIdle() {
        const auto cutoff = std::chrono::steady_clock::now() - idleRelease;
        std::lock_guard lock(_mutex);
        for (auto it = _free.begin(); it != _free.end();) {
            if (it->second.since > cutoff) {
                ++it;
                continue;
            }
            munmap(it->second.address, it->first);
            _freeBytes -= it->first;
            it = _free.erase(it);
        }
    }

private:
    struct Spare {
        void* address;
        std::chrono::steady_clock::time_point since;
    };
    std::mutex _mutex;
    std::multimap<size_t, Spare> _free;
    size_t _freeBytes = 0;
};

// A page image to draw into; `cost` is the memory it really takes.
QImage newPageImage(QSize size, qint64* cost) {
    const qsizetype bytesPerLine = (qsizetype(size.width()) * 3 + 3) / 4 * 4;
    const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
    if (bytes >= ImageMemory::hugePage) {
        const size_t length = (bytes + ImageMemory::hugePage - 1) / ImageMemory::hugePage * ImageMemory::hugePage;
        if (void* address = ImageMemory::instance().take(length)) {
            struct Block {
                void* address;
                size_t length;
            };
            *cost = static_cast<qint64>(length);
            return QImage(
                static_cast<uchar*>(address), size.width(), size.height(), bytesPerLine, QImage::Format_RGB888,
                [](void* info) {
                    auto* block = static_cast<Block*>(info);
                    ImageMemory::instance().give(block->address, block->length);
                    delete block;
                },
                new Block{address, length});
        }
    }
    QImage image(size, QImage::Format_RGB888);
    *cost = image.sizeInBytes();
    return image;
}

QImage renderTile(Worker& worker, JobControl& control, int pageIndex, float scale, const QRect& tile, PageTone tone,
                  bool markups, qint64* cost) {
    fz_context* ctx = worker.ctx();
    fz_display_list* list = worker.displayList(pageIndex, &control.cookie, markups);
    if (control.cancelled.load()) return {};
    const fz_matrix ctm = fz_scale(scale, scale);
    const fz_irect page = fz_round_rect(fz_transform_rect(fz_bound_display_list(ctx, list), ctm));
    const fz_irect box = fz_make_irect(page.x0 + tile.left(), page.y0 + tile.top(), page.x0 + tile.left() + tile.width(),
                                       page.y0 + tile.top() + tile.height());
    QImage image = newPageImage(tile.size(), cost);
    if (control.cancelled.load()) return {};
    if (image.isNull()) throw MuPdfError("no memory for the image");
    unsigned char* samples = image.bits();
    const int stride = static_cast<int>(image.bytesPerLine());
    detail::fillWithPaper(samples, tile.width(), tile.height(), stride, tone);

    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    fz_device* toned = nullptr;
    bool drawn = false;
    std::string failure;
    fz_var(pixmap);
    fz_var(device);
    fz_var(toned);
    fz_var(drawn);
    fz_try(ctx) {
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), tile.width(), tile.height(), nullptr, 0, stride,
                                         samples);
        pixmap->x = box.x0;
        pixmap->y = box.y0;
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        // Another tone is drawn, not recoloured afterwards: see newToneDevice.
        if (tone != PageTone::normal) toned = detail::newToneDevice(ctx, device, tone, box);
        // The scissor is in device space: the tile's own pixels.
        fz_run_display_list(ctx, list, toned ? toned : device, ctm, fz_rect_from_irect(box), &control.cookie);
        if (toned) fz_close_device(ctx, toned);
        fz_close_device(ctx, device);
        drawn = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, toned);
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) {
        drawn = false;
        failure = fz_caught_message(ctx);
    }
    if (control.cancelled.load()) return {};
    if (!drawn) throw MuPdfError(failure);
    return image;
}

}  // namespace

void RenderTicket::cancel() {
    if (_control) _control->cancel();
}

void RenderTicket::setPriority(int priority) {
    if (_control) _control->setPriority(priority);
}

void TextScan::cancel() {
    if (!_run) return;
    _run->cancelled.store(true);
    std::vector<std::shared_ptr<JobControl>> controls;
    {
        std::lock_guard lock(_run->mutex);
        controls.swap(_run->controls);
    }
    for (const auto& control : controls) control->cancel();
}

PdfDocument::PdfDocument(std::unique_ptr<DocumentState> state) : _state(std::move(state)) {}

PdfDocument::~PdfDocument() {
    // Here, on the home thread: no delivery from now on, and nothing more for the workers.
    _state->mailbox->close();
    _state->home.reset();
    auto left = std::make_shared<std::map<JobQueue::Key, JobQueue::Job>>(_state->pool->stop());
    // The rest on the closer's thread: the queued jobs hear that they will not run (their futures
    // finish), the workers finish aborting and are joined, and everything is freed there.
    std::shared_ptr<DocumentState> state(std::move(_state));
    detail::Closer::instance().retire([state = std::move(state), left = std::move(left)]() mutable {
        for (auto& [key, job] : *left) {
            job.control->cancelled.store(true);  // nobody is waiting for a render or a scan any more
            if (job.discard) job.discard(job.control);
        }
        left.reset();
        state.reset();
    });
    // The closed document's images are free soon; give back what no other document takes.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(ImageMemory::idleRelease + std::chrono::seconds(1), app,
                           [] { ImageMemory::instance().releaseIdle(); });
}

OpenError PdfDocument::checkFile(const QString& path) { return detail::checkFile(path); }

void PdfDocument::waitForClosed() { detail::Closer::instance().waitUntilIdle(); }

void PdfDocument::limitHeapGrowth() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
}

PdfDocument::OpenResult PdfDocument::openBlocking(const QString& path, const QByteArray& password, Options options,
                                                  QThread* home) {
    try {
        detail::FileStamp stamp;
        if (const OpenError error = detail::checkFile(path, &stamp); error != OpenError::none) return {nullptr, error};
        const int workers = options.workers > 0 ? options.workers : defaultWorkerCount();
        const QByteArray key = password.isEmpty() ? stamp.key() : QByteArray();

        auto state = std::make_unique<DocumentState>();
        state->path = path;
        detail::OpenedDocument first;
        {
            std::lock_guard lock(geometryMemory().mutex);
            if (!key.isEmpty()) state->pages = geometryMemory().byContent.value(key);
        }
        if (state->pages.isEmpty()) {
            // Not seen before: open it here; the first worker keeps this context and document.
            first = detail::OpenedDocument::open(path, password, storeBytesPerWorker);
            if (first.error != OpenError::none) return {nullptr, first.error};
            try {
                state->pages = detail::readGeometry(first.ctx, first.doc);
            } catch (const MuPdfError&) {
                return {nullptr, OpenError::damaged};
            }
            if (!key.isEmpty() && !fz_needs_password(first.ctx, first.doc)) {
                std::lock_guard lock(geometryMemory().mutex);
                geometryMemory().byContent.insert(key, state->pages);
            }
        }
        state->cache = std::make_shared<RenderCache>(options.cacheBytes);
        state->searchTexts.resize(static_cast<size_t>(state->pages.size()));
        state->home = std::make_unique<QObject>();
        state->home->moveToThread(home ? home : QThread::currentThread());
        state->mailbox = std::make_shared<detail::Mailbox>(state->home.get());
        state->pool = std::make_unique<WorkerPool>(path, password, workers, std::move(first), storeBytesPerWorker);
        return {std::shared_ptr<PdfDocument>(new PdfDocument(std::move(state))), OpenError::none};
    } catch (const std::exception&) {
        // Memory the file's claims would take (a page count of billions), or any other surprise.
        return {nullptr, OpenError::damaged};
    }
}

QCoro::Task<PdfDocument::OpenResult> PdfDocument::open(QString path, QByteArray password, Options options) {
    QThread* home = QThread::currentThread();
    QFuture<OpenResult> opening = QtConcurrent::run(openBlocking, path, password, options, home);
    OpenResult result = co_await opening;
    co_return result;
}

const QString& PdfDocument::path() const { return _state->path; }

int PdfDocument::pageCount() const { return static_cast<int>(_state->pages.size()); }

const QList<PageGeometry>& PdfDocument::pages() const { return _state->pages; }

const PageGeometry& PdfDocument::geometry(int pageNumber) const {
    return _state->pages.at(std::clamp(pageNumber, 1, pageCount()) - 1);
}

void PdfDocument::setMarkupsShown(bool shown) { _state->markups.store(shown); }

bool PdfDocument::markupsShown() const { return _state->markups.load(); }

int PdfDocument::workerCount() const { return _state->pool->workerCount(); }

bool PdfDocument::waitUntilWorkersReady(int timeoutMs) { return _state->pool->waitUntilOpen(timeoutMs); }

void PdfDocument::forgetKnownPages() {
    std::lock_guard lock(geometryMemory().mutex);
    geometryMemory().byContent.clear();
}

RenderCache& PdfDocument::cache() { return *_state->cache; }

QRect PdfDocument::renderRect(int pageNumber, qreal scale) const {
    if (!(scale > 0) || !std::isfinite(scale)) return {};
    // MuPDF's own rounding of the scaled page box, kept where an int and a QRect can hold it.
    constexpr double largest = 1 << 30;
    const QSizeF size = geometry(pageNumber).size();
    const float s = static_cast<float>(scale);
    auto extent = [s, largest](qreal length) {
        const double scaled = std::ceil(static_cast<double>(static_cast<float>(length) * s) - 0.001);
        return static_cast<int>(std::clamp(std::isfinite(scaled) ? scaled : largest, 0.0, largest));
    };
    return QRect(0, 0, extent(size.width()), extent(size.height()));
}

namespace {

RenderCache::Key cacheKey(const PdfDocument& document, const RenderRequest& request) {
    const qreal scale = request.zoom * request.devicePixelRatio;
    const QRect whole = document.renderRect(request.pageNumber, scale);
    const QRect tile = request.tile.isNull() ? whole : request.tile.intersected(whole);
    return {request.pageNumber, static_cast<int>(std::lround(std::clamp(scale, 0.0, 1e6) * 1000)),
            static_cast<int>(std::lround(std::clamp(request.devicePixelRatio, 0.0, 1e3) * 1000)), tile, request.tone,
            document.markupsShown()};
}

bool tooLarge(const QRect& tile) {
    return tile.width() > PdfDocument::maxImageSide || tile.height() > PdfDocument::maxImageSide ||
           qint64(tile.width()) * tile.height() > PdfDocument::maxImagePixels;
}

}  // namespace

std::optional<QImage> PdfDocument::cachedImage(const RenderRequest& request) const {
    if (request.pageNumber < 1 || request.pageNumber > pageCount()) return std::nullopt;
    return _state->cache->find(cacheKey(*this, request));
}

void PdfDocument::adoptImage(const RenderRequest& request, const QImage& image) {
    if (request.pageNumber < 1 || request.pageNumber > pageCount()) return;
    const RenderCache::Key key = cacheKey(*this, request);
    if (image.size() == key.tile.size()) _state->cache->insert(key, image);
}

std::optional<QImage> PdfDocument::bestCachedImage(int pageNumber, qreal scale, PageTone tone) const {
    if (pageNumber < 1 || pageNumber > pageCount()) return std::nullopt;
    std::optional<QImage> best;
    qreal bestScale = 0;
    for (const auto& [key, image] : _state->cache->imagesOfPage(pageNumber)) {
        if (key.tone != tone || key.markups != markupsShown()) continue;
        const qreal held = key.scaleMilli / 1000.0;
        // A tile is not the whole page (the key's scale is rounded: allow a pixel).
        const QRect whole = renderRect(pageNumber, held);
        if (key.tile.topLeft() != QPoint(0, 0) || std::abs(key.tile.width() - whole.width()) > 1 ||
            std::abs(key.tile.height() - whole.height()) > 1)
            continue;
        const bool better = !best || (held >= scale ? bestScale < scale || held < bestScale : bestScale < scale && held > bestScale);
        if (better) {
            best = image;
            bestScale = held;
        }
    }
    return best;
}

RenderTicket PdfDocument::render(const RenderRequest& request, QObject* receiver,
                                 std::function<void(const QImage&)> done) {
    if (request.pageNumber < 1 || request.pageNumber > pageCount()) return {};
    if (!(request.devicePixelRatio > 0) || !std::isfinite(request.devicePixelRatio)) return {};
    const RenderCache::Key key = cacheKey(*this, request);
    if (key.tile.isEmpty()) return {};
    const float scale = static_cast<float>(request.zoom * request.devicePixelRatio);
    const qreal ratio = request.devicePixelRatio;
    const int pageIndex = request.pageNumber - 1;
    const bool refused = tooLarge(key.tile);
    const PageTone tone = request.tone;
    const QString path = _state->path;
    QPointer<QObject> target(receiver);
    std::shared_ptr<detail::Mailbox> mailbox = _state->mailbox;
    std::shared_ptr<RenderCache> cache = request.keep ? _state->cache : nullptr;
    auto deliver = [mailbox, target, done](const std::shared_ptr<JobControl>& control, QImage image) {
        mailbox->post([target, done, image = std::move(image), control] {
            if (target && !control->cancelled.load()) done(image);
        });
    };
    return RenderTicket(_state->pool->submit(
        request.priority, pageIndex,
        [=](Worker& worker, const std::shared_ptr<JobControl>& control) {
            QImage image;
            qint64 cost = 0;
            if (!refused) {
                try {
                    image = renderTile(worker, *control, pageIndex, scale, key.tile, tone, key.markups, &cost);
                } catch (const MuPdfError& error) {
                    if (!control->cancelled.load())
                        qCWarning(detail::pdfLog).noquote() << "page" << pageIndex + 1 << "of" << path << "cannot be drawn:" << error.what();
                }
            } else {
                qCWarning(detail::pdfLog).noquote() << "page" << pageIndex + 1 << "of" << path << "is not drawn as one image of"
                                                    << key.tile.width() << "x" << key.tile.height() << "pixels";
            }
            if (control->cancelled.load()) return;
            if (!image.isNull()) {
                image.setDevicePixelRatio(ratio);
                if (cache) cache->insert(key, image, cost);
            }
            deliver(control, std::move(image));
        },
        [deliver](const std::shared_ptr<JobControl>& control) {
            if (!control->cancelled.load()) deliver(control, QImage());
        }));
}

QFuture<std::shared_ptr<const PageText>> PdfDocument::pageText(int pageNumber) {
    using Result = std::shared_ptr<const PageText>;
    if (pageNumber < 1 || pageNumber > pageCount()) return QtFuture::makeReadyFuture(Result());
    DocumentState* state = _state.get();
    std::lock_guard lock(state->textMutex);
    if (const auto known = state->texts.find(pageNumber); known != state->texts.end()) {
        state->textOrder.remove(pageNumber);
        state->textOrder.push_front(pageNumber);
        return known->second;
    }
    const PageGeometry geometry = this->geometry(pageNumber);
    QFuture<Result> loading = runJob<Result>(
        *state->pool, Priority::text, pageNumber - 1, [pageNumber, geometry](Worker& worker, JobControl& control) {
            detail::ExtractedText extracted =
                detail::extractText(worker.ctx(), worker.doc(), pageNumber - 1, true, &control.cookie);
            return std::make_shared<const PageText>(pageNumber, std::move(extracted.text), std::move(extracted.boxes),
                                                    geometry);
        });
    state->texts.emplace(pageNumber, loading);
    state->textOrder.push_front(pageNumber);
    // Forget the least recently used pages that are loaded (pending ones are still wanted).
    while (state->textOrder.size() > keptPageTexts) {
        const int oldest = state->textOrder.back();
        if (!state->texts.at(oldest).isFinished()) break;
        state->texts.erase(oldest);
        state->textOrder.pop_back();
    }
    return loading;
}

QFuture<std::optional<QList<OutlineNode>>> PdfDocument::outline() {
    return runJob<std::optional<QList<OutlineNode>>>(
        *_state->pool, Priority::text, 0, [](Worker& worker, JobControl& control) -> std::optional<QList<OutlineNode>> {
            return detail::readOutline(worker.ctx(), worker.doc(), &control.cancelled);
        });
}

QFuture<std::optional<QList<PdfLink>>> PdfDocument::links(int pageNumber) {
    using Result = std::optional<QList<PdfLink>>;
    if (pageNumber < 1 || pageNumber > pageCount()) return QtFuture::makeReadyFuture(Result());
    return runJob<Result>(*_state->pool, Priority::text, pageNumber - 1, [pageNumber](Worker& worker,
                                                                                      JobControl&) -> Result {
        fz_context* ctx = worker.ctx();
        fz_document* doc = worker.doc();
        fz_page* page = nullptr;
        fz_link* first = nullptr;
        try {
            guarded(ctx, [&] {
                page = detail::loadPage(ctx, doc, pageNumber - 1);
                first = fz_load_links(ctx, page);
            });
        } catch (const MuPdfError&) {
            fz_drop_page(ctx, page);
            throw;
        }
        QList<PdfLink> links;
        for (fz_link* link = first; link; link = link->next) {
            PdfLink converted;
            converted.rect = QRectF(QPointF(link->rect.x0, link->rect.y0), QPointF(link->rect.x1, link->rect.y1));
            const char* uri = link->uri ? link->uri : "";
            if (fz_is_external_link(ctx, uri)) {
                converted.url = QString::fromUtf8(uri);
            } else if (*uri) {
                fz_location location{-1, -1};
                float x = NAN;
                float y = NAN;
                int target = -1;
                try {
                    guarded(ctx, [&] {
                        location = fz_resolve_link(ctx, doc, uri, &x, &y);
                        if (location.page >= 0) target = fz_page_number_from_location(ctx, doc, location);
                    });
                } catch (const MuPdfError&) {
                }
                if (target >= 0) {
                    PdfDest dest{target + 1, std::nullopt};
                    if (std::isfinite(x) && std::isfinite(y)) dest.point = QPointF(x, y);
                    converted.dest = dest;
                }
            }
            links << converted;
        }
        fz_drop_link(ctx, first);
        fz_drop_page(ctx, page);
        return links;
    });
}

namespace {

// Takes pages of the scan until its time slice is used up, then queues its successor.
void runScanSlice(const std::shared_ptr<detail::ScanRun>& run, DocumentState* state, Worker& worker, JobControl& control);

void queueScanJob(const std::shared_ptr<detail::ScanRun>& run, DocumentState* state) {
    if (run->cancelled.load() || run->nextPage.load() >= run->pageCount) return;
    // Submitted outside the scan's lock: a pool that is stopping discards the job at once.
    std::shared_ptr<JobControl> control = state->pool->submit(
        Priority::search, run->nextPage.load(),
        [run, state](Worker& worker, const std::shared_ptr<JobControl>& control) {
            runScanSlice(run, state, worker, *control);
        },
        [run](const std::shared_ptr<JobControl>& control) {
            // Nobody can read the pages: they count as pages without text, so that the scan ends.
            if (control->cancelled.load() || run->cancelled.load()) return;
            for (int page = run->nextPage.fetch_add(run->pageCount); page < run->pageCount; ++page) run->finish(page, {});
        });
    std::lock_guard lock(run->mutex);
    // Finished jobs leave the list as new ones come.
    std::erase_if(run->controls, [](const std::shared_ptr<JobControl>& held) { return held.use_count() == 1; });
    run->controls.push_back(std::move(control));
}

void runScanSlice(const std::shared_ptr<detail::ScanRun>& run, DocumentState* state, Worker& worker, JobControl& control) {
    const auto until = std::chrono::steady_clock::now() + detail::ScanRun::slice;
    while (!run->cancelled.load() && !control.cancelled.load()) {
        const int page = run->nextPage.fetch_add(1);
        if (page >= run->pageCount) return;
        const std::optional<QString> text = state->searchText(worker, page, control);
        if (!text) return;  // aborted: the scan or the document is going
        run->finish(page, run->matcher(page + 1, *text));
        if (std::chrono::steady_clock::now() >= until) break;
    }
    if (!control.cancelled.load()) queueScanJob(run, state);
}

}  // namespace

TextScan PdfDocument::scanText(Matcher matcher, QObject* receiver, Delivery deliver) {
    auto run = std::make_shared<detail::ScanRun>();
    run->pageCount = pageCount();
    run->results.resize(static_cast<size_t>(pageCount()));
    run->matcher = std::move(matcher);
    run->deliver = std::move(deliver);
    run->receiver = receiver;
    run->mailbox = _state->mailbox;
    // One job per worker; each hands on to the next when its slice is over.
    for (int i = 0; i < workerCount(); ++i) queueScanJob(run, _state.get());
    return TextScan(run);
}

}  // namespace pagora::pdf
