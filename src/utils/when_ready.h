#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>

#include <utility>

namespace pagora {

// Runs `done(result)` on the UI thread when `future` finishes, unless `receiver` is gone by then.
// (Qt 6.4's QFuture::then(context, ...) asserts when the context dies first.)
template <typename T, typename Done>
void whenReady(QFuture<T> future, QObject* receiver, Done done) {
    future.then([target = QPointer<QObject>(receiver), done = std::move(done)](T result) mutable {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, done = std::move(done), result = std::move(result)]() mutable {
                if (target) done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace pagora
