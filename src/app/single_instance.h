#pragma once

#include "app/launch.h"

#include <QLocalServer>
#include <QObject>

namespace pagora {

// One Pagora window per user session. The first instance listens on a local socket in the
// user's own runtime folder; a later launch hands its files over and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The socket's path: in the per-user runtime folder, which only its owner can enter.
    static QString socketPath();
    // Gives `request` to the running instance; false when none answers (then this one runs).
    static bool handOff(const LaunchRequest& request, int timeoutMs = 2000);
    // Starts listening; a socket left by a run that crashed is removed first.
    bool listen();

signals:
    void requested(const pagora::LaunchRequest& request);

private:
    QLocalServer _server;
};

}  // namespace pagora
