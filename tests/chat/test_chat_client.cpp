// The chat client against a fake chat-completions service on 127.0.0.1.

#include "chat/chat_answers.h"
#include "chat/chat_client.h"
#include "support/await.h"
#include "support/fake_service.h"

#include <QtTest>

using namespace pagora;
using namespace pagora::chat;

// Checks the client from both ends: what it sends, as recorded by a fake service on this machine,
// and what it makes of the answer. A service is given its answer before the client calls, and its
// records are read once test::await has returned the result or thrown, so failures are caught as
// ordinary exceptions. settings() joins the two by pointing the client at the service.
// chatReplyText is tested on bare bodies, without any service.
class TestChatClient : public QObject {
    Q_OBJECT
private slots:
    void sendsOneTurnAndReadsTheFirstChoice();
    void answersThatAreNoReply_data();
    void answersThatAreNoReply();
    void a503IsRetriedByTwoLayers();
    void otherFailuresAreNotRetried();
    void answersStreamInAsTheyAreWritten();
    void embeddingsComeInTheOrderOfTheTexts_data();
    void embeddingsComeInTheOrderOfTheTexts();
};

namespace {

// No usage or finish reason is given, so the client has to accept a reply without them.
const QByteArray reply = R"({"id":"x","object":"chat.completion","created":1,"model":"m",)"
                         R"("choices":[{"index":0,"message":{"role":"assistant","content":"你好"}}]})";

// "/v1" belongs to the base address, and the client adds the rest of the path. The model is left
// at its default, which is why a default name appears in the expected request body.
ChatSettings settings(const test::FakeService& service) {
    ChatSettings s;
    s.baseAddress = service.base() + QStringLiteral("/v1");
    s.apiKey = QStringLiteral("sk-secret");
    return s;
}

}  // namespace

void TestChatClient::sendsOneTurnAndReadsTheFirstChoice() {
    test::FakeService service;
    // The declared charset is wrong on purpose: read as Latin-1, the six UTF-8 bytes of the reply
    // would become six characters instead of two.
    service.answer(QStringLiteral("/v1/chat/completions"), "application/json; charset=latin1", reply);
    ChatClient client(settings(service));
    const QString text = test::await(client.complete(QStringLiteral("您是一个AI助手，请回答用户的问题。"), QStringLiteral("  hi  ")));
    QCOMPARE(text, QStringLiteral("你好"));  // read as UTF-8 whatever the declared charset
    QCOMPARE(service.requests.size(), 1);
    const test::RecordedRequest& request = service.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/v1/chat/completions"));
    QVERIFY(request.query.isEmpty());
    QCOMPARE(request.header("authorization"), QByteArray("Bearer sk-secret"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QCOMPARE(request.header("accept"), QByteArray("application/json"));
    // Compared byte for byte, so the order of the members is fixed too. The spaces around "hi"
    // must survive, and Chinese goes out as plain UTF-8 rather than as escapes.
    QCOMPARE(request.body, QByteArray(R"({"model":"deepseek/deepseek-chat-v3-0324:free","messages":[)"
                                      R"({"role":"system","content":"您是一个AI助手，请回答用户的问题。"},)"
                                      R"({"role":"user","content":"  hi  "}],"stream":false,"temperature":0.7})"));
}

void TestChatClient::answersThatAreNoReply_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");  // the reply, or the failure's words
    QTest::addColumn<bool>("fails");
    QTest::newRow("no content: an empty reply")
        << QByteArray(R"({"object":"o","created":1,"model":"m","choices":[{"message":{"role":"assistant"}}]})") << QString()
        << false;
    QTest::newRow("no choices")
        << QByteArray(R"({"object":"o","created":1,"model":"m","choices":[]})") << QStringLiteral("no choices") << true;
    // The message has content as well, but the refusal takes precedence over it.
    QTest::newRow("a refusal")
        << QByteArray(R"({"object":"o","created":1,"model":"m","choices":[{"message":{"content":"x","refusal":"no"}}]})")
        << QStringLiteral("refused: no") << true;
    // The choices are empty too, yet the error must name "created": required members are checked
    // before the choices are counted.
    QTest::newRow("a required member missing")
        << QByteArray(R"({"object":"o","model":"m","choices":[]})") << QStringLiteral("\"created\"") << true;
    QTest::newRow("a choice without a message")
        << QByteArray(R"({"object":"o","created":1,"model":"m","choices":[{"text":"x"}]})") << QStringLiteral("no message")
        << true;
    QTest::newRow("not JSON") << QByteArray("<html>") << QStringLiteral("not JSON") << true;
    // Valid JSON nested deeper than a reply goes: refused, not read down to the end of the stack.
    QTest::newRow("nested 100000 deep")
        << R"({"id":)" + QByteArray(100000, '[') + QByteArray(100000, ']') +
               R"(,"object":"o","created":1,"model":"m","choices":[{"message":{"content":"x"}}]})"
        << QStringLiteral("not JSON") << true;
}

void TestChatClient::answersThatAreNoReply() {
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(bool, fails);
    try {
        const QString got = chatReplyText(body);
        QVERIFY(!fails);
        // A null QString equals an empty one, so the row without content passes with either.
        QCOMPARE(got, text);
    } catch (const ChatError& error) {
        QVERIFY2(fails, error.what());
        // For a failure the column holds only a fragment, to be found somewhere in the message;
        // for a reply it is the whole text.
        QVERIFY2(QString::fromUtf8(error.what()).contains(text), error.what());
    }
}

void TestChatClient::a503IsRetriedByTwoLayers() {
    // Each wait is 1.5 times the one before: 500, 500 * 1.5 = 750, 750 * 1.5 = 1125.
    QCOMPARE(RetryPolicy().delayMs(0), 500);
    QCOMPARE(RetryPolicy().delayMs(1), 750);
    QCOMPARE(RetryPolicy().delayMs(2), 1125);

    test::FakeService service;
    service.answer(QStringLiteral("/v1/chat/completions"), "application/json", R"({"error":"busy"})", 503);
    // Three retries as usual, but waiting from 1 ms up, so that all the attempts fit in a short
    // test.
    ChatClient client(settings(service), RetryPolicy{3, 1, 1.5});
    try {
        test::await(client.complete(QStringLiteral("s"), QStringLiteral("u")), 20000);
        QFAIL("a lasting 503 was taken for an answer");
    } catch (const ChatError& error) {
        const QString text = QString::fromUtf8(error.what());
        QVERIFY2(text.contains(QStringLiteral("503")) && text.contains(QStringLiteral("/v1/chat/completions")) &&
                     text.contains(QStringLiteral("busy")),
                 error.what());
        // The message quotes the status, path and body of the failed call, but the key sent with
        // it must stay out.
        QVERIFY(!text.contains(QStringLiteral("sk-secret")));
    }
    // Each layer tries once and retries three times, and the outer one repeats the whole inner
    // round: 4 * 4 = 16. The service's own count shows that each attempt was really sent.
    QCOMPARE(client.attempts(), 16);
    QCOMPARE(service.requests.size(), 16);
}

void TestChatClient::otherFailuresAreNotRetried() {
    test::FakeService service;
    service.answer(QStringLiteral("/v1/chat/completions"), "application/json", R"({"error":"bad key"})", 401);
    ChatClient client(settings(service), RetryPolicy{3, 1, 1.5});
    QVERIFY_THROWS_EXCEPTION(ChatError, test::await(client.complete(QStringLiteral("s"), QStringLiteral("u"))));
    // The policy would allow retries, so a single attempt shows that the kind of failure decided
    // it.
    QCOMPARE(client.attempts(), 1);

    // Nobody listening: a transport failure, not retried either.
    ChatSettings nowhere = settings(service);
    nowhere.baseAddress = QStringLiteral("http://127.0.0.1:1");
    ChatClient unreachable(nowhere, RetryPolicy{3, 1, 1.5});
    QVERIFY_THROWS_EXCEPTION(ChatError, test::await(unreachable.complete(QStringLiteral("s"), QStringLiteral("u"))));
    QCOMPARE(unreachable.attempts(), 1);
}

void TestChatClient::answersStreamInAsTheyAreWritten() {
    // Pieces as they come, the whole at the end; the request asks for a stream and carries the
    // earlier turns.
    test::StreamingChat whole({QStringLiteral("你"), QStringLiteral("好"), QStringLiteral("！")}, 30);
    ChatClient client({whole.base(), QStringLiteral("sk-test")}, RetryPolicy{0, 1, 1});
    QStringList seen;
    const QList<Turn> earlier{{Turn::Role::user, QStringLiteral("q0")}, {Turn::Role::assistant, QStringLiteral("a0")}};
    const QString text = test::await(client.complete(QStringLiteral("s"), QStringLiteral("q1"), earlier,
                                                     [&](const QString& soFar) { seen << soFar; }));
    QCOMPARE(text, QStringLiteral("你好！"));
    // The callback gets the whole text so far each time, not just the new piece, so a caller
    // replaces what it shows instead of appending.
    QCOMPARE(seen, (QStringList{QStringLiteral("你"), QStringLiteral("你好"), QStringLiteral("你好！")}));
    QVERIFY(whole.bodies.first().contains(R"("stream":true)"));
    QVERIFY(whole.bodies.first().contains(R"({"role":"assistant","content":"a0"})"));

    // Broken off in the middle: an error that keeps what had come.
    test::StreamingChat cut({QStringLiteral("半"), QStringLiteral("句")}, 30, true);
    ChatClient cutClient({cut.base(), QStringLiteral("sk-test")}, RetryPolicy{0, 1, 1});
    QString partial;
    try {
        // The callback does nothing but is still needed: passing one is what makes the client ask
        // for a stream.
        test::await(cutClient.complete(QStringLiteral("s"), QStringLiteral("q"), {}, [](const QString&) {}));
        QFAIL("a broken stream must not pass for a whole answer");
    } catch (const ChatStreamCut& error) {
        partial = error.partial;
    }
    QCOMPARE(partial, QStringLiteral("半句"));
}

void TestChatClient::embeddingsComeInTheOrderOfTheTexts_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<QList<float>>>("vectors");  // empty: the client throws
    // The second vector arrives first; its index puts it back behind the other. Without indexes,
    // as in the next row, the order of arrival is kept.
    QTest::newRow("indexed, out of order")
        << QByteArray(R"({"object":"list","data":[{"index":1,"embedding":[0,1]},{"index":0,"embedding":[1,0.5]}]})") << 200
        << QList<QList<float>>{{1, 0.5f}, {0, 1}};
    QTest::newRow("in order, without indexes")
        << QByteArray(R"({"data":[{"embedding":[3,4]},{"embedding":[5,6]}]})") << 200 << QList<QList<float>>{{3, 4}, {5, 6}};
    // Two texts are sent, so a single vector cannot be matched to them and the whole answer is
    // refused.
    QTest::newRow("one vector short") << QByteArray(R"({"data":[{"index":0,"embedding":[1,2]}]})") << 200
                                      << QList<QList<float>>{};
    QTest::newRow("sizes that differ")
        << QByteArray(R"({"data":[{"index":0,"embedding":[1,2]},{"index":1,"embedding":[1]}]})") << 200
        << QList<QList<float>>{};
    QTest::newRow("no embeddings here") << QByteArray(R"({"error":"not found"})") << 404 << QList<QList<float>>{};
    QTest::newRow("nested 100000 deep")
        << R"({"object":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + R"(,"data":[{"embedding":[1]},{"embedding":[2]}]})"
        << 200 << QList<QList<float>>{};
}

void TestChatClient::embeddingsComeInTheOrderOfTheTexts() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QList<QList<float>>, vectors);
    test::FakeService service;
    service.answer(QStringLiteral("/v1/embeddings"), "application/json", answer, status);
    ChatClient client(settings(service));
    const QStringList texts{QStringLiteral("first"), QStringLiteral("第二")};
    // An empty expectation stands for a failure, so this branch ends before the request is looked
    // at.
    if (vectors.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(ChatError, test::await(client.embed(texts, QStringLiteral("m"))));
        return;
    }
    // The numbers used, such as 0.5, are exact in binary, so comparing floats for equality meets
    // no rounding.
    QCOMPARE(test::await(client.embed(texts, QStringLiteral("m"))), vectors);
    const test::RecordedRequest& request = service.requests.first();
    // Both texts travel in one request, in their order, with the model named in the call.
    QCOMPARE(request.body, QByteArray(R"({"model":"m","input":["first","第二"]})"));
    QCOMPARE(request.header("authorization"), QByteArray("Bearer sk-secret"));
}

// Gives the tests the event loop that network replies need, without a display.
QTEST_GUILESS_MAIN(TestChatClient)
#include "test_chat_client.moc"
