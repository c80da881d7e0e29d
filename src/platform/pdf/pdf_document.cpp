#include "platform/pdf/pdf_document.h"

#include "platform/pdf/worker_pool.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cmath>
#include <list>
#include <map>

#include <sys/mman.h>

namespace pagora::pdf {

using detail::guarded;
using detail::JobControl;
using detail::MuPdfError;
using detail::Worker;
using detail::WorkerPool;

namespace detail {

struct DocumentState {
    QString path;
    QList<PageGeometry> pages;
    std::shared_ptr<RenderCache> cache;
    // Lives on the document's thread; results from the workers are queued through it, and it
    // outlives the workers, so posting to it is always safe.
    std::unique_ptr<QObject> mailbox;

    std::mutex textMutex;
    std::map<int, QFuture<std::shared_ptr<const PageText>>> texts;  // by page number
    std::list<int> textOrder;                                       // most recent first

    std::mutex searchMutex;
    std::vector<std::optional<QString>> searchTexts;  // plain page texts, kept for every search

    std::unique_ptr<WorkerPool> pool;  // declared last: its threads stop before the rest goes

    QString searchText(Worker& worker, int pageIndex);
};

struct ScanRun {
    std::mutex mutex;
    std::atomic<bool> cancelled{false};
    std::vector<std::optional<QList<PdfTextMatch>>> results;
    int next = 0;
    std::vector<std::shared_ptr<JobControl>> controls;
    PdfDocument::Matcher matcher;
    PdfDocument::Delivery deliver;
    QPointer<QObject> receiver;
    QObject* mailbox = nullptr;

    void complete(int pageIndex, QList<PdfTextMatch> matches);
};

QString DocumentState::searchText(Worker& worker, int pageIndex) {
    {
        std::lock_guard lock(searchMutex);
        if (const auto& known = searchTexts[static_cast<size_t>(pageIndex)]) return *known;
    }
    QString text;
    try {
        text = extractText(worker.ctx(), worker.doc(), pageIndex, false).text;
    } catch (const MuPdfError&) {
        // A page that cannot be read has no text to find.
    }
    std::lock_guard lock(searchMutex);
    searchTexts[static_cast<size_t>(pageIndex)] = text;
    return text;
}

void ScanRun::complete(int pageIndex, QList<PdfTextMatch> matches) {
    std::lock_guard lock(mutex);
    results[static_cast<size_t>(pageIndex)] = std::move(matches);
    QList<PdfTextMatch> batch;
    int last = -1;
    while (next < static_cast<int>(results.size()) && results[static_cast<size_t>(next)]) {
        batch += *results[static_cast<size_t>(next)];
        results[static_cast<size_t>(next)]->clear();
        last = next++;
    }
    if (last < 0 || cancelled.load()) return;
    // Posted under the lock, so that batches arrive in page order.
    QMetaObject::invokeMethod(
        mailbox,
        [target = receiver, deliver = deliver, last, batch = std::move(batch)] {
            if (target) deliver(last + 1, batch);
        },
        Qt::QueuedConnection);
}

}  // namespace detail

using detail::DocumentState;

namespace {

constexpr size_t storeBytesPerWorker = 64u << 20;
constexpr size_t keptPageTexts = 64;

int defaultWorkerCount() { return std::clamp(QThread::idealThreadCount(), 1, 2); }

// Same content, same pages: the size, the first and the last 64 KiB (which hold the header,
// the trailer and the last cross-reference section) identify a PDF well enough to reuse its
// page sizes.
QByteArray contentKey(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    constexpr qint64 span = 65536;
    QCryptographicHash hash(QCryptographicHash::Md5);
    const qint64 size = file.size();
    hash.addData(QByteArray::number(size));
    hash.addData(file.read(span));
    if (size > span) {
        file.seek(std::max(span, size - span));
        hash.addData(file.readAll());
    }
    return hash.result();
}

struct GeometryMemory {
    std::mutex mutex;
    QHash<QByteArray, QList<PageGeometry>> byContent;
};

GeometryMemory& geometryMemory() {
    static GeometryMemory memory;
    return memory;
}

// Runs `work` on a worker and hands back its result; a job that never runs, or fails in MuPDF,
// gives a default value.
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
            promise->addResult(std::move(value));
            promise->finish();
        },
        [promise] {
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
    static constexpr size_t kept = 128u << 20;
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
    const qsizetype bytesPerLine = (size.width() * 3 + 3) / 4 * 4;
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

QImage renderTile(Worker& worker, JobControl& control, int pageIndex, float scale, const QRect& tile, qint64* cost) {
    fz_context* ctx = worker.ctx();
    fz_display_list* list = worker.displayList(pageIndex);
    const fz_matrix ctm = fz_scale(scale, scale);
    const fz_irect page = fz_round_rect(fz_transform_rect(fz_bound_display_list(ctx, list), ctm));
    const fz_irect box = fz_make_irect(page.x0 + tile.left(), page.y0 + tile.top(), page.x0 + tile.left() + tile.width(),
                                       page.y0 + tile.top() + tile.height());
    QImage image = newPageImage(tile.size(), cost);
    if (image.isNull()) return {};
    unsigned char* samples = image.bits();
    const int stride = static_cast<int>(image.bytesPerLine());

    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    bool drawn = false;
    fz_var(pixmap);
    fz_var(device);
    fz_var(drawn);
    fz_try(ctx) {
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), tile.width(), tile.height(), nullptr, 0, stride,
                                         samples);
        pixmap->x = box.x0;
        pixmap->y = box.y0;
        fz_clear_pixmap_with_value(ctx, pixmap, 0xFF);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        // The scissor is in device space: the tile's own pixels.
        fz_run_display_list(ctx, list, device, ctm, fz_rect_from_irect(box), &control.cookie);
        fz_close_device(ctx, device);
        drawn = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) {
        drawn = false;
    }
    if (!drawn || control.cancelled.load()) return {};
    return image;
}

QList<OutlineNode> convertOutline(fz_context* ctx, fz_document* doc, fz_outline* node) {
    QList<OutlineNode> nodes;
    for (; node; node = node->next) {
        OutlineNode converted;
        converted.title = QString::fromUtf8(node->title ? node->title : "");
        if (node->uri && node->page.page >= 0) {
            int pageIndex = -1;
            try {
                guarded(ctx, [&] { pageIndex = fz_page_number_from_location(ctx, doc, node->page); });
            } catch (const MuPdfError&) {
            }
            if (pageIndex >= 0) {
                PdfDest dest{pageIndex + 1, std::nullopt};
                if (std::isfinite(node->x) && std::isfinite(node->y)) dest.point = QPointF(node->x, node->y);
                converted.dest = dest;
            }
        }
        converted.children = convertOutline(ctx, doc, node->down);
        nodes << converted;
    }
    return nodes;
}

}  // namespace

void RenderTicket::cancel() {
    if (_control) _control->cancel();
}

void RenderTicket::setPriority(int priority) {
    if (_control) _control->priority.store(priority);
}

void TextScan::cancel() {
    if (!_run) return;
    _run->cancelled.store(true);
    for (const auto& control : _run->controls) control->cancel();
}

PdfDocument::PdfDocument(std::unique_ptr<DocumentState> state) : _state(std::move(state)) {}

PdfDocument::~PdfDocument() {
    _state->pool.reset();
    // The closed document's images are free now; give back what no other document takes soon.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(ImageMemory::idleRelease + std::chrono::seconds(1), app,
                           [] { ImageMemory::instance().releaseIdle(); });
}

PdfDocument::OpenResult PdfDocument::openBlocking(const QString& path, const QByteArray& password, Options options,
                                                  QThread* home) {
    const int workers = options.workers > 0 ? options.workers : defaultWorkerCount();
    const QByteArray key = password.isEmpty() ? contentKey(path) : QByteArray();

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
    state->mailbox = std::make_unique<QObject>();
    state->mailbox->moveToThread(home ? home : QThread::currentThread());
    state->pool = std::make_unique<WorkerPool>(path, password, workers, std::move(first), storeBytesPerWorker);
    return {std::shared_ptr<PdfDocument>(new PdfDocument(std::move(state))), OpenError::none};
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

int PdfDocument::workerCount() const { return _state->pool->workerCount(); }

bool PdfDocument::waitUntilWorkersReady(int timeoutMs) { return _state->pool->waitUntilOpen(timeoutMs); }

void PdfDocument::forgetKnownPages() {
    std::lock_guard lock(geometryMemory().mutex);
    geometryMemory().byContent.clear();
}

RenderCache& PdfDocument::cache() { return *_state->cache; }

QRect PdfDocument::renderRect(int pageNumber, qreal scale) const {
    // MuPDF's own rounding of the scaled page box.
    const QSizeF size = geometry(pageNumber).size();
    const float s = static_cast<float>(scale);
    const int width = static_cast<int>(std::ceil(static_cast<float>(size.width()) * s - 0.001f));
    const int height = static_cast<int>(std::ceil(static_cast<float>(size.height()) * s - 0.001f));
    return QRect(0, 0, std::max(width, 0), std::max(height, 0));
}

namespace {

RenderCache::Key cacheKey(const PdfDocument& document, const RenderRequest& request) {
    const qreal scale = request.zoom * request.devicePixelRatio;
    const QRect whole = document.renderRect(request.pageNumber, scale);
    const QRect tile = request.tile.isNull() ? whole : request.tile.intersected(whole);
    return {request.pageNumber, static_cast<int>(std::lround(scale * 1000)),
            static_cast<int>(std::lround(request.devicePixelRatio * 1000)), tile};
}

}  // namespace

std::optional<QImage> PdfDocument::cachedImage(const RenderRequest& request) const {
    if (request.pageNumber < 1 || request.pageNumber > pageCount()) return std::nullopt;
    return _state->cache->find(cacheKey(*this, request));
}

RenderTicket PdfDocument::render(const RenderRequest& request, QObject* receiver,
                                 std::function<void(const QImage&)> done) {
    if (request.pageNumber < 1 || request.pageNumber > pageCount()) return {};
    const RenderCache::Key key = cacheKey(*this, request);
    if (key.tile.isEmpty()) return {};
    const float scale = static_cast<float>(request.zoom * request.devicePixelRatio);
    const qreal ratio = request.devicePixelRatio;
    const int pageIndex = request.pageNumber - 1;
    QPointer<QObject> target(receiver);
    QObject* mailbox = _state->mailbox.get();
    std::shared_ptr<RenderCache> cache = _state->cache;
    return RenderTicket(_state->pool->submit(
        request.priority, pageIndex, [=](Worker& worker, const std::shared_ptr<JobControl>& control) {
            QImage image;
            qint64 cost = 0;
            try {
                image = renderTile(worker, *control, pageIndex, scale, key.tile, &cost);
            } catch (const MuPdfError&) {
                return;
            }
            if (image.isNull()) return;
            image.setDevicePixelRatio(ratio);
            cache->insert(key, image, cost);
            QMetaObject::invokeMethod(
                mailbox,
                [target, done, image, control] {
                    if (target && !control->cancelled.load()) done(image);
                },
                Qt::QueuedConnection);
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
    QFuture<Result> loading =
        runJob<Result>(*state->pool, Priority::text, pageNumber - 1, [pageNumber, geometry](Worker& worker, JobControl&) {
            detail::ExtractedText extracted = detail::extractText(worker.ctx(), worker.doc(), pageNumber - 1, true);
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

QFuture<QList<OutlineNode>> PdfDocument::outline() {
    return runJob<QList<OutlineNode>>(*_state->pool, Priority::text, 0, [](Worker& worker, JobControl&) {
        fz_context* ctx = worker.ctx();
        fz_outline* root = nullptr;
        guarded(ctx, [&] { root = fz_load_outline(ctx, worker.doc()); });
        QList<OutlineNode> nodes = convertOutline(ctx, worker.doc(), root);
        fz_drop_outline(ctx, root);
        return nodes;
    });
}

QFuture<QList<PdfLink>> PdfDocument::links(int pageNumber) {
    if (pageNumber < 1 || pageNumber > pageCount()) return QtFuture::makeReadyFuture(QList<PdfLink>());
    return runJob<QList<PdfLink>>(*_state->pool, Priority::text, pageNumber - 1, [pageNumber](Worker& worker,
                                                                                             JobControl&) {
        fz_context* ctx = worker.ctx();
        fz_document* doc = worker.doc();
        fz_page* page = nullptr;
        fz_link* first = nullptr;
        try {
            guarded(ctx, [&] {
                page = fz_load_page(ctx, doc, pageNumber - 1);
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

TextScan PdfDocument::scanText(Matcher matcher, QObject* receiver, Delivery deliver) {
    auto run = std::make_shared<detail::ScanRun>();
    run->results.resize(static_cast<size_t>(pageCount()));
    run->matcher = std::move(matcher);
    run->deliver = std::move(deliver);
    run->receiver = receiver;
    run->mailbox = _state->mailbox.get();
    DocumentState* state = _state.get();
    run->controls.reserve(static_cast<size_t>(pageCount()));
    for (int index = 0; index < pageCount(); ++index) {
        run->controls.push_back(state->pool->submit(
            Priority::search, index,
            [run, state, index](Worker& worker, const std::shared_ptr<JobControl>&) {
                if (run->cancelled.load()) return;
                const QString text = state->searchText(worker, index);
                run->complete(index, run->matcher(index + 1, text));
            },
            // A page no worker could read still counts, so the pages after it are delivered.
            [run, index] { run->complete(index, {}); }));
    }
    return TextScan(run);
}

}  // namespace pagora::pdf
