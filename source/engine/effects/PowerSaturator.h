#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "HalfBandOversampler.h"

#include <array>
#include <cmath>

/** The Texture module's waveshaper: an asymmetric tanh curve whose positive and
    negative halves have their own drive. Each half is normalised by its own tanh(k),
    so full scale stays full scale while small signals are lifted by a different
    amount on each side, which is what adds the even harmonics.

    Shaping at the host rate would fold the curve's upper harmonics back into the band
    as inharmonic tones. The curve is therefore split into a linear part, the gain the
    curve gives a sine of the signal's present level, and what remains: the bends that
    make the harmonics. The linear part is applied to the signal as it is, without any
    delay, so the voice keeps its timing exactly, shaped or not; only the remainder is
    worked out at twice the rate, through the curve's integral (anti-derivative
    anti-aliasing), and brought back down through half-band filters, which leave it
    about two samples late: harmonics, not the voice's own timing. */
class PowerSaturator
{
public:
    PowerSaturator();

    /** Allocates the scratch for blocks of up to maximumBlockSize samples and clears. */
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Picks one of the four drive pairs: 1 "Analog Tape", 2 "Grit Amp", 3 "Warm Body";
        anything else is "Amber Drive". */
    void setType (int variant) noexcept;

    /** Share of the shaped signal, in percent (clamped to 0..100). */
    void setAmount (float percent) noexcept;

    /** tanh(k x) / tanh(k), with k the drive of the sample's sign. */
    float shapeSample (float x) const noexcept;

    /** The first two channels in place; leaves the block alone while the amount is 0,
        and starts from a clean state when the amount comes back. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getMix() const noexcept             { return mix; }
    float getPositiveDrive() const noexcept   { return positiveDrive; }
    float getNegativeDrive() const noexcept   { return negativeDrive; }

    /** The gain the curve gives the fundamental of a sine of the amplitude (its
        describing function), from the type's table. */
    float sineGain (float amplitude) const noexcept;

private:
    static constexpr int numVariants = 4;
    static constexpr int gainTableSize = 257;
    static constexpr float gainTableTop = 4.0f;   // amplitudes 0..4 are tabled
    using GainTable = std::array<float, gainTableSize>;
    static const std::array<GainTable, numVariants>& sineGainTables();

    /** The integral of the curve from 0 to x. */
    float curveIntegral (float x) const noexcept;

    int variant = 0;
    float mix = 0.0f;
    float positiveDrive = 2.0f;
    float negativeDrive = 1.7f;
    // tanh of each drive, taken once per type rather than once per sample, and the
    // factors of the integral.
    float positiveNormal = std::tanh (positiveDrive);
    float negativeNormal = std::tanh (negativeDrive);
    float positiveIntegralScale = 1.0f / (positiveDrive * positiveNormal);
    float negativeIntegralScale = 1.0f / (negativeDrive * negativeNormal);
    const GainTable* gainTable = nullptr;

    // Gentler half-band filters than Control's: the curve's integral already keeps
    // the folded harmonics low, and fewer sections leave the harmonics less late.
    HalfBandOversampler oversampler { HalfBandOversampler::Design { 0.15f, -60.0f, 0.12f, -60.0f } };
    juce::AudioBuffer<float> linearGains;   // per channel and sample, for the block
    juce::AudioBuffer<float> remainder;     // the remainder, back at the host rate
    juce::AudioBuffer<float> integralScratch;   // the curve's integral at twice the rate, after the last one before
    juce::AudioBuffer<float> inputScratch;      // the samples at twice the rate, after the last one before
    float envelopeRelease = 0.0f;
    float gainSmoothing = 0.0f;
    std::array<float, 2> envelope {}, smoothedGain {}, previousInput {}, previousIntegral {};
    bool needsReset = true;
};
