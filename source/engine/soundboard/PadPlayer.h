#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../effects/Biquad.h"
#include "../effects/Ramp.h"
#include "PadReader.h"
#include "PadStream.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/** Plays one pad's sample, streamed from its file (see PadStream).

    The pad's reader thread (see PadReader) keeps the stream's ring filled; the audio
    thread only copies from memory, and converts the file's rate to the processing
    rate as it goes.

    Starting and stopping are lock-free on any thread: the transport is one atomic
    word holding the playing flag and a count of starts, and the audio thread
    notices a new start by the count and rewinds. Swapping the stream takes a short
    spin lock that the audio thread only ever tries: when it is busy, the pad is
    skipped for that block, so the audio thread never waits, and a stream is only
    freed once neither the renderer nor the reader can see it. No call of the player
    ever waits for a reader. */
class PadPlayer
{
public:
    /** How long a change of the gain takes to arrive, as for the voice chain's gains. */
    static constexpr double gainGlideSeconds = 0.02;

    /** What a press does to a player that is already playing; a stopped player
        always starts from the beginning. */
    enum class WhenPlaying { restart, stop, keepPlaying };

    PadPlayer();
    ~PadPlayer();

    //==============================================================================
    // The message thread, or the host's thread while no block is processed.

    /** Takes an opened reader and plays its stream. The player stops; the next start
        plays the new sample from its beginning. A null reader empties the player. */
    void setReader (std::unique_ptr<PadReader> newReader);

    /** Stops the player and lets go of its reader. */
    void clearSample()      { setReader (nullptr); }

    /** Sets the rate the sample is converted to. A playing pad keeps its place in
        the sample. */
    void prepare (double processingRate);

    //==============================================================================
    // Any thread; never blocks, never allocates.

    bool hasSample() const noexcept  { return loaded.load (std::memory_order_acquire); }
    bool isPlaying() const noexcept  { return (transport.load (std::memory_order_acquire) & playingBit) != 0; }

    /** A press: starts a stopped player from the beginning; a playing one restarts,
        stops or keeps playing as asked. Does nothing without a sample. */
    void press (WhenPlaying whenPlaying) noexcept;

    /** Stops at once: the next block no longer renders the pad. */
    void stop() noexcept;

    /** The linear gain; a playing pad glides to a new one over gainGlideSeconds. */
    void setGain (float newGain) noexcept       { gain.store (newGain, std::memory_order_relaxed); }
    void setLooping (bool shouldLoop) noexcept  { looping.store (shouldLoop, std::memory_order_relaxed); }
    bool isLooping() const noexcept             { return looping.load (std::memory_order_relaxed); }

    //==============================================================================
    // Audio thread.

    /** Writes the next numSamples of the sample into the start of the destination's
        first two channels (a mono sample into both), with the gain gliding towards
        the one last set, and advances. A sample that ends without looping leaves
        silence after its end and stops the player; where the reader has fallen
        behind, the block ends in silence and the next one goes on from the same
        place. Returns false, writing nothing, when the player is stopped or its
        stream is being swapped. */
    bool renderNextBlock (juce::AudioBuffer<float>& destination, int numSamples) noexcept;

private:
    static constexpr std::uint32_t playingBit = 1;
    static constexpr int stagingSize = 64;
    static constexpr int historySize = 4;

    /** Sets the rate conversion for the current stream and rate; under renderLock. */
    void configureConversion() noexcept;
    void resetConversion() noexcept;

    /** Both return the frames written; `finished` tells that a non-looping sample
        has played out. */
    int renderDirect (float* const* channels, int numChannels, int numSamples, bool loops, bool& finished) noexcept;
    int renderConverted (float* const* channels, int numChannels, int numSamples, bool loops, bool& finished) noexcept;

    enum class Push { pushed, starved, finished };
    Push pushNextFrame (bool loops) noexcept;

    // The transport: bit 0 is the playing flag, the bits above count the starts.
    std::atomic<std::uint32_t> transport { 0 };
    std::atomic<bool> loaded { false };
    std::atomic<bool> looping { false };
    std::atomic<float> gain { 1.0f };

    // The reader is replaced only while holding both locks: streamMutex keeps the
    // other threads that look at it in order, renderLock the audio thread. Neither is
    // ever held during a call into the reader.
    std::mutex streamMutex;
    std::unique_ptr<PadReader> reader;
    PadStream* stream = nullptr;        // the reader's stream, or null
    double processingRate = 0.0;        // 0 until prepared: the sample plays at its own rate

    // What the renderer uses, all under renderLock.
    juce::SpinLock renderLock;
    Ramp gainRamp { 1.0f };
    std::uint32_t renderedStarts = 0;

    // The rate conversion: four-point interpolation between frames pushed in at the
    // file's rate, behind a low-pass when the rate goes down. `phase` is the place of
    // the next output between history[1] and history[2], counted in file frames.
    bool converting = false;
    double step = 1.0;
    double phase = 0.0;
    std::array<std::array<float, historySize>, 2> history {};
    std::array<std::array<Biquad, 2>, 2> antiAlias;     // per channel, two sections
    bool filtering = false;
    std::array<std::array<float, stagingSize>, 2> staging {};
    int stagingRead = 0;
    int stagingCount = 0;
    int framesPastEnd = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadPlayer)
};
