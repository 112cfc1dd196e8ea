#pragma once

#include <array>
#include <cmath>
#include <type_traits>

/** One second-order IIR section in transposed direct form II, for the hot loops of the
    effect units. It does the same arithmetic, in the same order, as
    juce::dsp::IIR::Filter<float> with a second-order design, so the results are the
    same to the bit; but its five coefficients and two state values sit inside the
    object and processSample() is inline, so a loop over a block stays in registers.

    The sample is a float (Biquad), or a SIMD register of floats (StereoBiquad): each
    lane then runs a signal of its own through exactly the arithmetic a float section
    does, so it gives the same samples to the bit.

    Designs come from juce::dsp::IIR::ArrayCoefficients<float>::make... (b0, b1, b2,
    a0, a1, a2) and are normalised here, so a redesign never allocates. */
template <typename Sample>
class BasicBiquad
{
public:
    BasicBiquad() = default;

    /** Takes a design as the ArrayCoefficients makers return it; the state is kept,
        so a filter can be redesigned while it runs. */
    void setCoefficients (const std::array<float, 6>& design) noexcept
    {
        setNormalised (normalised (design));
    }

    /** A design divided through by its a0: b0, b1, b2, a1, a2. */
    static std::array<float, 5> normalised (const std::array<float, 6>& design) noexcept
    {
        // Everything is divided by a0, as a one over a0 multiplied in; a0 of 0 gives a
        // silent section rather than infinities.
        const auto a0 = design[3];
        const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

        return { design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse,
                 design[4] * a0Inverse, design[5] * a0Inverse };
    }

    /** Clears the two state values. */
    void reset() noexcept
    {
        state1 = broadcast (0.0f);
        state2 = broadcast (0.0f);
    }

    /** True when both state values are at or below the level in magnitude: fed
        silence, the section then gives nothing above about that level either. */
    bool isAtRest (float level) const noexcept
    {
        static_assert (std::is_same_v<Sample, float>, "a level is measured on one signal");
        return std::abs (state1) <= level && std::abs (state2) <= level;
    }

    Sample processSample (Sample input) noexcept
    {
        const auto output = (b0 * input) + state1;
        state1 = (b1 * input) - (a1 * output) + state2;
        state2 = (b2 * input) - (a2 * output);
        return output;
    }

    /** Filters a run of samples in place. */
    void process (Sample* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);
    }

protected:
    /** Takes normalised coefficients: b0, b1, b2, a1, a2. */
    void setNormalised (const std::array<float, 5>& coefficients) noexcept
    {
        b0 = broadcast (coefficients[0]);
        b1 = broadcast (coefficients[1]);
        b2 = broadcast (coefficients[2]);
        a1 = broadcast (coefficients[3]);
        a2 = broadcast (coefficients[4]);
    }

    /** The value in every lane of a sample. */
    static Sample broadcast (float value) noexcept
    {
        if constexpr (std::is_same_v<Sample, float>)
            return value;
        else
            return Sample::expand (value);
    }

    // A new section passes its input through unchanged.
    Sample b0 = broadcast (1.0f), b1 = broadcast (0.0f), b2 = broadcast (0.0f),
           a1 = broadcast (0.0f), a2 = broadcast (0.0f);
    Sample state1 = broadcast (0.0f), state2 = broadcast (0.0f);
};

using Biquad = BasicBiquad<float>;
