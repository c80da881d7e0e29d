#pragma once

#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QObject>

#include <memory>

namespace pagora::net {

// Waits until `reply` has finished and hands it back, or hands back nullptr when the reply was
// destroyed first (its manager went away).
//
// The caller resumes from the event loop, never inside the reply's own signals: Qt raises
// `finished` from inside `abort()` (a time-out, or an abort of ours) and goes on using the reply
// after that signal returns, so code that runs there must not delete the reply, its manager or
// anything that owns them. Here, by the time the caller resumes, Qt is done with the reply and the
// caller may drop anything. Call on the thread of the application's event loop. The reply is still
// the caller's to delete, with `deleteLater`.
QCoro::Task<QNetworkReply*> finished(QNetworkReply* reply);

// Deletes an object once the events already queued have been handled. For network access
// managers: the replies they own are never deleted from inside one of their own signals.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};
template <typename T>
using LaterPtr = std::unique_ptr<T, DeleteLater>;

}  // namespace pagora::net
