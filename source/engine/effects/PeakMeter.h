#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The peak of a level meter: the audio thread raises it slice by slice over a host
    block and publishes it when the block ends; one reader (the editor's meter) takes
    it, which resets it, so a meter that reads every few blocks still sees the one
    short peak among them. Levels are in dBFS, never below -100. */
class PeakMeter
{
public:
    /** A host block begins: its peak starts from silence. Audio thread. */
    void startBlock() noexcept                { blockPeakDb = -100.0f; }

    /** Raises the host block's peak to a slice's peak magnitude. Audio thread. */
    void measure (float peakMagnitude) noexcept;

    /** The host block ends: raises the published peak to its peak unless the reader has
        not yet taken a higher one. Lock-free. Audio thread. */
    void publish() noexcept;

    /** The highest peak published since the last call; taking it resets it. */
    float take() noexcept                     { return published.exchange (-100.0f, std::memory_order_relaxed); }

    /** The largest magnitude of a finite block over its channels from firstChannel on. */
    static float peakMagnitude (const juce::AudioBuffer<float>& block, int firstChannel = 0) noexcept;

private:
    std::atomic<float> published { -100.0f };
    float blockPeakDb = -100.0f;
};
