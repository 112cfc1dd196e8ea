#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "PadStream.h"

#include <atomic>
#include <functional>
#include <memory>

/** One pad file's decoder, run on a thread of its own.

    Decoders come from outside this project, and a damaged file can send one into a
    loop that never returns; such a call cannot be cancelled. So every call into a
    pad's reader (opening the file, decoding the head, each read-ahead pass) happens on
    this pad's own thread, and the rest of the program only ever waits for it with a
    bound. A reader that overruns its bound is given up: its thread is let go with the
    reader and the buffers it writes to, which stay alive for as long as the thread
    runs and are never freed under it. It costs that thread and nothing else: the other
    pads keep streaming, no lock is held, and quitting does not wait for it (the thread
    is detached, so the process ends without it).

    Opening: start() makes the thread, which builds the reader through the factory and
    opens a PadStream over it. waitForOpen() tells whether that ended in time.

    Reading ahead: the thread then keeps the stream's ring filled, looking at it often
    while the pad plays and every tenth of a second while it rests, until the handle is
    destroyed. isStuck() tells when the call it is in has run too long.

    The handle belongs to whoever holds it (a pad's player); getStream() is valid for
    the handle's whole life once the open has succeeded. */
class PadReader
{
public:
    using ReaderFactory = std::function<std::unique_ptr<juce::AudioFormatReader> (const juce::File&)>;

    enum class Open
    {
        ready,     // the stream is there
        refused,   // no reader, or the stream could not be opened
        stuck,     // the open did not end within its bound
        cutShort   // the wait was hurried to an end before the bound
    };

    /** Starts a thread that opens the file. Null only when no thread can be started.
        When given, whenOpened is signalled once the open has ended, either way. */
    static std::unique_ptr<PadReader> start (ReaderFactory factory, const juce::File& file, juce::int64 fileBytes,
                                             std::shared_ptr<juce::WaitableEvent> whenOpened = {});

    /** Tells the thread to finish and lets it go; never waits for it. */
    ~PadReader();

    /** Waits until the open ends, at most timeoutMs. When hurry is given and becomes
        true, the wait ends within graceMs after that (cutShort, unless the bound came
        first). */
    Open waitForOpen (int timeoutMs, const std::atomic<bool>* hurry = nullptr, int graceMs = 0);

    /** True until the open has ended, one way or the other. Never blocks. */
    bool isOpening() const noexcept;

    /** The opened stream; null unless the open succeeded. */
    PadStream* getStream() const noexcept;

    /** True while a call into the reader has been running for more than limitMs. Any
        thread; never blocks. */
    bool isStuck (int limitMs) const noexcept;

    /** Lowers the thread's priority as far as it goes: a reader given up may still be
        spinning, and should cost the machine as little as it can. */
    void letGo() noexcept;

private:
    struct Shared;
    explicit PadReader (std::shared_ptr<Shared>);

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (PadReader)
};
