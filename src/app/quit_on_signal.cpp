#include "app/quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pagora {

namespace {

int writeEnd = -1;
volatile std::sig_atomic_t received = 0;

void onSignal(int signal) {
    if (received) {
        // Asked twice: the orderly end is stuck, so end as the signal would have.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    received = 1;
    const char byte = 1;
    // Only async-signal-safe work here; the event loop hears the byte.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
}

}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, _fds) != 0) return;
    ::fcntl(_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(_fds[1], F_SETFL, O_NONBLOCK);
    writeEnd = _fds[1];
    auto* notifier = new QSocketNotifier(_fds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(_fds[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
    writeEnd = -1;
    for (const int fd : _fds)
        if (fd >= 0) ::close(fd);
}

}  // namespace pagora

#include "moc_quit_on_signal.cpp"
