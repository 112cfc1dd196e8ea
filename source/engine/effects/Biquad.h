#pragma once

#include <array>
#include <cmath>

/** One second-order IIR section in transposed direct form II, for the hot loops of the
    effect units. It does the same arithmetic, in the same order, as
    juce::dsp::IIR::Filter<float> with a second-order design, so the results are the
    same to the bit; but its five coefficients and two state values sit inside the
    object and processSample() is inline, so a loop over a block stays in registers.

    Designs come from juce::dsp::IIR::ArrayCoefficients<float>::make... (b0, b1, b2,
    a0, a1, a2) and are normalised here, so a redesign never allocates. */
class Biquad
{
public:
    Biquad() = default;

    /** Takes a design as the ArrayCoefficients makers return it; the state is kept,
        so a filter can be redesigned while it runs. */
    void setCoefficients (const std::array<float, 6>& design) noexcept;

    /** A design divided through by its a0: b0, b1, b2, a1, a2. */
    static std::array<float, 5> normalised (const std::array<float, 6>& design) noexcept;

    /** Clears the two state values. */
    void reset() noexcept
    {
        state1 = 0.0f;
        state2 = 0.0f;
    }

    /** True when both state values are at or below the level in magnitude: fed
        silence, the section then gives nothing above about that level either. */
    bool isAtRest (float level) const noexcept
    {
        return std::abs (state1) <= level && std::abs (state2) <= level;
    }

    float processSample (float input) noexcept
    {
        const auto output = (b0 * input) + state1;
        state1 = (b1 * input) - (a1 * output) + state2;
        state2 = (b2 * input) - (a2 * output);
        return output;
    }

    /** Filters a run of samples in place. */
    void process (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);
    }

private:
    // A new section passes its input through unchanged.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float state1 = 0.0f, state2 = 0.0f;
};
