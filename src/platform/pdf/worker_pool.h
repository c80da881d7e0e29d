#pragma once

// Internal to the PDF layer.

#include "platform/pdf/mupdf_support.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pagora::pdf::detail {

// What the owner of a queued or running job can change: its priority, and cancelling it.
struct JobControl {
    std::atomic<bool> cancelled{false};
    std::atomic<int> priority{0};
    fz_cookie cookie{};  // MuPDF polls `abort` between display-list nodes

    void cancel() {
        cancelled.store(true);
        __atomic_store_n(&cookie.abort, 1, __ATOMIC_RELAXED);
    }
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

    // The page's display list (0-based index), recorded on first use. Throws MuPdfError.
    fz_display_list* displayList(int pageIndex);
    bool hasDisplayList(int pageIndex) const;

    OpenedDocument document;

private:
    struct CachedList {
        int pageIndex;
        fz_display_list* list;
    };
    std::deque<CachedList> _lists;  // most recent first
    static constexpr size_t maxLists = 8;  // a vector-heavy page's list can take megabytes
};

// Worker threads for one document. Each opens the document in a context of its own (MuPDF
// serialises allocations within a context family, which makes shared contexts slower on text-heavy
// pages). Jobs run highest priority first, oldest first among equals, preferring pages whose
// display list the worker already holds.
class WorkerPool {
public:
    using Run = std::function<void(Worker&, const std::shared_ptr<JobControl>&)>;
    using Discard = std::function<void()>;  // the job will never run

    WorkerPool(QString path, QByteArray password, int workerCount, OpenedDocument first, size_t storeBytes);
    ~WorkerPool();

    std::shared_ptr<JobControl> submit(int priority, int pageIndex, Run run, Discard discard = {});
    int workerCount() const { return static_cast<int>(_threads.size()); }
    // Waits until every worker has opened its document (they do so as soon as they start).
    bool waitUntilOpen(int timeoutMs);

private:
    struct Job {
        std::shared_ptr<JobControl> control;
        int pageIndex;
        Run run;
        Discard discard;
    };

    void loop(int index);

    const QString _path;
    const QByteArray _password;
    const size_t _storeBytes;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _queue;
    bool _stopping = false;
    int _opened = 0;
    std::condition_variable _openedChanged;
    std::vector<std::unique_ptr<Worker>> _workers;
    std::vector<std::shared_ptr<JobControl>> _running;  // per worker, so that closing aborts them
    std::vector<std::thread> _threads;
};

}  // namespace pagora::pdf::detail
