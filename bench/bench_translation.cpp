// Translating with ten services, one of which never answers, against local services: the time
// from 翻译 to the first card that shows a translation. Prints "figure translation_first_card_ms".

#include "platform/preferences/preferences.h"
#include "translation/controllers/translator_controller.h"
#include "translation/global.h"
#include "ui/viewer/widgets/rsb/translation_page.h"

#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

using namespace pagora;

namespace {

// Answers each request at once with the body given for its path.
class Services : public QTcpServer {
public:
    // Listens on a loopback port that the system picks, so it cannot clash with a port in use. The
    // bodies are looked up by path alone; host, method and query play no part.
    explicit Services(QMap<QByteArray, QByteArray> bodies) : _bodies(std::move(bodies)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes are gathered per socket, and
                    // each readyRead looks at the whole of what has come so far.
                    QByteArray& pending = _pending[socket];
                    pending += socket->readAll();
                    const qsizetype end = pending.indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QByteArray line = pending.left(pending.indexOf("\r\n"));
                    const qsizetype length = pending.indexOf("Content-Length: ");
                    // 16 is the length of "Content-Length: ", so the slice runs from there to the
                    // end of that line. A request without the header, such as a GET, counts as
                    // having no body.
                    const int body = length >= 0 ? pending.mid(length + 16, pending.indexOf("\r\n", length) - length - 16).toInt() : 0;
                    // The blank line that ends the headers takes 4 bytes: with headers ending at
                    // 180 and a body of 27, nothing is answered before 211 bytes are in.
                    if (pending.size() < end + 4 + body) return;
                    QByteArray path = line.split(' ').value(1);
                    // "/translate?to=en" becomes "/translate"; a path without a query is kept
                    // whole. A path that is not in the table gets "{}", still with status 200.
                    path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
                    const QByteArray answer = _bodies.value(path, "{}");
                    // The size is in bytes, not characters, as the header demands: 你好 counts as 6.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
                    // Closes once the written bytes have gone out, as the "Connection: close"
                    // header announces.
                    socket->disconnectFromHost();
                    _pending.remove(socket);
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    QMap<QByteArray, QByteArray> _bodies;
    QMap<QTcpSocket*, QByteArray> _pending;
};

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    bench::useFoldersIn(home.path());
    QApplication app(argc, argv);
    Preferences store(home.filePath(QStringLiteral("preferences.json")));
    bool ready = false;
    const QString work = home.filePath(QStringLiteral("work"));
    // The lambda has a name because a coroutine reaches its captures through the closure object,
    // which must live until the coroutine ends. The same holds for storing below.
    const auto starting = [&]() -> QCoro::Task<> {
        co_await translation::init(&store, work);
        ready = true;
    };
    QCoro::Task<> start = starting();
    // Both coroutines need the event loop to go on, and each is waited for before the next step
    // builds on it.
    bench::waitFor([&] { return ready; });
    Services services({{"/api/trans/vip/translate", R"({"trans_result":[{"src":"a","dst":"你好"}]})"},
                       {"/v1/translator", R"({"target":"你好","rc":0})"},
                       {"/NiuTransServer/translation", R"({"tgt_text":"你好","from":"en"})"},
                       {"/", R"({"TranslationList":[{"Translation":"你好"}]})"},
                       {"/api", R"({"errorCode":"0","translation":["你好"]})"},
                       {"/translate/auth", "token"},
                       {"/translate", R"([{"translations":[{"text":"你好"}]}])"},
                       {"/translate_a/single", R"([[["你好","hello",null,null,10]],null,"en"])"},
                       {"/crx/translate/v1/", R"({"translation":"你好"})"},
                       {"/api/v1/tr.json/translate", R"({"code":200,"text":["你好"]})"}});
    QTcpServer silent;  // DeepL: takes the connection and never answers
    // Nothing takes connections from this server or writes to them: the system completes the
    // connection, and the request then stays open.
    silent.listen(QHostAddress::LocalHost);
    QList<std::pair<QString, QString>> endpoints;
    // All of these share one address, as the server tells them apart by path. They are endpoints,
    // not services: bing has a second one, bingAuth.
    for (const char* id : {"baidu", "caiyun", "niutrans", "volcengine", "youdao", "bing", "bingAuth", "google",
                           "volcengineFree", "yandex"})
        endpoints.append({QString::fromLatin1(id), services.base()});
    endpoints.append({QStringLiteral("deeplFree"), QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())});
    bool stored = false;
    const auto storing = [&]() -> QCoro::Task<> {
        co_await store.setStringMap(QStringLiteral("translationServiceEndpoints"), endpoints);
        // The local server reads just the path and the length of a request, so the values need not
        // be real keys.
        const std::pair<const char*, const char*> keys[] = {
            {"baiduAppID", "1"}, {"baiduAppKey", "2"}, {"caiyunToken", "3"}, {"niutransApiKey", "4"},
            {"volcengineAccessKeyID", "5"}, {"volcengineSecretAccessKey", "6"}, {"youdaoAppID", "7"}, {"youdaoAppKey", "8"}};
        for (const auto& [key, value] : keys) co_await store.setString(QString::fromLatin1(key), QString::fromLatin1(value));
        stored = true;
    };
    QCoro::Task<> saving = storing();
    bench::waitFor([&] { return stored; });
    // The silent service comes first, so a page that asked the services one after another would be
    // held up at once and the figure would show it.
    const QStringList ten{QStringLiteral("deeplFree"), QStringLiteral("baidu"), QStringLiteral("caiyun"),
                          QStringLiteral("niutrans"), QStringLiteral("volcengine"), QStringLiteral("youdao"),
                          QStringLiteral("bing"), QStringLiteral("google"), QStringLiteral("volcengineFree"),
                          QStringLiteral("yandex")};
    translation::TranslatorController::_instance().setEnabledServices(ten);

    std::vector<double> firsts;
    for (int run = 0; run < 5; ++run) {
        // A new page for each run starts without the cards of the last one, and the run number in
        // the text keeps a query from repeating.
        TranslationPage page;
        page.resize(250, 800);
        page.show();
        page.input()->setPlainText(QStringLiteral("hello %1").arg(run));
        QElapsedTimer clock;
        clock.start();
        page.translate();
        double first = -1;
        // Unlike waitFor, this loop has a limit of 15 seconds, so a run in which no service
        // succeeds ends with an error instead of hanging.
        while (clock.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            bool any = false;
            // Only a card of kind result counts; one in another state does not stop the clock.
            for (const QString& id : ten) any = any || page.output(id).kind == ServiceOutput::result;
            if (any) {
                first = clock.nsecsElapsed() / 1e6;
                break;
            }
        }
        if (first < 0) {
            std::fprintf(stderr, "no card was filled in run %d\n", run);
            return 1;
        }
        firsts.push_back(first);
    }
    std::printf("figure translation_first_card_ms %.1f ms\n", bench::median(firsts));
    std::fprintf(stderr, "  first card: median of %zu runs, with DeepL never answering\n", firsts.size());
    // _Exit does not flush the stdio buffers, so without this the figure could be lost when stdout
    // is a pipe.
    std::fflush(stdout);
    std::_Exit(0);  // the request to the silent service is left hanging
}
