#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "PadInput.h"
#include "PadStream.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** One pad file's decoder, run on a thread of its own.

    Decoders come from outside this project, so every call into a pad's reader (opening
    the file, decoding the head, each read-ahead pass) happens on this pad's own thread,
    and the rest of the program only ever waits for it with a bound. Every decoder reads
    the file through the thread's PadInput, which the handle and its owner can cancel:
    from then on every read fails at once, so the decoder unwinds at its next read and
    the thread ends.

    Every thread (named "Pad reader") is started through its owner's Threads, which
    joins it once it has ended, and whose destruction cancels and joins all of them. No thread started here
    runs on after its owner has gone, so a host may unload the plug-in's code at once.

    Opening: start() makes the thread, which first looks at the path (is it a regular
    file, and how long), then builds the reader through the factory and opens a
    PadStream over it. Nothing else in the program touches a pad's file, not even to
    look at it, so a device that does not answer a look holds only this thread, which can
    be let go. isOpening() tells whether the open has ended, and isLate() whether the
    reader stopped answering first.

    Reading ahead: the thread then keeps the stream's ring filled, looking at it often
    while the pad plays and every tenth of a second while it rests, until the handle is
    destroyed. isLate() tells when it has been in a call for a while without a read of
    its file coming back.

    The handle belongs to whoever holds it (a pad's player); getStream() is valid for
    the handle's whole life once the open has succeeded. Destroying the handle cancels
    its input and tells the thread to end. */
class PadReader
{
    struct Shared;

public:
    using ReaderFactory = std::function<std::unique_ptr<juce::AudioFormatReader> (PadInput&)>;

    /** What a look at a pad file's path found, before anything opens it. */
    struct FileLook
    {
        enum class Kind { missing, regular, notRegular };

        Kind kind = Kind::missing;
        juce::int64 bytes = 0;   // a regular file's size
    };

    using FileLooker = std::function<FileLook (const juce::File&)>;

    /** The system's answer: one stat of the path, links followed. A folder, FIFO or
        device is not regular; an empty path names nothing. */
    static FileLook lookAt (const juce::File& file);

    //==============================================================================
    /** Every reader thread one owner has started.

        watch() joins the threads that have ended and keeps account of readers that are
        late, so their owner can note them (see PadLoadMarks) and clear the note when
        they come back; stopAll() cancels every reader and joins every thread. */
    class Threads
    {
    public:
        Threads();

        /** Stops every thread (see stopAll), forgetting what it reports. */
        ~Threads();

        /** The paths whose readers turned late since the last look, and those whose
            late or given-up readers came back (their call returned, or their thread
            ended). */
        struct Changes
        {
            juce::StringArray late, back;
        };

        /** Joins the threads that ended and reports what changed; a reader is late once
            it has been in one call for limitMs without a read of its file coming back.
            A reader still opening is left to whoever waits for its open. */
        Changes watch (int limitMs);

        /** Cancels every reader's input (never waits). */
        void cancelAll() noexcept;

        /** Cancels every reader and waits up to boundMs for every thread to end, then
            joins them. Threads that have not ended by then are let go as they are,
            since nothing can stop a call the system does not return from; the code
            they run is then kept loaded until the process ends. `back` holds the noted
            readers that ended or whose thread waits in a read or a look of its file (a
            slow device); `late` the readers not noted yet whose thread is busy elsewhere. */
        Changes stopAll (int boundMs);

    private:
        friend class PadReader;

        void add (std::shared_ptr<Shared>);

        std::mutex lock;
        std::vector<std::shared_ptr<Shared>> running;

        JUCE_DECLARE_NON_COPYABLE (Threads)
    };

    //==============================================================================
    /** Starts a thread, kept by threads, that looks at the path through looker and, when
        it names a regular file, opens it. Null only when no thread can be started. When
        given, whenOpened is signalled once the open has ended, either way. */
    static std::unique_ptr<PadReader> start (Threads& threads, ReaderFactory factory, FileLooker looker,
                                             const juce::File& file, std::shared_ptr<juce::WaitableEvent> whenOpened = {});

    /** Cancels the input and tells the thread to finish; never waits for it. */
    ~PadReader();

    /** True until the open has ended, one way or the other. Never blocks. */
    bool isOpening() const noexcept;

    /** The opened stream; null unless the open succeeded. */
    PadStream* getStream() const noexcept;

    /** True once the open has ended because the path names something other than a
        regular file (a folder, a FIFO, a device). */
    bool foundNoRegularFile() const noexcept;

    /** True while a call into the reader has run for more than limitMs without a read
        of its file coming back. Any thread; never blocks. */
    bool isLate (int limitMs) const noexcept;

    /** Gives the reader up: cancels its input, so it ends at its next read. The owner's
        note of its load (see PadLoadMarks) passes to the Threads, which report the path
        back once the reader has come back. False when the thread had ended and been
        joined already, so nothing will report it: the owner clears its note itself. */
    bool giveUp() noexcept;

private:
    PadReader (Threads&, std::shared_ptr<Shared>);

    Threads& threads;
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (PadReader)
};
