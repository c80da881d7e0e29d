#include "platform/preferences/preferences.h"
#include "support/await.h"
#include "support/fake_service.h"
#include "translation/global.h"
#include "translation/services/translation/baidu.h"
#include "translation/services/translation/bing.h"
#include "translation/services/translation/caiyun.h"
#include "translation/services/translation/deepl_free.h"
#include "translation/services/translation/google.h"
#include "translation/services/translation/niutrans.h"
#include "translation/services/translation/volcengine.h"
#include "translation/services/translation/volcengine_free.h"
#include "translation/services/translation/yandex.h"
#include "translation/services/translation/youdao.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;
using namespace pagora::translation;
using test::FakeService;
using test::RecordedRequest;

namespace {

const QByteArray json = "application/json";
constexpr qint64 fixedNow = 1706745599123;  // 2024-01-31 23:59:59.123 UTC

QString md5(const QString& text) { return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()); }
QString sha256(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }
QByteArray hmac(const QByteArray& key, const QByteArray& message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

using Translate = QCoro::Task<QString> (*)(QString, QString, QString);

}  // namespace

Q_DECLARE_METATYPE(Translate)

class TestTranslationClients : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void unsupportedLanguagesSendNothing_data();
    void unsupportedLanguagesSendNothing();
    void baidu();
    void caiyun();
    void niutrans();
    void volcengine();
    void volcengineTimeStampIsUtc();
    void youdao_data();
    void youdao();
    void bing();
    void deeplTimeStamp_data();
    void deeplTimeStamp();
    void deeplMethodSpacing_data();
    void deeplMethodSpacing();
    void google();
    void volcengineFree();
    void yandex();
    void failures_data();
    void failures();
    void proxyAppliesFromTheNextRequest();

private:
    QString translate(Translate call, const QString& text, const QString& from, const QString& to) {
        return test::await(call(text, from, to), 20000);
    }
    const RecordedRequest& only() {
        if (fake.requests.size() != 1) qWarning("expected one request, got %lld", static_cast<long long>(fake.requests.size()));
        return fake.requests.last();
    }

    QTemporaryDir dir;
    std::unique_ptr<Preferences> store;
    FakeService fake;
};

void TestTranslationClients::initTestCase() {
    store = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
    test::await(translation::init(store.get(), dir.filePath(QStringLiteral("work"))));
    QList<std::pair<QString, QString>> endpoints;
    for (const char* id : {"baidu", "caiyun", "niutrans", "volcengine", "youdao", "bing", "bingAuth", "deeplFree", "google",
                           "volcengineFree", "yandex"})
        endpoints.append({QString::fromLatin1(id), fake.base()});
    test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"), endpoints));
    const QList<std::pair<const char*, const char*>> credentials{
        {"baiduAppID", " 2015063000000001 "}, {"baiduAppKey", "12345678"},   {"caiyunToken", "3975l6lr5pcbvidl6jl2"},
        {"niutransApiKey", "nk"},             {"volcengineAccessKeyID", "AK"}, {"volcengineSecretAccessKey", "SK"},
        {"youdaoAppID", "yid"},               {"youdaoAppKey", "ysecret"}};
    for (const auto& [key, value] : credentials)
        test::await(store->setString(QString::fromLatin1(key), QString::fromLatin1(value)));
}

void TestTranslationClients::init() {
    fake.requests.clear();
    resetServiceClock();
    serviceClock().nowMs = [] { return fixedNow; };
    serviceClock().nowUtc = [] {
        return QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 123), Qt::UTC);
    };
    serviceClock().deeplRandom = [] { return 4242; };
    serviceClock().yandexSid = [] { return QStringLiteral("c0ffee00-1234-4abc-8def-0123456789ab"); };
    WebClient::timeoutMs = 10000;
}

void TestTranslationClients::unsupportedLanguagesSendNothing_data() {
    QTest::addColumn<Translate>("call");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("baidu") << Translate(&BaiduTranslation::translate) << "克林贡语" << "中文";
    QTest::newRow("caiyun") << Translate(&CaiyunTranslation::translate) << "繁体中文" << "中文";
    QTest::newRow("niutrans from auto") << Translate(&NiutransTranslation::translate) << "自动" << "中文";
    QTest::newRow("volcengine") << Translate(&VolcengineTranslation::translate) << "自动" << "粤语";
    QTest::newRow("youdao") << Translate(&YoudaoTranslation::translate) << "文言文" << "中文";
    QTest::newRow("bing") << Translate(&BingTranslation::translate) << "自动" << "瑞典语";
    QTest::newRow("deepl") << Translate(&DeeplFreeTranslation::translate) << "繁体中文" << "英语";
    QTest::newRow("google") << Translate(&GoogleTranslation::translate) << "粤语" << "英语";
    QTest::newRow("volcengine web") << Translate(&VolcengineFreeTranslation::translate) << "自动" << "粤语";
    QTest::newRow("yandex") << Translate(&YandexTranslation::translate) << "繁体中文" << "中文";
}

void TestTranslationClients::unsupportedLanguagesSendNothing() {
    QFETCH(Translate, call);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QCOMPARE(translate(call, QStringLiteral("hello"), from, to), QStringLiteral("error:不支持的语言"));
    QTest::qWait(20);
    QVERIFY(fake.requests.isEmpty());
}

void TestTranslationClients::baidu() {
    fake.answer(QStringLiteral("/api/trans/vip/translate"), json,
                R"({"from":"en","to":"zh","trans_result":[{"src":"a","dst":"你好"},{"src":"b","dst":"世界"}]})");
    const QString text = QStringLiteral("hello world, a long text & more + signs");
    QCOMPARE(translate(&BaiduTranslation::translate, text, QStringLiteral("英语"), QStringLiteral("中文")),
             QStringLiteral("你好世界"));
    const RecordedRequest& r = only();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.queryKeys(), (QStringList{"q", "from", "to", "appid", "salt", "sign"}));
    QCOMPARE(r.queryValue("q"), text);
    QCOMPARE(r.queryValue("from"), QStringLiteral("en"));
    QCOMPARE(r.queryValue("appid"), QStringLiteral("2015063000000001"));  // trimmed
    QCOMPARE(r.queryValue("salt"), QString::number(fixedNow));
    // The signature covers the whole text and the secret, which is sent nowhere.
    QCOMPARE(r.queryValue("sign"), md5(QStringLiteral("2015063000000001") + text + QString::number(fixedNow) + "12345678"));
    for (const auto& [key, value] : r.query) QVERIFY(!value.contains(QStringLiteral("12345678")) || key == QLatin1String("q"));
}

void TestTranslationClients::caiyun() {
    fake.answer(QStringLiteral("/v1/translator"), json, R"({"target":"你好","rc":0})");
    QCOMPARE(translate(&CaiyunTranslation::translate, QStringLiteral("Hello \"you\""), QStringLiteral("自动"), QStringLiteral("中文")),
             QStringLiteral("你好"));
    const RecordedRequest& r = only();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QCOMPARE(r.header("x-authorization"), QByteArray("token 3975l6lr5pcbvidl6jl2"));
    QCOMPARE(r.body, QByteArray(R"({"source":"Hello \"you\"","trans_type":"auto2zh","request_id":"lex","detect":"true"})"));
}

void TestTranslationClients::niutrans() {
    // Read as text whatever the declared type.
    fake.answer(QStringLiteral("/NiuTransServer/translation"), "text/plain", R"({"tgt_text":"你好","from":"en"})");
    QCOMPARE(translate(&NiutransTranslation::translate, QStringLiteral("hello"), QStringLiteral("英语"), QStringLiteral("中文")),
             QStringLiteral("你好"));
    const RecordedRequest& r = only();
    QCOMPARE(r.method, QByteArray("POST"));
    QVERIFY(r.body.isEmpty());
    QCOMPARE(r.queryKeys(), (QStringList{"from", "to", "apikey", "src_text"}));
    QCOMPARE(r.queryValue("apikey"), QStringLiteral("nk"));
    QCOMPARE(r.queryValue("src_text"), QStringLiteral("hello"));
}

void TestTranslationClients::volcengine() {
    fake.answer(QStringLiteral("/"), json, R"({"TranslationList":[{"Translation":"你好"},{"Translation":"！"}]})");
    QCOMPARE(translate(&VolcengineTranslation::translate, QStringLiteral("héllo 世界"), QStringLiteral("自动"), QStringLiteral("中文")),
             QStringLiteral("你好！"));
    const RecordedRequest& r = only();
    const QByteArray body = R"({"SourceLanguage":"","TargetLanguage":"zh","TextList":["héllo 世界"]})";
    QCOMPARE(r.body, body);
    QCOMPARE(r.queryKeys(), (QStringList{"Action", "Version"}));
    QCOMPARE(r.queryValue("Action"), QStringLiteral("TranslateText"));
    const QByteArray bodyHash = sha256(body).toLatin1();
    const QByteArray xDate = "20240131T235959Z";
    const QByteArray host = "127.0.0.1:" + QByteArray::number(fake.port());
    QCOMPARE(r.header("X-Content-Sha256"), bodyHash);
    QCOMPARE(r.header("X-Date"), xDate);
    QCOMPARE(r.header("Host"), host);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json; charset=utf-8"));

    // The signature, worked out here step by step.
    const QByteArray canonical = "POST\n/\nAction=TranslateText&Version=2020-06-01\n"
                                 "content-type:application/json; charset=utf-8\nhost:" + host +
                                 "\nx-content-sha256:" + bodyHash + "\nx-date:" + xDate +
                                 "\n\ncontent-type;host;x-content-sha256;x-date\n" + bodyHash;
    QCOMPARE(canonical.count("\n\n"), 1);
    const QByteArray scope = "20240131/cn-north-1/translate/request";
    const QByteArray toSign = "HMAC-SHA256\n" + xDate + "\n" + scope + "\n" + sha256(canonical).toLatin1();
    const QByteArray key = hmac(hmac(hmac(hmac("SK", "20240131"), "cn-north-1"), "translate"), "request");
    QCOMPARE(r.header("Authorization"), "HMAC-SHA256 Credential=AK/" + scope +
                                            ", SignedHeaders=content-type;host;x-content-sha256;x-date, Signature=" +
                                            hmac(key, toSign).toHex());
}

void TestTranslationClients::volcengineTimeStampIsUtc() {
    serviceClock().nowUtc = [] {
        // The same instant, expressed in another zone.
        return QDateTime(QDate(2024, 2, 1), QTime(7, 59, 59, 123), QTimeZone(8 * 3600));
    };
    QCOMPARE(VolcengineTranslation::_getXDate(), QStringLiteral("20240131T235959Z"));
}

void TestTranslationClients::youdao_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("signedInput");
    QTest::newRow("20 units: whole") << "abcdefghijklmnopqrst" << "abcdefghijklmnopqrst";
    QTest::newRow("21 units: shortened") << "abcdefghijklmnopqrstu" << "abcdefghij21lmnopqrstu";
    QTest::newRow("emoji counts two units") << QStringLiteral("😀bcdefghijklmnopqrst") << QStringLiteral("😀bcdefghi21klmnopqrst");
}

void TestTranslationClients::youdao() {
    QFETCH(QString, text);
    QFETCH(QString, signedInput);
    fake.answer(QStringLiteral("/api"), json, R"({"errorCode":"0","translation":["你","好"]})");
    QCOMPARE(translate(&YoudaoTranslation::translate, text, QStringLiteral("英语"), QStringLiteral("中文")), QStringLiteral("你好"));
    const RecordedRequest& r = only();
    QCOMPARE(r.queryKeys(), (QStringList{"q", "from", "to", "appKey", "salt", "sign", "signType", "curtime"}));
    QCOMPARE(r.queryValue("q"), text);
    QCOMPARE(r.queryValue("to"), QStringLiteral("zh-CHS"));
    QCOMPARE(r.queryValue("curtime"), QStringLiteral("1706745599"));  // 1706745599.123 rounded
    QCOMPARE(r.queryValue("signType"), QStringLiteral("v3"));
    QCOMPARE(r.queryValue("sign"),
             sha256((QStringLiteral("yid") + signedInput + QString::number(fixedNow) + "1706745599" + "ysecret").toUtf8()));
}

void TestTranslationClients::bing() {
    fake.answer(QStringLiteral("/translate/auth"), "text/plain", "the-token");
    fake.answer(QStringLiteral("/translate"), json, R"([{"translations":[{"text":"你好","to":"zh-Hans"},{"text":"x"}]}])");
    QCOMPARE(translate(&BingTranslation::translate, QStringLiteral("hello"), QStringLiteral("自动"), QStringLiteral("中文")),
             QStringLiteral("你好"));
    QCOMPARE(fake.requests.size(), 2);
    const RecordedRequest& token = fake.requests[0];
    QCOMPARE(token.method, QByteArray("GET"));
    QCOMPARE(token.header("User-Agent"), QByteArray(BingTranslation::userAgent));
    const RecordedRequest& r = fake.requests[1];
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.queryKeys(), (QStringList{"from", "to", "api-version", "includeSentenceLength"}));
    QCOMPARE(r.queryValue("from"), QString());  // "自动": an empty source
    QCOMPARE(r.queryValue("to"), QStringLiteral("zh-Hans"));
    QCOMPARE(r.body, QByteArray(R"([{"Text":"hello"}])"));
    QCOMPARE(r.header("authorization"), QByteArray("Bearer the-token"));
    QCOMPARE(r.header("sec-ch-ua"), QByteArray(R"(""Microsoft Edge";v="113", "Chromium";v="113", "Not-A.Brand";v="24")"));
    QCOMPARE(r.header("sec-ch-ua-platform"), QByteArray("\"Windows\""));
    QCOMPARE(r.header("User-Agent"), QByteArray(BingTranslation::userAgent));
    QCOMPARE(r.header("Referrer-Policy"), QByteArray("strict-origin-when-cross-origin"));
    QVERIFY(!r.header("Referer").isEmpty());
    // Our headers go out in the order given.
    QStringList order;
    for (const auto& header : r.headers)
        if (header.first.startsWith("sec-fetch")) order << QString::fromLatin1(header.first);
    QCOMPARE(order, (QStringList{"sec-fetch-dest", "sec-fetch-mode", "sec-fetch-site"}));
}

void TestTranslationClients::deeplTimeStamp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("no i: now") << "HELLO" << fixedNow;
    QTest::newRow("capital I does not count") << "I LIKE IT" << fixedNow;
    // 1706745599123 = 3 x 568915199707 + 2: the next multiple of 3 is 1706745599124.
    QTest::newRow("two i: next multiple of 3") << "hi, this" << qint64(1706745599124);
    // One i: n = 2; now is odd, so the next even number.
    QTest::newRow("one i") << "hi" << qint64(1706745599124);
}

void TestTranslationClients::deeplTimeStamp() {
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(DeeplFreeTranslation::_getTimeStamp(DeeplFreeTranslation::_getICount(text)), expected);
}

void TestTranslationClients::deeplMethodSpacing_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QByteArray>("method");
    // 100002005 = 29 x 3448345; 100012003 = 13 x 7693231.
    QTest::newRow("id + 5 divisible by 29") << qint64(100002000) << QByteArray("\"method\" : \"");
    QTest::newRow("id + 3 divisible by 13") << qint64(100012000) << QByteArray("\"method\" : \"");
    QTest::newRow("neither") << qint64(100000000) << QByteArray("\"method\": \"");
}

void TestTranslationClients::deeplMethodSpacing() {
    QFETCH(qint64, id);
    QFETCH(QByteArray, method);
    const bool both = (id + 5) % 29 == 0 || (id + 3) % 13 == 0;
    QCOMPARE(both, method.contains(" : "));  // the table's ids are what their names say
    const QByteArray body = DeeplFreeTranslation::requestBody(QStringLiteral("hi"), QStringLiteral("EN"), QStringLiteral("ZH"), id, 7);
    QCOMPARE(body, "{\"jsonrpc\":\"2.0\"," + method +
                       "LMT_handle_texts\",\"params\":{\"splitting\":\"newlines\",\"lang\":{\"source_lang_user_selected\":"
                       "\"EN\",\"target_lang\":\"ZH\"},\"texts\":[{\"text\":\"hi\",\"requestAlternatives\":0}],"
                       "\"timestamp\":7},\"id\":" +
                       QByteArray::number(id) + "}");
}

void TestTranslationClients::google() {
    fake.answer(QStringLiteral("/translate_a/single"), json,
                R"([[["你好。","Hello.",null,null,10],["世界","world",null]],null,"en"])");
    QCOMPARE(translate(&GoogleTranslation::translate, QStringLiteral("Hello. world"), QStringLiteral("自动"), QStringLiteral("繁体中文")),
             QStringLiteral("你好。"));  // only [0][0][0]
    const RecordedRequest& r = only();
    QCOMPARE(r.queryKeys(), (QStringList{"dt", "dt", "dt", "dt", "dt", "dt", "dt", "dt", "dt", "dt", "client", "sl", "tl",
                                         "hl", "ie", "oe", "otf", "ssel", "tsel", "kc", "q"}));
    QCOMPARE(r.queryValue("sl"), QStringLiteral("auto"));
    QCOMPARE(r.queryValue("tl"), QStringLiteral("zh-TW"));
    QCOMPARE(r.queryValue("hl"), QStringLiteral("zh-TW"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QStringList dts;
    for (const auto& [key, value] : r.query)
        if (key == QLatin1String("dt")) dts << value;
    QCOMPARE(dts, (QStringList{"at", "bd", "ex", "ld", "md", "qca", "rw", "rm", "ss", "t"}));
}

void TestTranslationClients::volcengineFree() {
    fake.answer(QStringLiteral("/crx/translate/v1/"), json, R"({"translation":"你好","detected_language":"en"})");
    QCOMPARE(translate(&VolcengineFreeTranslation::translate, QStringLiteral("hi"), QStringLiteral("英语"), QStringLiteral("中文")),
             QStringLiteral("你好"));
    QCOMPARE(only().body, QByteArray(R"({"source_language":"en","target_language":"zh","text":"hi"})"));
}

void TestTranslationClients::yandex() {
    fake.answer(QStringLiteral("/api/v1/tr.json/translate"), json, R"({"code":200,"text":["你好","世界"]})");
    QCOMPARE(translate(&YandexTranslation::translate, QStringLiteral("a b&c"), QStringLiteral("自动"), QStringLiteral("中文")),
             QStringLiteral("你好世界"));
    const RecordedRequest& r = only();
    QCOMPARE(r.queryKeys(), (QStringList{"id", "srv"}));
    QCOMPARE(r.queryValue("id"), QStringLiteral("c0ffee0012344abc8def0123456789ab-0-0"));
    QCOMPARE(r.queryValue("srv"), QStringLiteral("android"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(r.body, QByteArray("source_lang=&target_lang=zh&text=a%20b%26c"));
}

void TestTranslationClients::failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("mime");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("server error") << 500 << json << QByteArray(R"({"translation":"x"})");
    QTest::newRow("not JSON") << 200 << json << QByteArray("<html>");
    QTest::newRow("missing key") << 200 << json << QByteArray(R"({"result":"x"})");
    QTest::newRow("wrong type") << 200 << json << QByteArray(R"({"translation":5})");
    // Valid JSON nested deeper than any answer goes: refused, not read down to the end of the stack.
    QTest::newRow("nested 100000 deep")
        << 200 << json << R"({"translation":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
}

void TestTranslationClients::failures() {
    QFETCH(int, status);
    QFETCH(QByteArray, mime);
    QFETCH(QByteArray, body);
    fake.answer(QStringLiteral("/crx/translate/v1/"), mime, body, status);
    try {
        translate(&VolcengineFreeTranslation::translate, QStringLiteral("hi"), QStringLiteral("英语"), QStringLiteral("中文"));
        QFAIL("no error raised");
    } catch (const std::exception& error) {
        // Errors never carry a request's query, where keys travel.
        QVERIFY(!QString::fromUtf8(error.what()).contains(QLatin1Char('?')));
    }
}

void TestTranslationClients::proxyAppliesFromTheNextRequest() {
    fake.answer(QStringLiteral("/crx/translate/v1/"), json, R"({"translation":"direct"})");
    test::FakeProxy proxy(R"({"translation":"via proxy"})");
    QCOMPARE(translate(&VolcengineFreeTranslation::translate, QStringLiteral("hi"), QStringLiteral("英语"), QStringLiteral("中文")),
             QStringLiteral("direct"));
    test::await(store->setBool(QStringLiteral("useProxy"), true));
    test::await(store->setString(QStringLiteral("proxyAddress"), proxy.address()));
    QCOMPARE(translate(&VolcengineFreeTranslation::translate, QStringLiteral("hi"), QStringLiteral("英语"), QStringLiteral("中文")),
             QStringLiteral("via proxy"));
    QCOMPARE(proxy.heads.size(), 1);
    QVERIFY(proxy.heads[0].startsWith("POST " + fake.base().toLatin1() + "/crx/translate/v1/ HTTP/1.1"));
    QVERIFY(proxy.heads[0].contains("User-Agent: curl/7.77.0"));
    test::await(store->setBool(QStringLiteral("useProxy"), false));

    // A request that names its own user agent keeps it through the proxy.
    test::await(store->setBool(QStringLiteral("useProxy"), true));
    fake.answer(QStringLiteral("/translate/auth"), "text/plain", "t");
    try {
        translate(&BingTranslation::translate, QStringLiteral("hi"), QStringLiteral("英语"), QStringLiteral("中文"));
    } catch (const std::exception&) {
        // The proxy's answer is not a Bing answer; only the request matters here.
    }
    QVERIFY(proxy.heads.size() >= 2);
    QVERIFY(proxy.heads[1].contains(QByteArray("User-Agent: ") + BingTranslation::userAgent));
    test::await(store->setBool(QStringLiteral("useProxy"), false));
}

QTEST_GUILESS_MAIN(TestTranslationClients)
#include "test_translation_clients.moc"
