// Waiting for a reply: the waiter resumes from the event loop, never inside the reply's own
// signals, and also when the reply is destroyed before it finished.
#include "platform/network/network_reply.h"
#include "support/fake_service.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace pagora;

class TestNetworkReply : public QObject {
    Q_OBJECT
private slots:
    void anAbortResumesTheWaiterAfterItReturns();
    void aReplyDestroyedUnfinishedResumesWithNothing();
    void aFinishedReplyIsHandedBack();
};

namespace {

struct Waiter {
    bool resumed = false;
    QNetworkReply* got = nullptr;
    QCoro::Task<> wait(QNetworkReply* reply, std::function<void()> then = {}) {
        got = co_await net::finished(reply);
        resumed = true;
        if (then) then();
    }
};

}  // namespace

void TestNetworkReply::anAbortResumesTheWaiterAfterItReturns() {
    test::SilentServer silent;
    auto* manager = new QNetworkAccessManager();
    QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(silent.base())));
    Waiter waiter;
    // What crashed before: the waiter drops the manager, which owns the reply, at once.
    waiter.wait(reply, [manager] { delete manager; });
    QTRY_VERIFY(silent.hasPendingConnections());
    reply->abort();  // raises finished from inside abort()
    QVERIFY(!waiter.resumed);
    QTRY_VERIFY(waiter.resumed);
    QCOMPARE(waiter.got, reply);
}

void TestNetworkReply::aReplyDestroyedUnfinishedResumesWithNothing() {
    test::SilentServer silent;
    auto manager = std::make_unique<QNetworkAccessManager>();
    Waiter waiter;
    waiter.wait(manager->get(QNetworkRequest(QUrl(silent.base()))));
    QTRY_VERIFY(silent.hasPendingConnections());
    manager.reset();  // takes the unfinished reply with it
    QTRY_VERIFY(waiter.resumed);
    QCOMPARE(waiter.got, nullptr);
}

void TestNetworkReply::aFinishedReplyIsHandedBack() {
    test::FakeService service;
    service.answer(QStringLiteral("/ok"), "text/plain", "fine");
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(service.base() + QStringLiteral("/ok"))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait());
    // Already finished when waited for: still handed back, from the event loop.
    Waiter waiter;
    waiter.wait(reply);
    QVERIFY(!waiter.resumed);
    QTRY_VERIFY(waiter.resumed);
    QCOMPARE(waiter.got, reply);
    QCOMPARE(reply->readAll(), QByteArray("fine"));
    reply->deleteLater();
}

QTEST_GUILESS_MAIN(TestNetworkReply)
#include "test_network_reply.moc"
