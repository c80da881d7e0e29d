#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

namespace pagora::test {

// Runs the event loop until `task` ends and returns its result; a failure of the task is
// rethrown here (QCoro::waitFor would wait forever instead). Gives up after `timeoutMs`.
template <typename T>
T await(QCoro::Task<T>&& task, int timeoutMs = 10000) {
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    runner();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (failure) std::rethrow_exception(failure);
    if (!done) throw std::runtime_error("task did not finish in time");
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace pagora::test
