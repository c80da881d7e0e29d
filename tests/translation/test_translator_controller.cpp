/*
 * Drives the one shared TranslatorController through whole translation requests and checks the
 * results, signals, failure reasons and history records that come out. Local fake servers stand in
 * for the online services: a case points service ids at them through the preferences, chooses the
 * enabled services, sets the text and awaits translate(). The controller, the preferences and the
 * database live on from case to case, so init() puts back the endpoints, languages, text and
 * time-out, while history is counted relative to a size taken beforehand. Signals may arrive after
 * the awaited task has returned, hence the polling comparisons.
 */
#include "platform/database/translation_database.h"
#include "platform/preferences/preferences.h"
#include "support/await.h"
#include "support/fake_service.h"
#include "translation/controllers/translator_controller.h"
#include "translation/global.h"
#include "translation/services/translation/translation_service.h"
#include "translation/utils/language_tables.h"
#include "translation/utils/languages.h"
#include "translation/utils/service_map.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;
using namespace pagora::translation;

// Lets a TranslationStatus travel in a QVariant, which is how QSignalSpy keeps signal arguments
// and how statuses() reads them back.
Q_DECLARE_METATYPE(pagora::translation::TranslationStatus)

class TestTranslatorController : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls initTestCase() once before everything else, init() before each case, and the
    // cases in the order declared here. The checks that need a controller without start-up
    // therefore sit in initTestCase(), before it calls translation::init().
    void initTestCase();
    void init();
    void statusAndResultsInOrder();
    void unsupportedLanguageGivesNothingForThatService();
    void failingServicesLeaveNoResult();
    void slowAndSilentServices();
    void overlappingRequestsNeverMix();
    void emptyTextDoesNothing();
    void selectedTextBecomesTheTextToTranslate();
    void enabledServicesAreKeptAndWritten();
    void registryAndLanguages();
    void startUpAndStorage();

private:
    // The endpoints are one map under one key, so a case that calls this again lists every service
    // it uses, bing and bingAuth included, and doesn't count on the entries from init().
    void pointAt(const QList<std::pair<QString, QString>>& endpoints) {
        test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"), endpoints));
    }
    // Each entry of the spy is the argument list of one emission; the status is its first
    // argument, so the list shows the statuses in the order they were announced.
    QList<TranslationStatus> statuses(const QSignalSpy& spy) {
        QList<TranslationStatus> list;
        for (const auto& args : spy) list << args.first().value<TranslationStatus>();
        return list;
    }
    TranslatorController& controller() { return TranslatorController::_instance(); }

    // Declared before the store, so it is destroyed after it: the directory with the preferences
    // file is still there while the store goes away.
    QTemporaryDir dir;
    // Owned here; translation::init() gets only the bare pointer, so the store has to outlive the
    // cases that translate.
    std::unique_ptr<Preferences> store;
    test::FakeService fake;
};

void TestTranslatorController::initTestCase() {
    qRegisterMetaType<TranslationStatus>();
    // Before the start-up has run, a request fails as a whole.
    QSignalSpy status(&controller(), &TranslatorController::onStatusChanged);
    // The text must not be empty: a request with empty text announces no status at all, and the
    // translating and error pair expected below would never come.
    controller().textController.setText(QStringLiteral("hello"));
    QVERIFY(test::await(controller().translate()).isEmpty());
    QTRY_COMPARE(statuses(status), (QList<TranslationStatus>{TranslationStatus::translating, TranslationStatus::error}));
    // So it does when the services to ask were chosen meanwhile (kept in memory only).
    controller().setEnabledServices({QStringLiteral("bing")});
    // Without this the spy would still hold the first pair, and the comparison would see four
    // statuses instead of two.
    status.clear();
    QVERIFY(test::await(controller().translate()).isEmpty());
    QTRY_COMPARE(statuses(status), (QList<TranslationStatus>{TranslationStatus::translating, TranslationStatus::error}));

    store = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
    test::await(translation::init(store.get(), dir.filePath(QStringLiteral("work"))));
    // Set once for the whole run. A Bing request uses two endpoints, bingAuth for the token and
    // bing for the translation, and init() points both here. The 你好 that many cases expect is the
    // text field of the first translation in the JSON below.
    fake.answer(QStringLiteral("/translate/auth"), "text/plain", "token");
    fake.answer(QStringLiteral("/translate"), "application/json", R"([{"translations":[{"text":"你好"}]}])");
    fake.answer(QStringLiteral("/v1/translator"), "application/json", R"({"target":"彩云"})");
    fake.answer(QStringLiteral("/api/v1/tr.json/translate"), "application/json", R"({"text":[""]})");
    // The body holds a translation, yet the status is 500: the status has to decide, so "x" must
    // not turn up as a result.
    fake.answer(QStringLiteral("/crx/translate/v1/"), "application/json", R"({"translation":"x"})", 500);
}

// Undoes what a case may have changed. The enabled services are not among it, so each case that
// translates sets its own.
void TestTranslatorController::init() {
    // slowAndSilentServices() lowers this to 1500, and the value is static, so it would otherwise
    // stay low for the cases after it.
    WebClient::timeoutMs = 10000;
    pointAt({{"bing", fake.base()}, {"bingAuth", fake.base()}, {"caiyun", fake.base()}, {"yandex", fake.base()},
             {"volcengineFree", fake.base()}});
    controller().fromLanguage = QStringLiteral("自动");
    controller().toLanguage = QStringLiteral("中文");
    controller().textController.setText(QStringLiteral("hello"));
}

void TestTranslatorController::statusAndResultsInOrder() {
    // cambridgeDict is a listed service without a client, as registryAndLanguages() checks;
    // enabling it must neither fail the request nor add a result.
    controller().setEnabledServices({QStringLiteral("bing"), QStringLiteral("cambridgeDict")});
    const qsizetype before = database().translations().size();
    // Both signals write to one list, which shows their order relative to each other; two separate
    // spies would show only the order within each signal.
    QList<QString> events;
    auto a = connect(&controller(), &TranslatorController::onStatusChanged, this, [&](TranslationStatus s) {
        events << (s == TranslationStatus::translating ? QStringLiteral("translating")
                   : s == TranslationStatus::success   ? QStringLiteral("success")
                                                       : QStringLiteral("error"));
    });
    auto b = connect(&controller(), &TranslatorController::onResultsChanged, this,
                     [&](const TranslationResults& results) { events << QStringLiteral("results:") + results.keys().join(','); });
    const TranslationResults results = test::await(controller().translate());
    QCOMPARE(results, (TranslationResults{{"bing", "你好"}}));
    QTRY_COMPARE(events, (QList<QString>{"translating", "success", "results:bing"}));
    // The lambdas hold a reference to the local list, while the controller lives on and emits
    // again in later cases.
    disconnect(a);
    disconnect(b);

    // One history record per result, with the languages of the request.
    const QList<TranslationItem> items = database().translations();
    // Two services were enabled but only one gave a result, so the history grows by one.
    QCOMPARE(items.size(), before + 1);
    QCOMPARE(items.last().service, QStringLiteral("bing"));
    QCOMPARE(items.last().text, QStringLiteral("hello"));
    QCOMPARE(items.last().result, QStringLiteral("你好"));
    QCOMPARE(items.last().from, QStringLiteral("自动"));
    QCOMPARE(items.last().to, QStringLiteral("中文"));
}

void TestTranslatorController::unsupportedLanguageGivesNothingForThatService() {
    // The fake has an answer ready for Caiyun, so a request sent in spite of the unsupported
    // language would show up as a second result.
    controller().setEnabledServices({QStringLiteral("bing"), QStringLiteral("caiyun")});
    controller().fromLanguage = QStringLiteral("繁体中文");  // Caiyun has no such language
    const qsizetype before = database().translations().size();
    const TranslationResults results = test::await(controller().translate());
    QCOMPARE(results.keys(), QStringList{QStringLiteral("bing")});
    const QList<TranslationItem> items = database().translations();
    QCOMPARE(items.size(), before + 1);
    QCOMPARE(items.last().service, QStringLiteral("bing"));
}

void TestTranslatorController::failingServicesLeaveNoResult() {
    // Yandex answers an empty translation, the web Volcengine a 500, Google is unreachable.
    pointAt({{"yandex", fake.base()}, {"volcengineFree", fake.base()}, {"google", QStringLiteral("http://127.0.0.1:1")}});
    controller().setEnabledServices({QStringLiteral("yandex"), QStringLiteral("volcengineFree"), QStringLiteral("google")});
    QSignalSpy status(&controller(), &TranslatorController::onStatusChanged);
    QSignalSpy results(&controller(), &TranslatorController::onResultsChanged);
    QSignalSpy failures(&controller(), &TranslatorController::onFailuresChanged);
    QVERIFY(test::await(controller().translate()).isEmpty());
    // A request whose services all failed still ends in success; error is for a request that fails
    // as a whole, as before the start-up.
    QTRY_COMPARE(statuses(status), (QList<TranslationStatus>{TranslationStatus::translating, TranslationStatus::success}));
    QTRY_COMPARE(results.count(), 1);
    QVERIFY(results.first().first().value<TranslationResults>().isEmpty());
    // Each failure has its reason, announced before the results.
    QCOMPARE(failures.count(), 1);
    const TranslationFailures reasons = failures.first().first().value<TranslationFailures>();
    // The keys come out sorted, not in the order in which the services were enabled.
    QCOMPARE(reasons.keys(), (QStringList{"google", "volcengineFree", "yandex"}));
    QCOMPARE(reasons.value("yandex"), QStringLiteral("没有译文"));
    QCOMPARE(reasons.value("volcengineFree"), QStringLiteral("服务返回错误（HTTP 500）"));
    QCOMPARE(reasons.value("google"), QStringLiteral("无法连接到服务"));
}

void TestTranslatorController::slowAndSilentServices() {
    test::FakeProxy slow(R"([[["慢"]]])", 300);  // Google, answering late
    test::SilentServer silent;                     // Yandex, never answering
    // A time-out ends quietly: Qt has nothing to complain about.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
    // Google's answer after 300 ms fits well within 1500 ms, while Yandex runs into the limit;
    // both end long before the 20000 ms the test is ready to wait.
    WebClient::timeoutMs = 1500;
    pointAt({{"bing", fake.base()}, {"bingAuth", fake.base()}, {"google", QStringLiteral("http://") + slow.address()},
             {"yandex", silent.base()}});
    controller().setEnabledServices({QStringLiteral("google"), QStringLiteral("yandex"), QStringLiteral("bing")});
    const TranslationResults results = test::await(controller().translate(), 20000);
    // The request ends after the slowest service: the late one is in, the silent one timed out.
    QCOMPARE(results, (TranslationResults{{"bing", "你好"}, {"google", "慢"}}));
}

void TestTranslatorController::overlappingRequestsNeverMix() {
    test::FakeProxy slow(R"([[["慢"]]])", 300);
    pointAt({{"bing", fake.base()}, {"bingAuth", fake.base()}, {"google", QStringLiteral("http://") + slow.address()}});
    controller().setEnabledServices({QStringLiteral("google")});
    const qsizetype before = database().translations().size();
    QSignalSpy status(&controller(), &TranslatorController::onStatusChanged);
    QSignalSpy results(&controller(), &TranslatorController::onResultsChanged);
    controller().textController.setText(QStringLiteral("old"));
    // A QCoro task starts running when it is called, not when it is awaited, so this request is
    // already under way with "old" and Google when the text and services change below.
    QCoro::Task<TranslationResults> older = controller().translate();
    // A newer request, to a faster service, before the first has answered.
    controller().setEnabledServices({QStringLiteral("bing")});
    controller().textController.setText(QStringLiteral("new"));
    QCOMPARE(test::await(controller().translate()), (TranslationResults{{"bing", "你好"}}));
    // The older one still completes with its own result, but never announces it.
    QCOMPARE(test::await(std::move(older)), (TranslationResults{{"google", "慢"}}));
    // Gives a wrongly sent announcement time to arrive; a polling comparison would pass at the
    // first match and miss a second signal.
    QTest::qWait(50);
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.first().first().value<TranslationResults>(), (TranslationResults{{"bing", "你好"}}));
    QCOMPARE(controller().results(), (TranslationResults{{"bing", "你好"}}));
    // Both requests announce their start, but only the newer one its end: two translating, one
    // success.
    QCOMPARE(statuses(status), (QList<TranslationStatus>{TranslationStatus::translating, TranslationStatus::translating,
                                                         TranslationStatus::success}));
    // Both are in the history, each with its own text.
    QTRY_COMPARE(database().translations().size(), before + 2);
    QStringList texts;
    // Skips the records of earlier cases: with 5 before, the two new ones are at index 5 and 6.
    for (const TranslationItem& item : database().translations().mid(before)) texts << item.text + '>' + item.service;
    // The faster, newer request may be stored first, so the order of the records is left out of
    // the comparison.
    texts.sort();
    QCOMPARE(texts, (QStringList{"new>bing", "old>google"}));
}

void TestTranslatorController::emptyTextDoesNothing() {
    controller().setEnabledServices({QStringLiteral("bing")});
    // Fills the results first, so that it can be seen below that an empty request leaves them
    // alone instead of clearing them.
    test::await(controller().translate());
    const TranslationResults previous = controller().results();
    QVERIFY(!previous.isEmpty());
    QTest::qWait(50);  // the earlier request's events are delivered
    controller().textController.setText(QString());
    QSignalSpy status(&controller(), &TranslatorController::onStatusChanged);
    QVERIFY(test::await(controller().translate()).isEmpty());
    // A count of zero is true from the start, so it means something only after a late signal has
    // had time to arrive.
    QTest::qWait(50);
    QCOMPARE(status.count(), 0);
    QCOMPARE(controller().results(), previous);
}

void TestTranslatorController::selectedTextBecomesTheTextToTranslate() {
    controller().setEnabledServices({QStringLiteral("bing")});
    // An empty selection ends without a request and must not wipe the text already there.
    QVERIFY(test::await(controller().setSelectedTextFromPdfReader(QString())).isEmpty());
    QCOMPARE(controller().textController.text(), QStringLiteral("hello"));  // unchanged
    const TranslationResults results = test::await(controller().setSelectedTextFromPdfReader(QStringLiteral("选中的文字")));
    QCOMPARE(controller().textController.text(), QStringLiteral("选中的文字"));
    QCOMPARE(results.value(QStringLiteral("bing")), QStringLiteral("你好"));
}

void TestTranslatorController::enabledServicesAreKeptAndWritten() {
    controller().setEnabledServices({QStringLiteral("youdao"), QStringLiteral("bing")});
    QCOMPARE(controller().enabledServices(), (QStringList{"youdao", "bing"}));
    // The getter has the new list at once, but the write to the preferences finishes later, hence
    // the polling. The order chosen is kept, not sorted.
    QTRY_COMPARE(store->getStringList(QStringLiteral("enabledTranslationServices")), (QStringList{"youdao", "bing"}));
}

void TestTranslatorController::registryAndLanguages() {
    const ServiceList names = translationServiceMap();
    const ServiceList logos = translationServiceLogoMap();
    QCOMPARE(names.size(), 13);
    QCOMPARE(names.first(), (std::pair<QString, QString>{"bing", "Bing 翻译"}));
    QCOMPARE(names.last(), (std::pair<QString, QString>{"zhipuai", "智谱 AI"}));
    // The two lists run in parallel: the same index must mean the same service. Logo paths are
    // relative to the root of the Qt resources, so a logo left out of them fails here.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(logos[i].first, names[i].first);
        QVERIFY2(QFile::exists(QStringLiteral(":/") + logos[i].second), qPrintable(logos[i].second));
    }
    QVERIFY(!clientFor(QStringLiteral("cambridgeDict")));
    QVERIFY(clientFor(QStringLiteral("volcengineFree")));
    QCOMPARE(initTranslationFrom(), QStringLiteral("自动"));
    QCOMPARE(initTranslationTo(), QStringLiteral("中文"));
    // The same call gave 中文 just before, so the preference is read anew each time and not
    // remembered from the first call.
    test::await(store->setString(QStringLiteral("toLanguage"), QStringLiteral("英语")));
    QCOMPARE(initTranslationTo(), QStringLiteral("英语"));
    QCOMPARE(defaultEnabledLanguages().size(), 10);
    // The language tables in full, as the services list them.
    const QList<std::pair<const LanguageTable*, int>> sizes{
        {&baiduLanguages(), 29},  {&caiyunLanguages(), 4}, {&niutransLanguages(), 450}, {&volcengineLanguages(), 123},
        {&youdaoLanguages(), 113}, {&bingLanguages(), 23},  {&deeplLanguages(), 30},     {&googleLanguages(), 21},
        {&yandexLanguages(), 18}};
    for (const auto& [table, size] : sizes) QCOMPARE(table->size(), size);
    QCOMPARE(codeFor(volcengineLanguages(), QStringLiteral("中文(台湾繁体)")), QStringLiteral("zh-Hant-tw"));
    QCOMPARE(codeFor(niutransLanguages(), QStringLiteral("中古法语")), QStringLiteral("frm"));
    // A language the table lacks gives an empty result, not some fallback code.
    QVERIFY(!codeFor(niutransLanguages(), QStringLiteral("自动")));
}

void TestTranslatorController::startUpAndStorage() {
    // The database lives in the work directory; a second start-up keeps the same one.
    TranslationDatabase* first = &database();
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("work/default.sqlite"))));
    // The second start-up below has to complete with this font name in the preferences.
    test::await(store->setString(QStringLiteral("fontFamily"), QStringLiteral("NoSuchFont.ttf")));
    test::await(translation::init(store.get(), dir.filePath(QStringLiteral("work"))));
    // Compares addresses, not contents: a reference to the database taken before the second
    // start-up stays valid.
    QCOMPARE(&database(), first);
    QVERIFY(QDir(test::await(getFontDir())).exists());
    // Asked again and again, the work directory stays the one given (never the user's own).
    for (int i = 0; i < 2; ++i) QCOMPARE(test::await(getWorkDir()), dir.filePath(QStringLiteral("work")));

    // Clipboard records, newest first; times come back as stored.
    const QDateTime early = QDateTime::currentDateTime().addSecs(-60);
    // The two times are a minute apart, so newest first has one clear answer.
    const QDateTime late = QDateTime::currentDateTime();
    const qint64 a = database().putClipboard({0, QStringLiteral("first"), early});
    const qint64 b = database().putClipboard({0, QStringLiteral("second"), late});
    QVERIFY(b > a);
    QCOMPARE(database().newestClipboard()->text, QStringLiteral("second"));
    QCOMPARE(database().clipboardNewestFirst().last().text, QStringLiteral("first"));
    // Compared as milliseconds since the epoch, so that only the moment counts and not how the
    // time zone is represented.
    QCOMPARE(database().newestClipboard()->time.toMSecsSinceEpoch(), late.toMSecsSinceEpoch());
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTranslatorController)
#include "test_translator_controller.moc"
