/*
 * Turns SIGINT and SIGTERM into a Qt signal through a pipe. The constructor opens a non-blocking
 * pipe, watches its read end with a socket notifier and installs onSignal, which writes one byte
 * per signal. drain() then runs on the event loop and emits received() with the last number read.
 * The destructor restores default handling before it closes the pipe, so no handler writes to a
 * closed descriptor.
 */
#include "shell/QuitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace tallyglass {
namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int signalNumber) {
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    // Non-blocking: a full pipe already holds a quit request.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
    setHandler(onSignal);
}

QuitSignals::~QuitSignals() {
    if (notifier_ == nullptr) return;
    setHandler(SIG_DFL);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void QuitSignals::drain() {
    char byte = 0;
    int last = 0;
    while (::read(pipeFds[0], &byte, 1) == 1) last = static_cast<unsigned char>(byte);
    if (last != 0) emit received(last);
}

}  // namespace tallyglass
