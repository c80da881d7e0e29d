#pragma once

#include <QObject>

namespace pagora {

// SIGTERM, SIGINT and SIGHUP (a session logging out, a terminal closed, `kill`) end the event loop
// the ordinary way, so that what is saved at exit (reading places, open tabs, notes) is saved.
// A second signal while that runs ends the program at once.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    int _fds[2] = {-1, -1};
};

}  // namespace pagora
