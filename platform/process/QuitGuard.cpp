/*
 * Turns SIGTERM and SIGINT into the Qt signal terminationRequested on the event loop. The handler
 * writes each signal number as one byte into a process-wide socket pair, and a QSocketNotifier on
 * the read end calls drain, which emits one terminationRequested per byte. Only the guard that
 * creates the pair installs the handlers and later restores the defaults. holdSignals and
 * releaseSignals block and unblock the same two signals for the calling thread only.
 */
#include "platform/process/QuitGuard.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace paneprobe {
namespace {

// [0] is read by the event loop, [1] written by the handler.
int g_pipe[2] = {-1, -1};

constexpr std::array kSignals{SIGTERM, SIGINT};

extern "C" void onSignal(int signalNumber) {
    // The write may change errno, and the code the signal interrupted may still be about to read
    // it.
    const int savedErrno = errno;
    // Both handled signals (2 and 15) fit in one byte.
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending request, so a lost byte changes nothing.
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitGuard::QuitGuard(QObject* parent) : QObject(parent) {
    if (g_pipe[0] >= 0)
        return; // one guard per process
    // Non-blocking, so the handler's write never stalls inside a signal; close-on-exec, so child
    // processes do not inherit the ends.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        // Leaves the guard without a notifier, so its destructor touches nothing.
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitGuard::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitGuard::~QuitGuard() {
    // A guard that returned early owns neither the pair nor the handlers and must not close the
    // first guard's ends.
    if (!m_notifier)
        return;
    // The handlers go before the ends close, so a late signal never writes to a closed or reused
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

namespace {

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kSignals)
        sigaddset(&set, signalNumber);
    return set;
}

} // namespace

void QuitGuard::holdSignals() {
    const sigset_t set = quitSignals();
    // A signal blocked here stays pending and is delivered once it is unblocked.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void QuitGuard::releaseSignals() {
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void QuitGuard::drain() {
    unsigned char bytes[16];
    // One notification can stand for several bytes; reading stops at the first empty read (EAGAIN
    // on the non-blocking end) or error.
    for (;;) {
        const auto count = ::read(g_pipe[0], bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit terminationRequested(bytes[i]);
    }
}

std::string QuitGuard::signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    default:
        return "signal " + std::to_string(signalNumber);
    }
}

} // namespace paneprobe
