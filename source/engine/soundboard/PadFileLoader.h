#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "SoundboardEngine.h"

#include <array>
#include <atomic>
#include <deque>
#include <functional>

/** Loads pad files into the soundboard engine on a background thread, so a long
    sample never freezes the window while it is decoded. The processor owns one, and
    every view that loads pads (the stage view, the batch import) goes through it, so
    no two loads of one pad ever overlap.

    Each request names a pad and a list of candidate files; the candidates are tried
    in order and the first one the engine accepts is kept (a request whose files all
    fail leaves the pad as it was). Requests run one after the other in the order
    they were made.

    While a pad has a request waiting or running, the owner must leave that pad's
    file alone: no getPadPath, loadPad or clearPad for it on the message thread.
    isLoading tells when it is free again; presses, releases and padHasSample stay
    safe throughout, since the engine hands samples to the audio thread itself.

    No file is looked at here, on the message thread or on the loader's own: each
    candidate is looked at by its reader as the engine opens it (see SoundboardEngine),
    so a device that does not answer holds neither the window nor the loader.

    The destructor finishes every request already made before it returns, so a file
    the user chose is never lost because its view closed during the load. Closing
    never hangs on a file, though: a reader still busy then is waited for only a
    fifth of a second more, and after half a second the requests left are dropped. */
class PadFileLoader : private juce::Thread
{
public:
    explicit PadFileLoader (SoundboardEngine& engine);
    ~PadFileLoader() override;

    /** Queues a load for the pad (message thread). Folders, missing paths and files
        no reader opens among the candidates are skipped as they are tried; a pad
        number outside 0-11 or a list without any path queues nothing and returns
        false. When given, onDone is told on the message thread whether a candidate
        was loaded. */
    bool loadFirstReadable (int pad, const juce::Array<juce::File>& candidates,
                            std::function<void (bool loaded)> onDone = {});

    /** True from the request until the engine has the result (any thread). */
    bool isLoading (int pad) const noexcept;

    /** True while any request is waiting or running. */
    bool isBusy() const noexcept;

private:
    struct Request
    {
        int pad = -1;
        juce::Array<juce::File> candidates;
        std::function<void (bool)> onDone;
    };

    void run() override;
    bool takeNextRequest (Request& request);

    SoundboardEngine& soundboard;

    juce::CriticalSection queueLock;
    std::deque<Request> queue;
    juce::WaitableEvent wakeUp;
    std::atomic<bool> closing { false };
    std::atomic<juce::uint32> closingSince { 0 };

    // Requests not yet finished, per pad.
    std::array<std::atomic<int>, SoundboardEngine::numPads> pendingLoads {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadFileLoader)
};
