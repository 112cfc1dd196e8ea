#pragma once

#include <juce_dsp/juce_dsp.h>

#include "Ramp.h"
#include "StereoBiquad.h"

#include <array>

/** "Air+": splits off the top of the spectrum with a high-pass, compresses that band
    hard and adds it on top of the untouched dry signal. The vintage switch chooses a
    lower split with harder, faster compression. An amount of 0 leaves the audio alone.

    The amount glides to a new value over rampSeconds. Each constant set has its own
    band and detector; the vintage switch crossfades from one to the other over
    fadeSeconds, the incoming one starting from the state of the outgoing one. After
    resting at 0, the unit starts clean, so nothing from before the rest comes back.
    Until its first block after prepare() or reset(), every change lands at once; from
    then on every change glides, also while the amount rests at 0 and nothing plays. */
class AirExciter
{
public:
    /** The six constants that the vintage switch chooses between. */
    struct Constants
    {
        float splitHz, thresholdDb, ratio, makeupDb, attackMs, releaseMs;
    };

    static constexpr Constants modernConstants  { 12000.0f, -35.0f, 8.0f, 10.0f, 2.0f, 80.0f };
    static constexpr Constants vintageConstants { 8000.0f, -40.0f, 14.0f, 13.0f, 1.0f, 60.0f };

    static constexpr double rampSeconds = 0.02;
    static constexpr double fadeSeconds = 0.01;

    AirExciter();

    /** Stores the rate, designs the high-pass pairs, computes the time constants and
        clears the detectors and the filters. */
    void prepare (double sampleRate);
    /** Envelopes back to -100 dB, no reduction, filter states cleared, the amount and
        the constant set settled where they are going. */
    void reset() noexcept;

    /** Air+ percent 0-100; the band is added at up to twice its compressed level. */
    void setAmount (float percent) noexcept;
    /** Switches the constant set; the detector state carries over. */
    void setVintage (bool shouldBeVintage) noexcept;

    /** The amount the unit is heading for, 0-2. */
    float getAmount() const noexcept                { return amount.getTarget(); }
    bool isVintage() const noexcept                 { return vintage; }
    /** The chosen set's constants, and its detector's reduction. */
    const Constants& getConstants() const noexcept  { return chosenLane().constants; }
    float getReductionDb() const noexcept           { return chosenLane().reductionDb; }

    /** Channels 0 and 1 in place; nothing at all while the amount rests at 0. */
    void process (juce::AudioBuffer<float>& block) noexcept;

private:
    static constexpr int piece = 64;

    /** One constant set with its own band filter and detector. */
    struct Lane
    {
        Constants constants;
        std::array<float, 6> highPassDesign {};
        StereoBiquad highPass;   // left in lane 0, right in lane 1
        float envelopeDb = -100.0f;
        float reductionDb = 0.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;

        void prepare (const Constants& constantsToUse, double sampleRate) noexcept;
        void reset() noexcept;
        /** Takes the other lane's filter state and detector, keeping its own design. */
        void takeStateFrom (const Lane& other) noexcept;
        /** The band of the dry input and the linear gain it is added with, per sample. */
        void computeBand (const float* left, const float* right, float* bandLeft, float* bandRight,
                          float* gain, int numSamples) noexcept;
    };

    Lane& chosenLane() noexcept                     { return lanes[vintage ? 1 : 0]; }
    const Lane& chosenLane() const noexcept         { return lanes[vintage ? 1 : 0]; }
    bool isResting() const noexcept;

    double sampleRate = 44100.0;
    Ramp amount;                         // 0-2
    bool vintage = false;

    std::array<Lane, 2> lanes;           // modern, vintage
    Ramp vintageFade;                    // the vintage lane's share
    bool started = false;                // had a block since the last reset
    bool rested = false;                 // skipped a block at amount 0
};
