#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The phase of a steady modulator, sample by sample, as a function of the sample's
    position on the timeline alone. At every `stepSamples`-th position the phase is
    worked out afresh from the 64-bit position, in cycles, reduced exactly to one
    cycle; the samples up to the next such position step on from there in single
    precision. Nothing is summed over a long run, so the phase never drifts, however
    far into the timeline; and where a render or a block begins makes no difference
    to any sample's phase. */
class TimelinePhase
{
public:
    static constexpr int stepSamples = 32;

    /** The modulator's frequency, and its phase at position 0 in cycles. */
    void setFrequency (double hz, double sampleRate, double startCycles = 0.0) noexcept
    {
        cyclesPerSample = hz / sampleRate;
        offsetCycles = startCycles;
        increment = (float) (juce::MathConstants<double>::twoPi * cyclesPerSample);
        moveTo (position);
    }

    /** Moves to a position of the timeline: the next sample's. */
    void moveTo (juce::int64 newPosition) noexcept
    {
        position = newPosition;
        stepStart = phaseAt (position - into (position));
    }

    /** Moves on by a number of samples without reading them. */
    void skip (int numSamples) noexcept     { moveTo (position + numSamples); }

    /** The phase of the next sample in radians (0 .. a little over 2 pi), then moves on. */
    float next() noexcept
    {
        const auto intoStep = into (position);

        if (intoStep == 0)
            stepStart = phaseAt (position);

        ++position;
        return stepStart + (float) intoStep * increment;
    }

    juce::int64 getPosition() const noexcept   { return position; }

    /** The phase in radians (0 .. 2 pi) at a position, worked out in double precision:
        the whole cycles of position * cyclesPerSample are dropped before the fraction
        is scaled, the position split so no product loses the fraction's bits. */
    float phaseAt (juce::int64 at) const noexcept
    {
        constexpr juce::int64 split = (juce::int64) 1 << 24;
        const auto high = (double) (at / split), low = (double) (at % split);
        const auto perSplit = fraction ((double) split * cyclesPerSample);
        const auto cycles = fraction (fraction (high * perSplit) + low * cyclesPerSample + offsetCycles);
        return juce::jmin ((float) (juce::MathConstants<double>::twoPi * cycles), juce::MathConstants<float>::twoPi);
    }

private:
    static int into (juce::int64 at) noexcept   { return (int) (at & (stepSamples - 1)); }
    static double fraction (double x) noexcept  { return x - std::floor (x); }

    double cyclesPerSample = 0.0, offsetCycles = 0.0;
    float increment = 0.0f;
    juce::int64 position = 0;
    float stepStart = 0.0f;
};
