#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

/** The Texture module's waveshaper: an asymmetric tanh curve whose positive and
    negative halves have their own drive. Each half is normalised by its own tanh(k),
    so full scale stays full scale while small signals are lifted by a different
    amount on each side, which is what adds the even harmonics.

    Shaping at the host rate would fold the curve's upper harmonics back into the band
    as inharmonic tones, so the whole curve runs at twice the rate: the signal goes up
    through a linear-phase half-band filter, each step between neighbouring samples
    takes the curve's mean over the step (from its integral, which keeps what still
    folds back low), a short filter makes up for the treble that averaging takes, and
    a second half-band filter brings the result back down. Every filter is symmetric,
    so the fundamental and its harmonics leave together, a fixed whole number of
    samples late: the output is the curve of the input, band-limited and delayed.
    The dry share is delayed by the same amount, so any blend lines up, and at amount
    0 the unit is that plain delay: its latency never depends on its settings. */
class TextureSaturator
{
public:
    TextureSaturator();

    /** The half-band filters' order: each has 4 n + 3 taps. */
    static constexpr int halfBandOrder = 9;
    /** How late the output is, in host-rate samples, shaped or not. */
    static constexpr int latencySamples = 2 * halfBandOrder + 2;

    /** How long after a reset the output is exactly what it would have been had the
        unit run all along. */
    static constexpr int settlingSamples = 4 * halfBandOrder + 7;

    /** Allocates the lines for blocks of up to maximumBlockSize samples and clears. */
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Picks one of the four drive pairs: 1 "Analog Tape", 2 "Grit Amp", 3 "Warm Body";
        anything else is "Amber Drive". */
    void setType (int variant) noexcept;

    /** Share of the shaped signal, in percent (clamped to 0..100). */
    void setAmount (float percent) noexcept;

    /** tanh(k x) / tanh(k), with k the drive of the sample's sign. */
    float shapeSample (float x) const noexcept;

    /** The first two channels in place, delayed by latencySamples. While the amount is
        0 only the delay runs; when it comes back the filters first run over the input
        they missed, so they carry on as if they had never stopped. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;


private:
    static constexpr int numVariants = 4;

    // The half-band filters' taps that are neither zero nor the centre one (which is
    // one half), in order: those at even positions of the 4 n + 3.
    static constexpr int numTaps = 2 * halfBandOrder + 2;
    static_assert (numTaps % 2 == 0, "the taps come in mirrored pairs");
    using Taps = std::array<float, numTaps>;
    static const Taps& halfBandTaps();

    // The input the upward filter still reads before a block, and the input the
    // filters run over to come back in step after a pause; together, what is kept of
    // the input, which also serves as the dry delay.
    static constexpr int upHistory = numTaps - 1;
    static constexpr int primeLength = numTaps + 4;
    static constexpr int keptInput = upHistory + primeLength;
    static_assert (keptInput >= latencySamples, "the kept input holds the dry delay");
    static_assert (keptInput == settlingSamples, "a reset unit is in step once its kept input is real");

    // The shaped signal at twice the rate is kept split into its two phases; the
    // downward filter reads this many of each before a block.
    static constexpr int shapedHistory = numTaps - 1;
    // The averaged steps before a block that the treble filter reads.
    static constexpr int meanHistory = 2;

    /** The integral of the curve from 0 to x. */
    float curveIntegral (float x) const noexcept;

    /** The half-band filter's taps that are neither zero nor the centre over numSamples
        of input (numTaps - 1 samples before it must be readable), times gain. */
    static void halfBandSum (const float* input, float* output, int numSamples, float gain) noexcept;

    /** Shapes numSamples of one channel's input (upHistory samples before it must be
        readable) into shaped, latencySamples late. */
    void shapeSpan (int channel, const float* input, int numSamples, float* shaped) noexcept;
    void clearFilters() noexcept;
    /** Runs the filters over the kept input, so they are in step with it again. */
    void prime (int numChannels) noexcept;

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

    int maximumSpan = 0;
    juce::AudioBuffer<float> inputLines;            // per channel: the kept input, then the block
    juce::AudioBuffer<float> evenLines, oddLines;   // the shaped signal's two phases at twice the rate
    juce::AudioBuffer<float> work;                  // one span's steps at twice the rate
    juce::AudioBuffer<float> shapedScratch;         // one channel's shaped output at the host rate
    std::array<float, 2> previousInput {}, previousIntegral {};
    std::array<std::array<float, 2 * meanHistory>, 2> previousMeans {};
    bool missedInput = false;
};
