#pragma once

#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"

#include <array>

/** One second-order section for a stereo pair: the left channel in lane 0 of a SIMD
    register, the right channel in lane 1, each lane running the arithmetic of Biquad,
    so a channel gives the same samples to the bit as a Biquad of its own; the two
    channels just share the instructions. A cascade of them runs over a block in one
    call. */
class StereoBiquad : public BasicBiquad<juce::dsp::SIMDRegister<float>>
{
public:
    using Lanes = juce::dsp::SIMDRegister<float>;

    StereoBiquad() = default;

    /** Takes a design as the ArrayCoefficients makers return it, for both channels;
        the state is kept, so a section can be redesigned while it runs. */
    void setCoefficients (const std::array<float, 6>& design) noexcept;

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

private:
    template <size_t count>
    static void runStaggered (StereoBiquad* const* sections, float* left, float* right, int numSamples,
                              float* firstLeft, float* firstRight) noexcept;

    bool identity = true;
};
