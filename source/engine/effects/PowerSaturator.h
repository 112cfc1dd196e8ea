#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The Texture module's waveshaper: an asymmetric tanh curve whose positive and
    negative halves have their own drive. Each half is normalised by its own tanh(k),
    so full scale stays full scale while small signals are lifted by a different
    amount on each side, which is what adds the even harmonics.

    It holds no state between samples, so it needs no prepare or reset. */
class PowerSaturator
{
public:
    /** Picks one of the four drive pairs: 1 "Analog Tape", 2 "Grit Amp", 3 "Warm Body";
        anything else is "Amber Drive". */
    void setType (int variant) noexcept;

    /** Share of the shaped signal, in percent (clamped to 0..100). */
    void setAmount (float percent) noexcept;

    /** tanh(k x) / tanh(k), with k the drive of the sample's sign. */
    float shapeSample (float x) const noexcept;

    /** Every channel in place; leaves the block alone while the amount is 0. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getMix() const noexcept             { return mix; }
    float getPositiveDrive() const noexcept   { return positiveDrive; }
    float getNegativeDrive() const noexcept   { return negativeDrive; }

private:
    float mix = 0.0f;
    float positiveDrive = 2.0f;
    float negativeDrive = 1.7f;
    // tanh of each drive, taken once per type rather than once per sample.
    float positiveNormal = std::tanh (positiveDrive);
    float negativeNormal = std::tanh (negativeDrive);
};
