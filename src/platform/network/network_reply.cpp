#include "platform/network/network_reply.h"

#include <QCoreApplication>
#include <QPointer>

#include <coroutine>

namespace pagora::net {

namespace {

// Resumes its coroutine once, from a posted event, when the reply finishes or is destroyed.
class Settled {
public:
    explicit Settled(QNetworkReply* reply) : _reply(reply) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        auto resumed = std::make_shared<bool>(false);
        const auto resumeLater = [waiting, resumed] {
            if (*resumed) return;
            *resumed = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        if (!_reply || _reply->isFinished()) {
            resumeLater();
            return;
        }
        // No context object: both connections go with the reply.
        QObject::connect(_reply, &QNetworkReply::finished, resumeLater);
        QObject::connect(_reply, &QObject::destroyed, resumeLater);
    }

    QNetworkReply* await_resume() const noexcept { return _reply.data(); }

private:
    QPointer<QNetworkReply> _reply;
};

}  // namespace

QCoro::Task<QNetworkReply*> finished(QNetworkReply* reply) {
    QNetworkReply* settled = co_await Settled(reply);
    co_return settled;
}

}  // namespace pagora::net
