#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace pagora {

QString SingleInstance::socketPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(QStringLiteral("pagora.socket"));
}

bool SingleInstance::handOff(const LaunchRequest& request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) return false;  // nobody there, or a stale socket
    socket.write(encodeRequest(request));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance answers once it has taken the files.
    return socket.waitForReadyRead(timeoutMs) && socket.readLine().trimmed() == "ok";
}

bool SingleInstance::listen() {
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(socketPath())) {
        // Nobody answered on it (handOff came first): what is left is a crashed run's socket.
        QLocalServer::removeServer(socketPath());
        if (!_server.listen(socketPath())) return false;
    }
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) return;
                const std::optional<LaunchRequest> request = decodeRequest(socket->readLine());
                socket->write(request ? "ok\n" : "error\n");
                socket->flush();
                if (request) emit requested(*request);
            });
        }
    });
    return true;
}

}  // namespace pagora

#include "moc_single_instance.cpp"
