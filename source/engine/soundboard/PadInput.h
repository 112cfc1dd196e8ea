#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/** One pad file's bytes, as every decoder of the file reads them.

    Every stream a decoder gets for the file (our FLAC and Ogg readers', JUCE's WAV
    and AIFF readers', libmpg123's) comes from open(), and every such stream can be
    cancelled at once from any thread: after cancel(), each read returns nothing, each
    seek fails and the stream reads as exhausted, so a decoder unwinds at its next read
    however deep into the file it is. A read already inside the system when cancel()
    comes ends as the system ends it; the next one fails.

    The input also tells how its reads are going, so a slow device can be told from a
    decoder that does nothing: when the last read returned, and since when a read has
    been waiting for the system, if one is. */
class PadInput
{
public:
    /** Opens a stream of the file's bytes from its start; null when it cannot. */
    using Source = std::function<std::unique_ptr<juce::InputStream> (const juce::File&)>;

    /** Reads the file itself, or, given a source, whatever stands between the file and
        its decoders (a device that stalls or fails, in the tests). */
    explicit PadInput (juce::File fileToRead, Source sourceToUse = {});
    ~PadInput();

    const juce::File& getFile() const noexcept  { return file; }

    /** A new stream over the file, read from its start; null when the file cannot be
        opened or the input has been cancelled. */
    std::unique_ptr<juce::InputStream> open();

    /** Makes every later read of every stream of this input fail. Any thread. */
    void cancel() noexcept;
    bool isCancelled() const noexcept           { return cancelled.load (std::memory_order_acquire); }

    /** The millisecond counter when a read last returned, or 0 before any did. */
    juce::uint32 getLastReadMs() const noexcept { return lastReadMs.load (std::memory_order_acquire); }

    /** The millisecond counter when the read now waiting for the system began, or 0
        while no read waits. */
    juce::uint32 getReadWaitingSinceMs() const noexcept  { return readSinceMs.load (std::memory_order_acquire); }

    /** True when the stream stands at the end of bytes of a known length: a decoder
        that stops there has met the end of the file, while one that stops before it
        met a read that failed on the way (a read error comes back as a read of
        nothing), and the rest of the file is still to be read. */
    static bool isAtItsEnd (juce::InputStream& stream);

    /** How many reads in a row may fail before the end of the file before a reader
        takes where they failed as its end: a read error that passes costs a stretch
        of silence, one that stays cannot hold a pad open for ever. */
    static constexpr int failedReadsBeforeEnd = 8;

    /** What a decoder's read gives where it has no more to give (past the end, after
        a decoding error, or after reads that failed): silence over the rest of each
        float channel asked for. */
    static void silenceRest (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                             int numSamples) noexcept;

    /** The millisecond counter, never 0 (0 stands for "not yet" and "none"). */
    static juce::uint32 nowMs() noexcept;

private:
    class Stream;

    const juce::File file;
    const Source source;
    std::atomic<bool> cancelled { false };
    std::atomic<juce::uint32> lastReadMs { 0 };
    std::atomic<juce::uint32> readSinceMs { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadInput)
};
