// Services that hang, or answer only after their time-out, must never bring the program down:
// each case runs many rounds in this process, then again in fresh processes.
#include "platform/preferences/preferences.h"
#include "support/await.h"
#include "support/fake_service.h"
#include "translation/controllers/translator_controller.h"
#include "translation/global.h"
#include "translation/services/translation/translation_service.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is filled, so that a use after free inside Qt (which is not instrumented) reads
// garbage and fails at once instead of reading the old values by luck.
extern "C" const char* __asan_default_options() { return "max_free_fill_size=65536:free_fill_byte=165"; }
#endif

using namespace pagora;
using namespace pagora::translation;

namespace {

const QStringList allServices{"bing",    "baidu",    "caiyun",     "deeplFree",     "google",
                              "yandex",  "youdao",   "niutrans",   "volcengine",    "volcengineFree"};
constexpr int timeoutMs = 300;
constexpr int lateByMs = 500;  // the late service answers this long after its time-out
constexpr int rounds = 20;

enum class Behaviour { hanging, late };

}  // namespace

Q_DECLARE_METATYPE(Behaviour)

class TestTranslationTimeouts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void inOneProcess_data() { cases(); }
    void inOneProcess();
    void inFreshProcesses_data() { cases(); }
    void inFreshProcesses();

private:
    void cases() {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<Behaviour>("behaviour");
        QTest::newRow("every service hanging") << allServices << Behaviour::hanging;
        QTest::newRow("one service answering after its time-out") << QStringList{"google"} << Behaviour::late;
        QTest::newRow("Google alone hanging") << QStringList{"google"} << Behaviour::hanging;
        QTest::newRow("Youdao alone hanging") << QStringList{"youdao"} << Behaviour::hanging;
    }

    QTemporaryDir dir;
    std::unique_ptr<Preferences> store;
};

void TestTranslationTimeouts::initTestCase() {
    // Freed memory filled with a pattern: a use after free crashes here rather than in the field.
    mallopt(M_PERTURB, 165);
    store = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
    test::await(translation::init(store.get(), dir.filePath(QStringLiteral("work"))));
    WebClient::timeoutMs = timeoutMs;
    TranslatorController& controller = TranslatorController::_instance();
    controller.fromLanguage = QStringLiteral("英语");
    controller.toLanguage = QStringLiteral("中文");
}

void TestTranslationTimeouts::inOneProcess() {
    QFETCH(QStringList, services);
    QFETCH(Behaviour, behaviour);
    const int count = qEnvironmentVariableIntValue("PAGORA_TIMEOUT_ROUNDS") > 0
                          ? qEnvironmentVariableIntValue("PAGORA_TIMEOUT_ROUNDS")
                          : rounds;
    test::SilentServer silent;
    test::FakeProxy late(R"([[["迟到"]]])", timeoutMs + lateByMs);
    const QString base = behaviour == Behaviour::late ? QStringLiteral("http://") + late.address() : silent.base();
    QList<std::pair<QString, QString>> endpoints{{"bingAuth", base}};
    for (const QString& id : services) endpoints.append({id, base});
    test::await(store->setStringMap(QStringLiteral("translationServiceEndpoints"), endpoints));

    TranslatorController& controller = TranslatorController::_instance();
    controller.setEnabledServices(services);
    QSignalSpy failures(&controller, &TranslatorController::onFailuresChanged);
    for (int round = 0; round < count; ++round) {
        controller.textController.setText(QStringLiteral("hello %1").arg(round));
        const TranslationResults results = test::await(controller.translate(), 10 * timeoutMs + lateByMs + 5000);
        QVERIFY(results.isEmpty());
        QTRY_COMPARE(failures.count(), round + 1);
        const TranslationFailures reasons = failures.last().first().value<TranslationFailures>();
        QStringList expected = services;
        expected.sort();
        QCOMPARE(reasons.keys(), expected);
        for (const QString& id : services) QCOMPARE(reasons.value(id), QStringLiteral("请求超时"));
        // The late answer arrives at a connection that was given up on.
        if (behaviour == Behaviour::late) QTRY_COMPARE(late.heads.size(), round + 1);
    }
    if (behaviour == Behaviour::late) QTRY_COMPARE_WITH_TIMEOUT(late.answered, count, 2 * lateByMs + timeoutMs);
}

void TestTranslationTimeouts::inFreshProcesses() {
    // Each child runs this data row of inOneProcess once.
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PAGORA_TIMEOUT_ROUNDS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    // Two at a time: most of a run is spent waiting for time-outs.
    constexpr int parallel = 2;
    for (int started = 0; started < rounds; started += parallel) {
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < parallel && started + i < rounds; ++i) {
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(environment);
            child->setProcessChannelMode(QProcess::MergedChannels);
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("inOneProcess:") + tag});
            QVERIFY(child->waitForStarted());
            children.push_back(std::move(child));
        }
        for (const auto& child : children) {
            QVERIFY(child->waitForFinished(60000));
            const QByteArray output = child->readAll();
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, output.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestTranslationTimeouts)
#include "test_translation_timeouts.moc"
