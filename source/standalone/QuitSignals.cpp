/*
 * Turns SIGTERM and SIGINT into a callback on the message thread through a non-blocking pipe. The
 * handler writes one byte, and the event loop's fd callback drains the pipe and calls the callback
 * once per batch. The write end lives in a file-level variable because the static handler has no
 * object to reach.
 */
#include "QuitSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The only thing the handler touches.
    volatile std::sig_atomic_t signalWriteEnd = -1;
}

void QuitSignals::handleSignal (int)
{
    // write may change errno, which the interrupted code could be reading, so it is put back
    // afterwards.
    const auto savedErrno = errno;
    const char byte = 1;

    // Non-blocking: a full pipe already holds a request.
    [[maybe_unused]] const auto written = ::write (signalWriteEnd, &byte, 1);
    errno = savedErrno;
}

QuitSignals::QuitSignals (std::function<void()> callback)
    : onQuitRequested (std::move (callback))
{
    jassert (signalWriteEnd < 0);

    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    signalWriteEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPendingSignals(); });

    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = (int) (SA_RESETHAND | SA_RESTART);

    ::sigaction (SIGTERM, &action, &previousTerm);
    ::sigaction (SIGINT, &action, &previousInt);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    ::sigaction (SIGTERM, &previousTerm, nullptr);
    ::sigaction (SIGINT, &previousInt, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);

    // The handler's variable is cleared before closing, so a handler still running writes to -1
    // and fails instead of hitting a reused descriptor.
    const int writeEnd = signalWriteEnd;
    signalWriteEnd = -1;
    ::close (writeEnd);
    ::close (readEnd);
}

void QuitSignals::readPendingSignals()
{
    char buffer[64];
    bool requested = false;

    // Reads until the non-blocking pipe is empty, so several queued signals lead to a single
    // callback.
    while (::read (readEnd, buffer, sizeof (buffer)) > 0)
        requested = true;

    if (requested && onQuitRequested)
        onQuitRequested();
}
