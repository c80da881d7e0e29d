// The update feed: read at most once a day, only at an address the user set, never in the way.

#include "app/update_check.h"
#include "platform/preferences/app_settings.h"
#include "platform/preferences/preferences.h"
#include "support/fake_service.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;
using namespace std::chrono_literals;

// Checks the update check from the inside out: first the version comparison and the feed parser as
// plain functions over tables of rows, then UpdateCheck::run against local servers. The run tests
// set the feed address through the process-wide AppSettings, hand run the same store, and judge it
// by the release it returns and, where a fake service listens, by the requests that arrived. Qt
// Test calls init and cleanup around each test function and data row, so every row gets a fresh
// preferences file. Time is passed in as an argument where the daily limit matters, so no test has
// to wait for a day.
class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void versions_data();
    void versions();
    void feedDocuments_data();
    void feedDocuments();
    void answersOfTheFeed_data();
    void answersOfTheFeed();
    void aSlowFeedNeverHoldsTheProgram();
    void atMostOnceADayAndOnlyWhenSet();

private:
    // Members are destroyed in reverse order, so the store is gone before the folder that holds
    // its file is deleted.
    QTemporaryDir _folder;
    std::unique_ptr<Preferences> _store;
    QNetworkAccessManager _network;
};

void TestUpdateCheck::init() {
    // The folder is shared by all rows. Without this removal the next row would load what the
    // previous one saved, and a check already made today could keep run from asking the feed.
    QFile::remove(_folder.filePath(QStringLiteral("preferences.json")));
    _store = std::make_unique<Preferences>(_folder.filePath(QStringLiteral("preferences.json")));
    // Loading is asynchronous, so the store is waited for before the settings are attached to it.
    QCoro::waitFor(_store->ready());
    AppSettings::instance().attach(_store.get());
}

void TestUpdateCheck::cleanup() {
    // AppSettings outlives each test, so a feed address left set here would carry over into the
    // next one. The defaults go back while the store is still attached, and the store is detached
    // before the next init replaces it.
    AppSettings::instance().restoreDefaults();
    _store->flush();
    AppSettings::instance().attach(nullptr);
}

void TestUpdateCheck::versions_data() {
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    QTest::newRow("patch") << "0.1.1" << "0.1.0" << true;
    // Compared as text, "0.10.0" would sort before "0.9.0" because '1' comes before '9'; as
    // numbers, 10 is greater than 9.
    QTest::newRow("numbers, not text") << "0.10.0" << "0.9.0" << true;
    QTest::newRow("same") << "0.1.0" << "0.1.0" << false;
    // A missing part must not make a difference: 0.1 against 0.1.0 is not an update.
    QTest::newRow("shorter same") << "0.1" << "0.1.0" << false;
    QTest::newRow("older") << "0.0.9" << "0.1.0" << false;
    QTest::newRow("v prefix") << "v1.0" << "0.1.0" << true;
    QTest::newRow("words") << "latest" << "0.1.0" << false;
    QTest::newRow("trailing words") << "2.0-beta" << "0.1.0" << false;
}

void TestUpdateCheck::versions() {
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(candidate, current), newer);
}

void TestUpdateCheck::feedDocuments_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("understood");
    QTest::newRow("whole") << QByteArray(R"({"version":"0.2.0","url":"https://example.org/pagora","notes":"Faster."})") << true;
    QTest::newRow("no notes") << QByteArray(R"({"version":"0.2.0","url":"http://example.org/"})") << true;
    QTest::newRow("no url") << QByteArray(R"({"version":"0.2.0"})") << false;
    QTest::newRow("version as a number") << QByteArray(R"({"version":2,"url":"https://example.org/"})") << false;
    QTest::newRow("a local file") << QByteArray(R"({"version":"0.2.0","url":"file:///etc/passwd"})") << false;
    // The x delimiter is needed because the text contains a parenthesis followed by a quote, which
    // would end a plain raw string early.
    QTest::newRow("a program") << QByteArray(R"x({"version":"0.2.0","url":"javascript:alert(1)"})x") << false;
    QTest::newRow("a list") << QByteArray(R"([{"version":"0.2.0"}])") << false;
    QTest::newRow("not JSON") << QByteArray("<html>503</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestUpdateCheck::feedDocuments() {
    QFETCH(QByteArray, document);
    QFETCH(bool, understood);
    // Only acceptance is compared here; the fields of an accepted release are looked at in
    // answersOfTheFeed.
    QCOMPARE(parseReleaseFeed(document).has_value(), understood);
}

void TestUpdateCheck::answersOfTheFeed_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("found");
    QTest::newRow("newer") << 200 << QByteArray(R"({"version":"9.0.0","url":"https://example.org/r","notes":"n"})") << "9.0.0";
    // The version equals the "0.0.1" that answersOfTheFeed passes as the running one, so a
    // well-formed answer still yields nothing.
    QTest::newRow("same as this one") << 200 << QByteArray(R"({"version":"0.0.1","url":"https://example.org/r"})") << "";
    QTest::newRow("garbage") << 200 << QByteArray("\x89PNG\r\n garbage {") << "";
    // The body is the same kind of valid, newer release as in the first row, so only the status
    // 500 can account for the empty result.
    QTest::newRow("server error") << 500 << QByteArray(R"({"version":"9.0.0","url":"https://example.org/r"})") << "";
}

void TestUpdateCheck::answersOfTheFeed() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, found);
    test::FakeService feed;
    feed.answer(QStringLiteral("/feed.json"), "application/json", body, status);
    AppSettings::instance().setUpdateFeedUrl(feed.base() + QStringLiteral("/feed.json"));
    const auto release = QCoro::waitFor(UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1")));
    // One request is expected in every row, bad answers included: a failure is not retried within
    // the same run.
    QCOMPARE(feed.requests.size(), 1);
    QCOMPARE(feed.requests[0].method, QByteArray("GET"));
    // No release becomes a null QString, which Qt treats as equal to the empty text in the rows.
    QCOMPARE(release ? release->version : QString(), found);
    if (release) QCOMPARE(release->url, QUrl(QStringLiteral("https://example.org/r")));
}

void TestUpdateCheck::aSlowFeedNeverHoldsTheProgram() {
    // A feed that is down: nothing listens on the port.
    quint16 closedPort = 0;
    {
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of the block, leaving a port number that was just free.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }
    AppSettings::instance().setUpdateFeedUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(closedPort));
    QVERIFY(!QCoro::waitFor(UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1"))));

    // A feed that never answers: the check is under way while the event loop goes on.
    test::SilentServer silent;
    AppSettings::instance().setUpdateFeedUrl(silent.base() + QStringLiteral("/feed.json"));
    // The failed check above may already count for today; a time one day on makes this one due
    // either way.
    const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
    bool over = false;
    std::optional<ReleaseInfo> release;
    // The captures live in the lambda object, not in the coroutine's frame, so the lambda needs a
    // name that outlasts the suspended coroutine; a temporary would leave it with dangling
    // references.
    auto check = [&]() -> QCoro::Task<> {
        release = co_await UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1"), tomorrow, 300ms);
        over = true;
    };
    // A QCoro task starts at once and runs to its first suspension, then control returns here.
    auto running = check();
    QVERIFY(!over);  // the caller got on at once
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);
    // This turns the event loop until the coroutine finishes, which lets both the 300 ms time-out
    // and the ticker fire.
    QTRY_VERIFY(over);
    // About 30 ticks of 10 ms fit into 300 ms, so asking for more than 5 leaves room for a slow
    // machine.
    QVERIFY(ticks > 5);  // the loop kept turning while the feed said nothing
    QVERIFY(!release);   // and the time-out gave nothing, quietly
}

void TestUpdateCheck::atMostOnceADayAndOnlyWhenSet() {
    test::FakeService feed;
    feed.answer(QStringLiteral("/feed.json"), "application/json", R"({"version":"9.0.0","url":"https://example.org/r"})");
    // Taken once, so that the later offsets of 23 hours and one day are measured from the very
    // time given to the first check.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // No address: nothing is asked.
    QVERIFY(!QCoro::waitFor(UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1"), now)));
    // An empty result alone could also mean a failed request; the count shows that none was sent.
    QCOMPARE(feed.requests.size(), 0);
    AppSettings::instance().setUpdateFeedUrl(feed.base() + QStringLiteral("/feed.json"));
    // Switched off: nothing is asked either.
    AppSettings::instance().setAutoCheckUpdates(false);
    QVERIFY(!QCoro::waitFor(UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1"), now)));
    QCOMPARE(feed.requests.size(), 0);
    AppSettings::instance().setAutoCheckUpdates(true);
    // Same time as the two skipped calls, so this also shows that they did not use up the day's
    // check.
    QVERIFY(QCoro::waitFor(UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1"), now)));
    QCOMPARE(feed.requests.size(), 1);
    // Later the same day, even after a restart: not again.
    const QString path = _store->filePath();
    // The flush has to come before the second Preferences reads the same file, or the time of the
    // last check might not be there to find.
    _store->flush();
    _store = std::make_unique<Preferences>(path);
    QCoro::waitFor(_store->ready());
    // The settings were attached to the store just replaced, so they have to be attached to the
    // new one before the next run.
    AppSettings::instance().attach(_store.get());
    QVERIFY(!UpdateCheck::isDue(*_store, now.addSecs(23 * 3600)));
    QVERIFY(!QCoro::waitFor(UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1"), now.addSecs(23 * 3600))));
    QCOMPARE(feed.requests.size(), 1);
    // A day on: again.
    QVERIFY(QCoro::waitFor(UpdateCheck::run(_store.get(), &_network, QStringLiteral("0.0.1"), now.addDays(1))));
    // The days are counted in UTC, so addDays(1) is exactly 24 hours: the limit is inclusive, and
    // a check is due again at that very moment.
    QCOMPARE(feed.requests.size(), 2);
}

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
