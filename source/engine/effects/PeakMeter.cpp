/*
 * Measures a host block's peak level in dBFS and hands it to one reader through an atomic float.
 * measure() raises a plain per-block peak on the audio thread, and publish() copies it into the
 * shared value only while it is higher, so a reset by the reader's take() is never overwritten
 * with a lower peak. peakMagnitude() scans a block with signalChecks' bit helpers.
 */
#include "PeakMeter.h"
#include "SignalChecks.h"
#include "WideLoops.h"

#include <algorithm>
#include <cstdint>

void PeakMeter::measure (float peakMagnitude) noexcept
{
    // In dBFS, floored at -100 (exactly -100 for silence).
    const auto peakDb = peakMagnitude > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peakMagnitude)) : -100.0f;
    blockPeakDb = juce::jmax (blockPeakDb, peakDb);
}

void PeakMeter::publish() noexcept
{
    // A retry happens only when the reader took the value in between.
    auto current = published.load (std::memory_order_relaxed);

    while (blockPeakDb > current
           && ! published.compare_exchange_weak (current, blockPeakDb, std::memory_order_relaxed))
    {
    }
}

namespace
{
    ZORVIK_WIDE_LOOPS
    float peakOf (const juce::AudioBuffer<float>& block, int firstChannel) noexcept
    {
        std::int32_t peakBits = 0;

        for (int ch = firstChannel; ch < block.getNumChannels(); ++ch)
        {
            const auto* samples = block.getReadPointer (ch);

            // Compares magnitude bit patterns as integers rather than as floats; the header asks
            // for a finite block.
            for (int i = 0; i < block.getNumSamples(); ++i)
                peakBits = std::max (peakBits, signalChecks::magnitudeBits (samples[i]));
        }

        return signalChecks::magnitudeFromBits (peakBits);
    }
} // namespace

float PeakMeter::peakMagnitude (const juce::AudioBuffer<float>& block, int firstChannel) noexcept
{
    return peakOf (block, firstChannel);
}
