#include "signal_close.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

namespace zephalchk {

namespace {

// The pipe's write end, for the handler.
volatile sig_atomic_t g_writeEnd = -1;

constexpr int kSignals[] = {SIGINT, SIGTERM};

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: with the pipe full a request is waiting anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

SignalClose::SignalClose(std::function<void()> close, QObject* parent) : QObject(parent), close_(std::move(close)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_writeEnd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second signal takes the default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : kSignals) sigaction(signal, &action, nullptr);
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Received(); });
}

SignalClose::~SignalClose() {
    for (const int signal : kSignals) ::signal(signal, SIG_DFL);
    g_writeEnd = -1;
    delete notifier_;
    for (const int end : pipe_)
        if (end >= 0) ::close(end);
}

void SignalClose::Received() {
    char bytes[16];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    if (close_) close_();
}

}  // namespace zephalchk
