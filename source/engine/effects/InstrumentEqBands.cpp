/*
 * Keeps frequency, Q, type and gain for seven stereo biquad slots and redesigns a slot's filters
 * only when needed. The setters mark a slot dirty only when a value really changes, and process()
 * designs the enabled dirty slots before it filters. Each sample then runs through the enabled
 * slots in order: channel 0 through the left filters, channel 1 through the right.
 */
#include "InstrumentEqBands.h"

#include "engine/JuceCompat.h"

#include <cmath>

void InstrumentEqBands::prepare (double newSampleRate)
{
    // A non-finite or non-positive rate falls back to 44100, so the frequency clamp and the
    // designs stay defined.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    for (auto& band : bands)
    {
        band.dirty = true;

        // Give the filters their final order now, so the first design on the audio
        // thread does not have to grow their state.
        band.left.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeAllPass (sampleRate, 1000.0f));
        band.right.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeAllPass (sampleRate, 1000.0f));
    }

    reset();
}

void InstrumentEqBands::setBand (int band, float frequency, float q, int type)
{
    if (! isValid (band))
        return;

    auto& slot = bands[(size_t) band];

    // Settings that have not changed leave the dirty flag alone, so repeating a call causes no
    // redesign.
    if (zorvik::exactlyEqual (slot.frequency, frequency) && zorvik::exactlyEqual (slot.q, q) && slot.type == type)
        return;

    slot.frequency = frequency;
    slot.q = q;
    slot.type = type;
    slot.dirty = true;
}

void InstrumentEqBands::setBandGain (int band, float gainDb)
{
    if (! isValid (band))
        return;

    // A gain that is not a number would poison the filter state for good.
    const auto safeGain = std::isfinite (gainDb) ? juce::jlimit (-maxGainDb, maxGainDb, gainDb) : 0.0f;
    auto& slot = bands[(size_t) band];

    if (zorvik::exactlyEqual (slot.gainDb, safeGain))
        return;

    slot.gainDb = safeGain;
    slot.dirty = true;
}

void InstrumentEqBands::setBandEnabled (int band, bool shouldBeEnabled)
{
    // Enabling does not mark the band dirty; process() designs it then only if a change is still
    // pending.
    if (isValid (band))
        bands[(size_t) band].enabled = shouldBeEnabled;
}

void InstrumentEqBands::updateBand (int band)
{
    if (! isValid (band))
        return;

    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    auto& slot = bands[(size_t) band];

    // dB to linear: +6 dB gives 10^0.3, about 1.995.
    const auto gainFactor = std::pow (10.0f, slot.gainDb / 20.0f);
    // The frequency is kept between 10 Hz and 0.45 of the rate (21600 Hz at 48 kHz); a non-finite
    // value becomes 1000 Hz.
    const auto frequency = juce::jlimit (10.0f, (float) (0.45 * sampleRate),
                                         std::isfinite (slot.frequency) ? slot.frequency : 1000.0f);
    const auto q = std::isfinite (slot.q) ? juce::jmax (0.01f, slot.q) : 0.7f;

    // Type 1 is a low shelf, type 2 a high shelf, and any other value a peak.
    const auto design = slot.type == 1 ? Designs::makeLowShelf (sampleRate, frequency, q, gainFactor)
                      : slot.type == 2 ? Designs::makeHighShelf (sampleRate, frequency, q, gainFactor)
                                       : Designs::makePeakFilter (sampleRate, frequency, q, gainFactor);

    slot.left.setCoefficients (design);
    slot.right.setCoefficients (design);
    slot.dirty = false;
}

void InstrumentEqBands::reset()
{
    for (auto& band : bands)
    {
        band.left.reset();
        band.right.reset();
    }
}

void InstrumentEqBands::process (juce::AudioBuffer<float>& buffer)
{
    // A disabled band stays dirty, so it is designed once it is enabled again.
    for (int b = 0; b < numBands; ++b)
        if (bands[(size_t) b].enabled && bands[(size_t) b].dirty)
            updateBand (b);

    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() > 0)
    {
        auto* left = buffer.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
            for (auto& band : bands)
                if (band.enabled)
                    left[i] = band.left.processSample (left[i]);
    }

    // A mono buffer uses only the left filters.
    if (buffer.getNumChannels() > 1)
    {
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
            for (auto& band : bands)
                if (band.enabled)
                    right[i] = band.right.processSample (right[i]);
    }
}
