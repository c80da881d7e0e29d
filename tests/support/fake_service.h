#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <utility>

namespace pagora::test {

struct RecordedRequest {
    QByteArray method;
    QString path;
    QList<std::pair<QString, QString>> query;  // decoded, in the order sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return {};
    }
    bool hasHeader(const QByteArray& name) const {
        for (const auto& entry : headers)
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    QStringList queryKeys() const {
        QStringList keys;
        for (const auto& entry : query) keys << entry.first;
        return keys;
    }
    QString queryValue(const QString& key) const {
        for (const auto& [name, value] : query)
            if (name == key) return value;
        return {};
    }
};

// A web service on 127.0.0.1 that records every request and gives the answers it was told to.
class FakeService {
public:
    FakeService() { _port = _server.listen(QHostAddress::LocalHost); }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    quint16 port() const { return _port; }

    void answer(const QString& path, QByteArray mimeType, QByteArray body, int status = 200) {
        const bool known = _answers.contains(path);
        _answers[path] = {std::move(mimeType), std::move(body), status};
        if (known) return;
        _server.route(path, [this, path](const QHttpServerRequest& request) {
            RecordedRequest recorded;
            const QByteArray methods[] = {"GET", "PUT", "DELETE", "POST", "HEAD", "OPTIONS", "PATCH"};
            const int bit = static_cast<int>(request.method());
            for (int i = 0; i < 7; ++i)
                if (bit == (1 << i)) recorded.method = methods[i];
            recorded.path = request.url().path();
            recorded.query = request.query().queryItems(QUrl::FullyDecoded);
            for (const auto& header : request.headers()) recorded.headers.append({header.first, header.second});
            recorded.body = request.body();
            requests.append(recorded);
            const Answer& reply = _answers[path];
            return QHttpServerResponse(reply.mimeType, reply.body,
                                       static_cast<QHttpServerResponse::StatusCode>(reply.status));
        });
    }

    QList<RecordedRequest> requests;

private:
    struct Answer {
        QByteArray mimeType;
        QByteArray body;
        int status = 200;
    };
    QHttpServer _server;
    QMap<QString, Answer> _answers;
    quint16 _port = 0;
};

// Accepts connections and never answers.
class SilentServer : public QTcpServer {
public:
    SilentServer() { listen(QHostAddress::LocalHost); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

// Answers every request itself with one JSON body, after `delayMs`, and records the request heads:
// a proxy, or a slow service.
class FakeProxy : public QTcpServer {
public:
    explicit FakeProxy(QByteArray json, int delayMs = 0) : _json(std::move(json)), _delayMs(delayMs) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    _pending[socket] += socket->readAll();
                    const qsizetype end = _pending[socket].indexOf("\r\n\r\n");
                    if (end < 0) return;
                    heads << _pending[socket].left(end);
                    _pending[socket].clear();
                    QTimer::singleShot(_delayMs, socket, [this, socket] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                      "Content-Length: " + QByteArray::number(_json.size()) + "\r\n\r\n" + _json);
                        socket->disconnectFromHost();
                        ++answered;
                    });
                });
            }
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }
    QList<QByteArray> heads;
    int answered = 0;  // answers written, whether or not anyone still listened

private:
    QByteArray _json;
    int _delayMs;
    QMap<QTcpSocket*, QByteArray> _pending;
};

// A chat service that streams its answer as server-sent events, one piece every `delayMs`: each
// piece a "data:" event of a chat-completion chunk, then "data: [DONE]" unless told to break off
// (then the connection simply closes after the pieces).
class StreamingChat : public QTcpServer {
public:
    StreamingChat(QStringList pieces, int delayMs, bool breakOff = false)
        : _pieces(std::move(pieces)), _delayMs(delayMs), _breakOff(breakOff) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    _pending[socket] += socket->readAll();
                    const QByteArray& got = _pending[socket];
                    const qsizetype end = got.indexOf("\r\n\r\n");
                    if (end < 0 || socket->property("answering").toBool()) return;
                    const qsizetype at = got.toLower().indexOf("content-length: ");
                    const int length = at >= 0 ? got.mid(at + 16, got.indexOf("\r\n", at) - at - 16).toInt() : 0;
                    if (got.size() < end + 4 + length) return;
                    bodies << got.mid(end + 4, length);
                    socket->setProperty("answering", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                                  "Connection: close\r\n\r\n");
                    send(socket, 0);
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    QList<QByteArray> bodies;  // the requests' bodies

private:
    void send(QTcpSocket* socket, int index) {
        QTimer::singleShot(_delayMs, socket, [this, socket, index] {
            if (index < _pieces.size()) {
                const QByteArray content = QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                    {"index", 0}, {"delta", QJsonObject{{"content", _pieces[index]}}}}}}}).toJson(QJsonDocument::Compact);
                socket->write(": keep-alive\n\ndata: " + content + "\n\n");
                socket->flush();
                send(socket, index + 1);
                return;
            }
            if (!_breakOff) socket->write("data: [DONE]\n\n");
            socket->disconnectFromHost();
        });
    }
    QStringList _pieces;
    int _delayMs;
    bool _breakOff;
    QMap<QTcpSocket*, QByteArray> _pending;
};

}  // namespace pagora::test
