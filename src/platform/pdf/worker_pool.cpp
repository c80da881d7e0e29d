/*
 * Runs page jobs for one document on several threads fed from one ordered queue. Submitting a job
 * queues it and wakes the workers; one of them takes it, notes its control as running, and calls
 * its run callback or, if it was cancelled meanwhile, its discard callback. The queue's mutex
 * guards the jobs, the running slots and the open counts. Callbacks are called without it, since
 * they may come back to submit or cancel. Controls hold the queue only weakly, so they can outlive
 * the pool.
 */
#include "platform/pdf/worker_pool.h"

#include <algorithm>
#include <optional>

namespace pagora::pdf::detail {

void JobControl::cancel() {
    cancelled.store(true);
    // MuPDF reads this plain int on the worker's thread, hence the atomic store. It is set for
    // queued jobs too, as a worker may be about to start this one.
    __atomic_store_n(&cookie.abort, 1, __ATOMIC_RELAXED);
    const std::shared_ptr<JobQueue> queue = _queue.lock();
    if (!queue) return;
    std::optional<JobQueue::Job> removed;
    {
        std::lock_guard lock(queue->mutex);
        // The key is built under the lock because setPriority changes the priority and the key
        // together under it. The identity check matters because a control that never got into the
        // queue keeps sequence 0, the number the first job has.
        const auto it = queue->jobs.find({-priority.load(), _sequence});
        if (it != queue->jobs.end() && it->second.control.get() == this) {
            removed = std::move(it->second);
            queue->jobs.erase(it);
        }
    }
    if (removed && removed->discard) removed->discard(removed->control);
}

void JobControl::setPriority(int value) {
    const std::shared_ptr<JobQueue> queue = _queue.lock();
    if (!queue) {
        priority.store(value);
        return;
    }
    std::lock_guard lock(queue->mutex);
    const int old = priority.load();
    if (old == value) return;
    // Rekeys the job in place of a new submit, so it keeps its age: raised from 1 to 5, sequence
    // 12 goes from (-1, 12) to (-5, 12) and now sorts before (-1, 3). For a running job the node
    // is empty and only the stored value changes.
    auto node = queue->jobs.extract({-old, _sequence});
    priority.store(value);
    if (!node.empty()) {
        node.key() = {-value, _sequence};
        queue->jobs.insert(std::move(node));
    }
}

Worker::~Worker() {
    // The lists need the context, which belongs to `document` and goes only after this body has
    // run.
    for (const CachedList& cached : _lists) fz_drop_display_list(ctx(), cached.list);
}

// Either variant of the page counts, with or without markups, so this is a hint for choosing a job
// and not a promise that displayList will find its list.
bool Worker::hasDisplayList(int pageIndex) const {
    return std::any_of(_lists.begin(), _lists.end(), [&](const CachedList& c) { return c.pageIndex == pageIndex; });
}

fz_display_list* Worker::displayList(int pageIndex, fz_cookie* cookie, bool markups) {
    const auto found = std::find_if(_lists.begin(), _lists.end(), [&](const CachedList& c) {
        return c.pageIndex == pageIndex && c.markups == markups;
    });
    if (found != _lists.end()) {
        const CachedList hit = *found;
        _lists.erase(found);
        _lists.push_front(hit);
        return hit.list;
    }
    // If this throws, the cache is untouched. The new list goes in front before the trim, so the
    // trim cannot drop it. The cache keeps ownership: a caller may use the pointer only until
    // later recordings push it out.
    fz_display_list* list = recordDisplayList(ctx(), doc(), pageIndex, cookie, markups);
    _lists.push_front({pageIndex, markups, list});
    while (_lists.size() > maxLists) {
        fz_drop_display_list(ctx(), _lists.back().list);
        _lists.pop_back();
    }
    return list;
}

WorkerPool::WorkerPool(QString path, QByteArray password, int workerCount, OpenedDocument first, size_t storeBytes)
    : _path(std::move(path)), _password(std::move(password)), _storeBytes(storeBytes),
      _queue(std::make_shared<JobQueue>()) {
    workerCount = std::max(1, workerCount);
    _workers.push_back(std::make_unique<Worker>(std::move(first)));
    // Only the first worker starts with the document handed in; the others open theirs on their
    // own threads.
    for (int i = 1; i < workerCount; ++i) _workers.push_back(std::make_unique<Worker>());
    // Workers and running slots must be complete before the first thread starts, because loop
    // reaches them by index.
    _running.resize(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i) _threads.emplace_back([this, i] { loop(i); });
}

WorkerPool::~WorkerPool() {
    // If stop was called before, this gets an empty map, and discarding the queued jobs was up to
    // that caller.
    for (auto& [key, job] : stop())
        if (job.discard) job.discard(job.control);
    for (std::thread& thread : _threads) thread.join();
}

std::map<JobQueue::Key, JobQueue::Job> WorkerPool::stop() {
    std::map<JobQueue::Key, JobQueue::Job> left;
    {
        std::lock_guard lock(_queue->mutex);
        if (_queue->stopping) return left;
        _queue->stopping = true;
        left.swap(_queue->jobs);
        // A page being drawn for a document that is closing is not worth waiting for.
        for (const auto& running : _running) {
            if (!running) continue;
            running->cancelled.store(true);
            __atomic_store_n(&running->cookie.abort, 1, __ATOMIC_RELAXED);
        }
    }
    _queue->wake.notify_all();
    _openedChanged.notify_all();
    return left;
}

std::shared_ptr<JobControl> WorkerPool::submit(int priority, int pageIndex, Run run, Discard discard) {
    auto control = std::make_shared<JobControl>();
    control->priority.store(priority);
    control->_queue = _queue;
    {
        std::lock_guard lock(_queue->mutex);
        if (!_queue->stopping) {
            control->_sequence = _queue->nextSequence++;
            _queue->jobs.emplace(JobQueue::Key{-priority, control->_sequence},
                                 JobQueue::Job{control, pageIndex, std::move(run), std::move(discard)});
            // A moved-from std::function is in an unspecified state, so it is cleared by hand; a
            // callback still set below then means that the job was not queued.
            discard = nullptr;
        }
    }
    if (discard) {
        // Runs on the calling thread before submit returns, so the callback must use the control
        // it is passed.
        discard(control);
        return control;
    }
    // All: a worker that could not open the document waits on the same condition for other work.
    _queue->wake.notify_all();
    return control;
}

bool WorkerPool::waitUntilOpen(int timeoutMs) {
    std::unique_lock lock(_queue->mutex);
    // Failed attempts count too, so true does not mean that any worker can run jobs; false means
    // the time ran out.
    return _openedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return _opened == workerCount(); });
}

// Needs the lock held and at least one job queued. With keys (-5, 10), (-5, 11) and (-1, 2), only
// the first two are looked at; if this worker holds neither page, the oldest, (-5, 10), is taken.
std::optional<JobQueue::Job> WorkerPool::next(Worker& worker, std::unique_lock<std::mutex>&) {
    auto& jobs = _queue->jobs;
    auto best = jobs.begin();
    // Among the oldest jobs of the top priority, one whose page this worker has parsed already.
    int looked = 0;
    for (auto it = jobs.begin(); it != jobs.end() && it->first.first == best->first.first && looked < 8; ++it, ++looked) {
        if (worker.hasDisplayList(it->second.pageIndex)) {
            best = it;
            break;
        }
    }
    std::optional<JobQueue::Job> job(std::move(best->second));
    jobs.erase(best);
    return job;
}

void WorkerPool::loop(int index) {
    Worker& worker = *_workers[static_cast<size_t>(index)];
    JobQueue& queue = *_queue;
    // Open at once rather than at the first job, so that the first pages need not wait for it.
    if (!worker.document.ctx) worker.document = OpenedDocument::open(_path, _password, _storeBytes);
    const bool usable = worker.isOpen();
    {
        std::lock_guard lock(queue.mutex);
        ++_opened;
        if (usable) ++_available;
    }
    _openedChanged.notify_all();
    queue.wake.notify_all();
    for (;;) {
        std::optional<JobQueue::Job> job;
        std::map<JobQueue::Key, JobQueue::Job> failed;
        {
            std::unique_lock lock(queue.mutex);
            if (usable) {
                queue.wake.wait(lock, [&] { return queue.stopping || !queue.jobs.empty(); });
                if (queue.stopping) return;
                job = next(worker, lock);
                // Done under the same lock as taking the job, so that stop finds it either in the
                // queue or here, never in between.
                _running[static_cast<size_t>(index)] = job->control;
            } else {
                // Jobs are left to the workers that could open the file; only when none could are
                // they given up here, so that their owners hear of it.
                queue.wake.wait(lock, [&] {
                    return queue.stopping || (_opened == workerCount() && _available == 0 && !queue.jobs.empty());
                });
                if (queue.stopping) return;
                failed.swap(queue.jobs);
            }
        }
        for (auto& [key, gone] : failed)
            if (gone.discard) gone.discard(gone.control);
        if (!job) continue;

        // A cancel that came after the job left the queue cannot discard it, so that falls to this
        // check. Nothing here catches exceptions: one leaving a callback would end the program.
        if (!job->control->cancelled.load())
            job->run(worker, job->control);
        else if (job->discard)
            job->discard(job->control);
        // Declared last, this lock is released first, so the job and whatever its callbacks hold
        // are destroyed without it.
        std::lock_guard lock(queue.mutex);
        _running[static_cast<size_t>(index)].reset();
    }
}

}  // namespace pagora::pdf::detail
