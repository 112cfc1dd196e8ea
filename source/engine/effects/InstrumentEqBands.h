#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"

#include <array>

/** The instrument channel's equaliser: seven biquad band slots per channel. Which
    slots are in use, and where they sit, follows the chosen instrument category;
    each band's gain comes from its own control. A band is redesigned only when its
    settings or gain changed, and only when it is in use. */
class InstrumentEqBands
{
public:
    static constexpr int numBands = 7;
    static constexpr float maxGainDb = 12.0f;

    InstrumentEqBands() = default;

    /** Stores the rate, marks every band for redesign and clears the filter states. */
    void prepare (double sampleRate);

    /** Frequency (Hz), Q and type (0 peak, 1 low shelf, 2 high shelf) of a band 0..6. */
    void setBand (int band, float frequency, float q, int type);
    /** Gain of a band 0..6 in dB, clamped to +-12 dB. */
    void setBandGain (int band, float gainDb);
    /** Whether a band 0..6 filters at all. */
    void setBandEnabled (int band, bool shouldBeEnabled);

    /** Designs the band's filters from its current settings. */
    void updateBand (int band);

    /** Clears every filter state. */
    void reset();

    /** Redesigns the enabled bands that changed, then filters channel 0 (and 1) through
        the enabled bands in order. */
    void process (juce::AudioBuffer<float>& buffer);

    bool isBandEnabled (int band) const noexcept  { return isValid (band) && bands[(size_t) band].enabled; }
    bool isBandDirty (int band) const noexcept    { return isValid (band) && bands[(size_t) band].dirty; }
    float getBandFrequency (int band) const noexcept { return isValid (band) ? bands[(size_t) band].frequency : 0.0f; }
    float getBandQ (int band) const noexcept      { return isValid (band) ? bands[(size_t) band].q : 0.0f; }
    int getBandType (int band) const noexcept     { return isValid (band) ? bands[(size_t) band].type : 0; }
    float getBandGain (int band) const noexcept   { return isValid (band) ? bands[(size_t) band].gainDb : 0.0f; }

private:
    struct Band
    {
        Biquad left, right;
        float frequency = 1000.0f;
        float q = 0.7f;
        int type = 0;
        float gainDb = 0.0f;
        bool enabled = false;
        bool dirty = true;
    };

    static bool isValid (int band) noexcept   { return band >= 0 && band < numBands; }

    std::array<Band, numBands> bands;
    double sampleRate = 44100.0;

    JUCE_LEAK_DETECTOR (InstrumentEqBands)
};
