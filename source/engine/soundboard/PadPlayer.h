#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/** Plays one pad's sample, held whole in memory.

    The sample is decoded at its file's rate and converted to the processing rate in
    prepare (or at once, when it arrives after prepare), so rendering is a plain copy.

    Starting and stopping are lock-free on any thread: the transport is one atomic
    word holding the playing flag and a count of starts, and the audio thread
    notices a new start by the count and rewinds. Swapping the sample takes a short
    spin lock that the audio thread only ever tries: when it is busy, the pad is
    skipped for that block, so the audio thread never waits, and a sample is only
    freed once the renderer can no longer see it. */
class PadPlayer
{
public:
    /** What a press does to a player that is already playing; a stopped player
        always starts from the beginning. */
    enum class WhenPlaying { restart, stop, keepPlaying };

    PadPlayer() = default;
    ~PadPlayer();

    //==============================================================================
    // The message thread, or the host's thread while no block is processed.

    /** Takes a decoded sample (one or two channels at fileRate). The player stops;
        the next start plays the new sample from its beginning. */
    void setSample (std::unique_ptr<juce::AudioBuffer<float>> decoded, double fileRate);

    /** Stops the player and frees its sample. */
    void clearSample();

    /** Converts the sample to the new processing rate when it differs. A playing
        pad keeps its place in the sample. */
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

    /** The linear gain; a change is ramped across the next block. */
    void setGain (float newGain) noexcept       { gain.store (newGain, std::memory_order_relaxed); }
    void setLooping (bool shouldLoop) noexcept  { looping.store (shouldLoop, std::memory_order_relaxed); }
    bool isLooping() const noexcept             { return looping.load (std::memory_order_relaxed); }

    //==============================================================================
    // Audio thread.

    /** Writes the next numSamples of the sample into the start of the destination's
        channels (a mono sample into each of them), with the gain ramped from the
        previous block's, and advances. A sample that ends without looping leaves
        silence after its end and stops the player. Returns false, writing nothing,
        when the player is stopped or its sample is being swapped. */
    bool renderNextBlock (juce::AudioBuffer<float>& destination, int numSamples) noexcept;

private:
    using Buffer = juce::AudioBuffer<float>;

    static constexpr std::uint32_t playingBit = 1;

    void installSource (std::unique_ptr<Buffer> newDecoded, double newFileRate, bool replacesSample);

    // The transport: bit 0 is the playing flag, the bits above count the starts.
    std::atomic<std::uint32_t> transport { 0 };
    std::atomic<bool> loaded { false };
    std::atomic<bool> looping { false };
    std::atomic<float> gain { 1.0f };

    // Owned samples. Changed only under sampleMutex, and swapped under renderLock.
    std::mutex sampleMutex;
    std::unique_ptr<Buffer> decoded;      // at the file's rate
    std::unique_ptr<Buffer> converted;    // at the processing rate, when that differs
    double fileRate = 0.0;
    double processingRate = 0.0;          // 0 until prepared

    // What the renderer reads, all under renderLock.
    juce::SpinLock renderLock;
    const Buffer* source = nullptr;
    double sourceRate = 0.0;
    int position = 0;
    float lastGain = 1.0f;
    std::uint32_t renderedStarts = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadPlayer)
};
