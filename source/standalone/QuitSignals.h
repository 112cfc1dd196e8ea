#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>

/**
    Turns SIGTERM and SIGINT (a logout, a shutdown, a service manager, Ctrl+C) into a
    call on the message thread, so the application can save and quit normally instead
    of being cut off. The signal handler only writes a byte into a pipe that the
    message loop watches; everything else happens in the callback.

    Each handler runs once: a second signal of the same kind ends the process the usual
    way, so an application that cannot quit can still be stopped. Only one instance may
    exist at a time; destroying it puts the previous handlers back.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    /** False when the pipe or the handlers could not be set up (the signals then act as
        they did before). */
    bool isActive() const noexcept { return readEnd >= 0; }

private:
    static void handleSignal (int);
    void readPendingSignals();

    std::function<void()> onQuitRequested;
    int readEnd = -1;
    struct sigaction previousTerm {}, previousInt {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
