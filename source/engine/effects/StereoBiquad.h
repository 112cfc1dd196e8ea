#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** One second-order section for a stereo pair: the left channel in lane 0 of a SIMD
    register, the right channel in lane 1. Each lane does exactly the arithmetic of
    Biquad, in the same order, so a channel gives the same samples to the bit as a
    Biquad of its own; the two channels just share the instructions.

    Designs come from juce::dsp::IIR::ArrayCoefficients<float>::make... (b0, b1, b2,
    a0, a1, a2) and are normalised here, so a redesign never allocates. */
class StereoBiquad
{
public:
    using Lanes = juce::dsp::SIMDRegister<float>;

    StereoBiquad() = default;

    /** Takes a design as the ArrayCoefficients makers return it, for both channels;
        the state is kept, so a section can be redesigned while it runs. */
    void setCoefficients (const std::array<float, 6>& design) noexcept;

    /** Clears the state of both channels. */
    void reset() noexcept;

    /** True when the design passes its input through unchanged (a peak at 0 dB): the
        numerator equals the denominator. */
    bool isIdentity() const noexcept  { return identity; }

    /** The longest cascade processCascade() runs. */
    static constexpr size_t maxCascadeLength = 5;

    /** Runs the sections one after the other over a block, in place: left in lane 0,
        right in lane 1. A right pointer of nullptr runs the left channel alone. When
        firstOutputLeft is given, it (and firstOutputRight, for a right channel) receives
        what left the first section, on the way. */
    static void processCascade (StereoBiquad* const* sections, size_t count,
                                float* left, float* right, int numSamples,
                                float* firstOutputLeft = nullptr, float* firstOutputRight = nullptr) noexcept;

    Lanes processSample (Lanes input) noexcept
    {
        const auto output = (b0 * input) + state1;
        state1 = (b1 * input) - (a1 * output) + state2;
        state2 = (b2 * input) - (a2 * output);
        return output;
    }

private:
    template <size_t count>
    static void runStaggered (StereoBiquad* const* sections, float* left, float* right, int numSamples,
                              float* firstLeft, float* firstRight) noexcept;

    // A new section passes its input through unchanged.
    Lanes b0 = Lanes::expand (1.0f), b1 = Lanes::expand (0.0f), b2 = Lanes::expand (0.0f),
          a1 = Lanes::expand (0.0f), a2 = Lanes::expand (0.0f);
    Lanes state1 = Lanes::expand (0.0f), state2 = Lanes::expand (0.0f);
    bool identity = true;
};
