#include "platform/pdf/worker_pool.h"

#include <algorithm>
#include <optional>

namespace pagora::pdf::detail {

Worker::~Worker() {
    for (const CachedList& cached : _lists) fz_drop_display_list(ctx(), cached.list);
}

bool Worker::hasDisplayList(int pageIndex) const {
    return std::any_of(_lists.begin(), _lists.end(), [&](const CachedList& c) { return c.pageIndex == pageIndex; });
}

fz_display_list* Worker::displayList(int pageIndex) {
    const auto found =
        std::find_if(_lists.begin(), _lists.end(), [&](const CachedList& c) { return c.pageIndex == pageIndex; });
    if (found != _lists.end()) {
        const CachedList hit = *found;
        _lists.erase(found);
        _lists.push_front(hit);
        return hit.list;
    }
    fz_context* context = ctx();
    fz_document* document = doc();
    fz_display_list* list = nullptr;
    fz_page* page = nullptr;
    try {
        guarded(context, [&] {
            page = fz_load_page(context, document, pageIndex);
            list = fz_new_display_list_from_page(context, page);
        });
    } catch (const MuPdfError&) {
        fz_drop_page(context, page);
        throw;
    }
    fz_drop_page(context, page);
    _lists.push_front({pageIndex, list});
    while (_lists.size() > maxLists) {
        fz_drop_display_list(context, _lists.back().list);
        _lists.pop_back();
    }
    return list;
}

WorkerPool::WorkerPool(QString path, QByteArray password, int workerCount, OpenedDocument first, size_t storeBytes)
    : _path(std::move(path)), _password(std::move(password)), _storeBytes(storeBytes) {
    workerCount = std::max(1, workerCount);
    _workers.push_back(std::make_unique<Worker>(std::move(first)));
    for (int i = 1; i < workerCount; ++i) _workers.push_back(std::make_unique<Worker>());
    _running.resize(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i) _threads.emplace_back([this, i] { loop(i); });
}

WorkerPool::~WorkerPool() {
    std::deque<Job> leftover;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        leftover.swap(_queue);
        // A page being drawn for a document that is closing is not worth waiting for.
        for (const auto& running : _running)
            if (running) running->cancel();
    }
    _wake.notify_all();
    for (Job& job : leftover) {
        job.control->cancel();
        if (job.discard) job.discard();
    }
    for (std::thread& thread : _threads) thread.join();
}

std::shared_ptr<JobControl> WorkerPool::submit(int priority, int pageIndex, Run run, Discard discard) {
    auto control = std::make_shared<JobControl>();
    control->priority.store(priority);
    {
        std::lock_guard lock(_mutex);
        if (_stopping) {
            if (discard) discard();
            return control;
        }
        _queue.push_back({control, pageIndex, std::move(run), std::move(discard)});
    }
    _wake.notify_one();
    return control;
}

bool WorkerPool::waitUntilOpen(int timeoutMs) {
    std::unique_lock lock(_mutex);
    return _openedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return _opened == workerCount(); });
}

void WorkerPool::loop(int index) {
    Worker& worker = *_workers[static_cast<size_t>(index)];
    // Open at once rather than at the first job, so that the first pages need not wait for it.
    if (!worker.document.ctx) worker.document = OpenedDocument::open(_path, _password, _storeBytes);
    {
        std::lock_guard lock(_mutex);
        ++_opened;
    }
    _openedChanged.notify_all();
    for (;;) {
        std::vector<Job> dropped;
        std::optional<Job> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_stopping) return;
            for (auto it = _queue.begin(); it != _queue.end();) {
                if (it->control->cancelled.load()) {
                    dropped.push_back(std::move(*it));
                    it = _queue.erase(it);
                } else {
                    ++it;
                }
            }
            auto best = _queue.end();
            int bestPriority = 0;
            bool bestHasList = false;
            for (auto it = _queue.begin(); it != _queue.end(); ++it) {
                const int priority = it->control->priority.load();
                if (best != _queue.end() && (priority < bestPriority || (priority == bestPriority && bestHasList)))
                    continue;
                const bool hasList = worker.hasDisplayList(it->pageIndex);
                if (best == _queue.end() || priority > bestPriority || hasList) {
                    best = it;
                    bestPriority = priority;
                    bestHasList = hasList;
                }
            }
            if (best != _queue.end()) {
                job = std::move(*best);
                _queue.erase(best);
                _running[static_cast<size_t>(index)] = job->control;
            }
        }
        for (Job& gone : dropped)
            if (gone.discard) gone.discard();
        if (!job) continue;

        if (worker.isOpen() && !job->control->cancelled.load())
            job->run(worker, job->control);
        else if (job->discard)
            job->discard();
        std::lock_guard lock(_mutex);
        _running[static_cast<size_t>(index)].reset();
    }
}

}  // namespace pagora::pdf::detail
