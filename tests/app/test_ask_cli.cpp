// `pagora ask`: the real program, in a home of its own, against a chat service on 127.0.0.1.

#include "support/fake_service.h"
#include "support/pdf_builder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace pagora;

namespace {

// Runs the built program as a child process with its `ask` subcommand and judges it by exit
// status, stdout and stderr, while a fake chat service answers from the test's own process. A test
// first writes the preferences into the temporary home with configure(), then calls ask(), which
// hands back a Run. The home and the five-page book made in initTestCase() are shared, so each
// configure() replaces the preferences left by the one before. A status still at -1 means that the
// program did not end in time.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

}  // namespace

class TestAskCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(_home.isValid());
        _book = _home.filePath(QStringLiteral("facts.pdf"));
        // The order of the sentences fixes the page numbers used below: the sourdough sentence is
        // the third, so it is page 3, and pages 4-5 hold only the ash and the glaciers.
        QVERIFY(test::writeFile(_book, test::textPages({"Penguins live in the southern hemisphere and cannot fly.",
                                                        "The lighthouse keeper trimmed the wick of the lamp every evening.",
                                                        "Sourdough bread rises slowly because of wild yeast cultures.",
                                                        "Volcanic ash can ground aircraft for several days.",
                                                        "Glaciers carve valleys shaped like the letter U as they move downhill."})));
    }

    void answersFromTheBookAndNamesTheCitedPages() {
        // The reply arrives in two pieces, split just before the citation, so the output check
        // also covers joining them in order.
        test::StreamingChat service({QStringLiteral("Wild yeast "), QStringLiteral("[第 3 页]。")}, 10);
        configure(service.base());
        const Run run = ask({_book, QStringLiteral("Why does sourdough rise slowly?")});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(QStringLiteral("Wild yeast [第 3 页]。")), qPrintable(run.out));
        QVERIFY(run.out.trimmed().endsWith(QStringLiteral("引用的页：3")));
        QCOMPARE(service.bodies.size(), 1);
        const nlohmann::json body = nlohmann::json::parse(service.bodies.first().toStdString());
        // The first message must carry the page's text under the same label that the reply cites;
        // that is how a cited number leads back to a page.
        QVERIFY(QString::fromStdString(body["messages"][0]["content"].get<std::string>())
                    .contains(QStringLiteral("[第 3 页]\nSourdough bread rises slowly")));
        QVERIFY(body["stream"].get<bool>());
        QVERIFY(!run.out.contains(QStringLiteral("sk-secret")) && !run.err.contains(QStringLiteral("sk-secret")));

        // Within pages 4–5 the sourdough page is not sent.
        const Run scoped = ask({_book, QStringLiteral("Why does sourdough rise slowly?"), QStringLiteral("--scope"),
                                QStringLiteral("pages:4-5")});
        QCOMPARE(scoped.status, 0);
        // The same service takes both questions, so the second request is the last body.
        QCOMPARE(service.bodies.size(), 2);
        const QString system = QString::fromStdString(
            nlohmann::json::parse(service.bodies.last().toStdString())["messages"][0]["content"].get<std::string>());
        QVERIFY(!system.contains(QStringLiteral("[第 3 页]")));
    }

    void failuresSayWhyAndExitNonZero_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("serviceStatus");  // 0: no service set up
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("said");
        QTest::newRow("the service fails") << QStringList{QStringLiteral("q")} << 500 << 1 << QStringLiteral("500");
        QTest::newRow("no service set up") << QStringList{QStringLiteral("q")} << 0 << 1 << QStringLiteral("还没有设置对话服务");
        // ask() below still gets the book, so what is missing here is the question. Status 2 goes
        // with wrong arguments, status 1 with a question that was well formed but could not be
        // answered.
        QTest::newRow("no question") << QStringList{} << 200 << 2 << QStringLiteral("需要一本书和一个问题");
        QTest::newRow("a bad scope") << QStringList{QStringLiteral("q"), QStringLiteral("--scope"), QStringLiteral("chapter:2")}
                                     << 200 << 2 << QStringLiteral("--scope");
        // The scope is well formed, but the book has five pages, so page 40 is refused. This row
        // also covers the `--scope=` spelling.
        QTest::newRow("pages beyond the book") << QStringList{QStringLiteral("q"), QStringLiteral("--scope=pages:40")} << 200
                                               << 2 << QStringLiteral("40");
    }
    void failuresSayWhyAndExitNonZero() {
        QFETCH(QStringList, arguments);
        QFETCH(int, serviceStatus);
        QFETCH(int, exit);
        QFETCH(QString, said);
        test::FakeService service;
        // A serviceStatus of 0 becomes 200 here, which has no effect in that row: configure() gets
        // an empty address and the program never learns of this service.
        service.answer(QStringLiteral("/chat/completions"), "application/json", R"({"error":"overloaded"})",
                       serviceStatus ? serviceStatus : 200);
        configure(serviceStatus ? service.base() : QString());
        const Run run = ask(QStringList{_book} + arguments);
        QCOMPARE(run.status, exit);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("sk-secret")));
    }

private:
    // The preferences of the program's home: the service's address and a key.
    void configure(const QString& base) {
        // QFile does not create missing folders, so the path has to exist before the file is
        // opened.
        QDir(_home.path()).mkpath(QStringLiteral(".config/Pagora"));
        QFile file(_home.filePath(QStringLiteral(".config/Pagora/preferences.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        nlohmann::json preferences{{"chatApiKey", "sk-secret-test"}};
        if (!base.isEmpty()) preferences["chatBaseAddress"] = base.toStdString();
        // The file is closed and flushed when it goes out of scope here, before ask() starts the
        // program that reads it.
        file.write(QByteArray::fromStdString(preferences.dump()));
    }

    Run ask(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), _home.path());
        // With the XDG variables gone, the program falls back to folders under HOME, where
        // configure() wrote the preferences.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QLatin1String(name));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PAGORA_BINARY), QStringList{QStringLiteral("ask")} + arguments);
        // The service answers from this process's event loop while the program runs.
        QSignalSpy finished(&process, &QProcess::finished);
        Run run;
        // The wait runs an event loop, which the service needs in order to answer; a blocking
        // waitForFinished() would leave the program without a reply. After 60 seconds the default
        // Run is returned, and destroying the QProcess kills the child.
        if (!finished.wait(60000)) return run;
        run.status = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QTemporaryDir _home;
    QString _book;
};

QTEST_GUILESS_MAIN(TestAskCli)
#include "test_ask_cli.moc"
