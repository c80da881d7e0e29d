#pragma once

// Internal to the PDF layer.

#include "platform/pdf/mupdf_support.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pagora::pdf::detail {

struct JobQueue;

// What the owner of a queued or running job can change: its priority, and cancelling it. A job
// cancelled while queued leaves the queue at once; a running one is aborted through its cookie.
struct JobControl {
    std::atomic<bool> cancelled{false};
    std::atomic<int> priority{0};
    fz_cookie cookie{};  // MuPDF polls `abort` while it interprets a page

    void cancel();
    void setPriority(int value);

private:
    friend class WorkerPool;
    std::weak_ptr<JobQueue> _queue;
    std::uint64_t _sequence = 0;
};

// The MuPDF state of one worker thread: its own context and document, and the display lists
// of the pages it rendered last, so that another zoom of a page does not parse it again.
class Worker {
public:
    explicit Worker(OpenedDocument document = {}) : document(std::move(document)) {}
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    fz_context* ctx() const { return document.ctx; }
    fz_document* doc() const { return document.doc; }
    bool isOpen() const { return document.doc && document.error == OpenError::none; }

    // The page's display list (0-based index), with or without its markups (see
    // recordDisplayList), recorded on first use; `cookie` aborts the recording. Throws MuPdfError.
    fz_display_list* displayList(int pageIndex, fz_cookie* cookie = nullptr, bool markups = true);
    bool hasDisplayList(int pageIndex) const;

    OpenedDocument document;

private:
    struct CachedList {
        int pageIndex;
        bool markups;
        fz_display_list* list;
    };
    std::deque<CachedList> _lists;  // most recent first
    static constexpr size_t maxLists = 3;  // a vector-heavy page's list can take megabytes
};

// Jobs by priority (highest first), then by age (oldest first).
struct JobQueue {
    using Run = std::function<void(Worker&, const std::shared_ptr<JobControl>&)>;
    using Discard = std::function<void(const std::shared_ptr<JobControl>&)>;  // the job will never run
    struct Job {
        std::shared_ptr<JobControl> control;
        int pageIndex;
        Run run;
        Discard discard;
    };
    using Key = std::pair<int, std::uint64_t>;  // (-priority, sequence)

    std::mutex mutex;
    std::condition_variable wake;
    std::map<Key, Job> jobs;
    std::uint64_t nextSequence = 0;
    bool stopping = false;
};

// Worker threads for one document. Each opens the document in a context of its own (MuPDF
// serialises allocations within a context family, which makes shared contexts slower on text-heavy
// pages). Jobs run highest priority first, oldest first among equals, preferring pages whose
// display list the worker already holds. Jobs that cannot run (the pool is stopping, or no worker
// could open the file) are discarded, so that their owners always hear back.
class WorkerPool {
public:
    using Run = JobQueue::Run;
    using Discard = JobQueue::Discard;

    WorkerPool(QString path, QByteArray password, int workerCount, OpenedDocument first, size_t storeBytes);
    // Stops (if not yet) and waits for the threads.
    ~WorkerPool();

    // Safe from any thread, also from a running job.
    std::shared_ptr<JobControl> submit(int priority, int pageIndex, Run run, Discard discard = {});
    int workerCount() const { return static_cast<int>(_threads.size()); }
    // Waits until every worker has tried to open its document (they do so as soon as they start).
    bool waitUntilOpen(int timeoutMs);

    // Takes no new jobs, aborts the running ones and hands back the queued ones to be discarded;
    // returns at once.
    std::map<JobQueue::Key, JobQueue::Job> stop();

private:
    void loop(int index);
    std::optional<JobQueue::Job> next(Worker& worker, std::unique_lock<std::mutex>& lock);

    const QString _path;
    const QByteArray _password;
    const size_t _storeBytes;
    std::shared_ptr<JobQueue> _queue;
    int _opened = 0;     // workers that tried to open the document
    int _available = 0;  // workers that succeeded
    std::condition_variable _openedChanged;
    std::vector<std::unique_ptr<Worker>> _workers;
    std::vector<std::shared_ptr<JobControl>> _running;  // per worker, so that stopping aborts them
    std::vector<std::thread> _threads;
};

}  // namespace pagora::pdf::detail
