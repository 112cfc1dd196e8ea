#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** One pad's sample, streamed from its file.

    The first second of the sample (its head) is decoded when the stream is opened and
    stays in memory, so a press starts at once. The rest is read ahead into a ring by
    the pad's reader thread (see PadReader), from the end of the head on, over and over: after the
    last frame the reader goes on with the first frame after the head, which is what a
    loop plays next, since the head itself is always in memory.

    A reader that cannot tell its length without decoding the whole file (a FLAC file
    whose header does not give it, an MP3 file) says it is as long as its file can hold,
    and lowers its lengthInSamples once it meets the end; the stream takes the lower
    length from the read that met the end on, so such a file opens at once and its end
    is found while it plays.

    Every frame read from the file is made finite on its way in (NaN and infinity read
    as silence, absurd levels are held at +120 dBFS), so what a pad plays never
    depends on the reader's care.

    The renderer reads frames in order at the file's rate. Going back to the start costs
    nothing while the ring still holds what follows the head; otherwise the reader is
    told to start over, and the head gives it a second to do so. When the reader falls
    behind anyway, read() returns fewer frames and the renderer picks up from the same
    place once the frames are there, so no part of the sample is skipped.

    Threads: open and the queries belong to whoever owns the stream; readAhead runs on
    the pad's reader thread only (see PadReader); rewind, read, isAtEnd and wrapAround on the audio thread
    only. The two sides meet in two atomic words (what was read ahead, what was taken),
    so neither ever waits for the other. */
class PadStream
{
public:
    ~PadStream();

    /** Checks what the reader claims, decodes the head and sets up the ring; the reader
        is kept for reading ahead. The length is capped at what a file of fileBytes can
        hold, so a damaged header cannot make a sample longer than its file. Null for a
        reader without channels, with a rate that is not a positive number up to
        768 kHz, or when the memory cannot be had. */
    static std::unique_ptr<PadStream> open (std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 fileBytes);

    /** One or two: a file with more channels gives its first two. */
    int getNumChannels() const noexcept         { return numChannels; }
    double getFileRate() const noexcept         { return fileRate; }

    /** The sample's length; it may go down once, when the reader meets the end of a
        file whose length it did not know. */
    juce::int64 getLength() const noexcept      { return length.load (std::memory_order_acquire); }

    //==============================================================================
    // The reader thread.

    /** Reads the next piece into the ring. True when it read some and there is room
        for more at once. */
    bool readAhead();

    /** Changes whenever the audio thread takes frames from the ring or starts over, so
        the reader can tell a playing pad from a resting one. */
    std::uint64_t getConsumedMark() const noexcept  { return consumed.load (std::memory_order_acquire); }

    //==============================================================================
    // Audio thread; never blocks, never allocates.

    /** The next read starts at the first frame. */
    void rewind() noexcept;

    /** Copies up to numFrames frames from the current place into the destination
        channels (a mono sample into each) and advances. Stops at the sample's end and
        where the reader has not got to yet. Returns the number of frames copied. */
    int read (float* const* destination, int numDestinationChannels, int numFrames) noexcept;

    bool isAtEnd() const noexcept               { return position >= getLength(); }

    /** At the end of a looping sample: the next read starts at the first frame again. */
    void wrapAround() noexcept                  { position = 0; }

private:
    PadStream() = default;

    static std::uint64_t pack (std::uint32_t epoch, std::uint32_t count) noexcept
    {
        return ((std::uint64_t) epoch << 32) | count;
    }

    static std::uint32_t epochOf (std::uint64_t word) noexcept  { return (std::uint32_t) (word >> 32); }
    static std::uint32_t countOf (std::uint64_t word) noexcept  { return (std::uint32_t) word; }

    void copyFrom (const juce::AudioBuffer<float>& source, int sourceStart, float* const* destination,
                   int numDestinationChannels, int destinationStart, int count) const noexcept;

    std::unique_ptr<juce::AudioFormatReader> reader;
    double fileRate = 0.0;
    int numChannels = 0;
    std::atomic<juce::int64> length { 0 };   // written by the reader thread only

    juce::AudioBuffer<float> head;
    juce::int64 headLength = 0;

    juce::AudioBuffer<float> ring;
    std::uint32_t ringSize = 0;      // a power of two; 0 when the head holds the whole sample

    // Both words hold an epoch in the upper half and a running frame count in the
    // lower half. The audio thread starts a new epoch to have the ring read again
    // from the end of the head; counts wrap around harmlessly, the ring size being
    // a power of two.
    std::atomic<std::uint64_t> produced { 0 };   // written by the reader thread
    std::atomic<std::uint64_t> consumed { 0 };   // written by the audio thread

    // The reader thread only.
    std::uint32_t readerEpoch = 0;
    std::uint32_t written = 0;
    juce::int64 filePosition = 0;

    // Audio thread only.
    std::uint32_t epoch = 0;
    std::uint32_t taken = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadStream)
};
