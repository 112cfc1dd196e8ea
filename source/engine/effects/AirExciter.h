#pragma once

#include <juce_dsp/juce_dsp.h>

#include "StereoBiquad.h"

/** "Air+": splits off the top of the spectrum with a high-pass, compresses that band
    hard and adds it on top of the untouched dry signal. The vintage switch chooses a
    lower split with harder, faster compression. An amount of 0 leaves the audio alone. */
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

    AirExciter();

    /** Stores the rate, designs the high-pass pair, computes the time constants and
        clears the detector and the filters. */
    void prepare (double sampleRate);
    /** Envelope back to -100 dB, no reduction, filter states cleared. */
    void reset() noexcept;

    /** Air+ percent 0-100; the band is added at up to twice its compressed level. */
    void setAmount (float percent) noexcept;
    /** Switches the constant set; the detector state carries over. */
    void setVintage (bool shouldBeVintage) noexcept;

    float getAmount() const noexcept            { return amount; }
    bool isVintage() const noexcept             { return vintage; }
    const Constants& getConstants() const noexcept { return constants; }
    float getReductionDb() const noexcept       { return reductionDb; }

    /** Channels 0 and 1 in place; nothing at all while the amount is 0. */
    void process (juce::AudioBuffer<float>& block) noexcept;

private:
    void updateFilter() noexcept;
    void updateTimes() noexcept;

    double sampleRate = 44100.0;
    float amount = 0.0f;
    bool vintage = false;
    Constants constants = modernConstants;

    StereoBiquad highPass;   // left in lane 0, right in lane 1

    float envelopeDb = -100.0f;
    float reductionDb = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
};
