#include "BandVoiceFilter.h"

#include <cmath>

void BandVoiceFilter::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    updateFilters();
    reset();
}

void BandVoiceFilter::configureMegaphone()
{
    steep = false;
    highPassHz = 500.0f;
    lowPassHz = 3000.0f;
    peakHz = 1800.0f;
    peakGainDb = 4.5f;
    peakQ = 1.5f;
    drive = 5.0f;
    updateFilters();
}

void BandVoiceFilter::configureTelephone()
{
    steep = true;
    highPassHz = 500.0f;
    lowPassHz = 5500.0f;
    peakHz = 2445.0f;
    peakGainDb = 14.0f;
    peakQ = 1.4f;
    drive = 0.0f;
    updateFilters();
}

void BandVoiceFilter::setMix (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void BandVoiceFilter::updateFilters()
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    // At low host rates a corner could land above Nyquist, where the designs break down.
    const auto highestHz = (float) (0.45 * sampleRate);
    const auto designHz = [highestHz] (float hz) { return juce::jlimit (1.0f, highestHz, hz); };

    const auto highPassCoefficients = Coefficients::makeHighPass (sampleRate, designHz (highPassHz));
    const auto lowPassCoefficients  = Coefficients::makeLowPass (sampleRate, designHz (lowPassHz));
    const auto peakCoefficients     = Coefficients::makePeakFilter (sampleRate, designHz (peakHz), peakQ,
                                                                    juce::Decibels::decibelsToGain (peakGainDb, -100.0f));

    for (auto& section : highPass)  *section.coefficients = highPassCoefficients;
    for (auto& section : lowPass)   *section.coefficients = lowPassCoefficients;
    for (auto& filter : peak)       *filter.coefficients = peakCoefficients;
}

void BandVoiceFilter::reset() noexcept
{
    for (auto& section : highPass)  section.reset();
    for (auto& section : lowPass)   section.reset();
    for (auto& filter : peak)       filter.reset();
}

float BandVoiceFilter::applyDrive (float x) const noexcept
{
    return drive <= 0.0f ? x : std::tanh (drive * x) / std::tanh (drive);
}

void BandVoiceFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! enabled)
        return;

    const auto dry = 1.0f - mix;

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto& firstHighPass  = highPass[(size_t) ch];
        auto& secondHighPass = highPass[(size_t) ch + 2];
        auto& firstLowPass   = lowPass[(size_t) ch];
        auto& secondLowPass  = lowPass[(size_t) ch + 2];
        auto& peakFilter     = peak[(size_t) ch];

        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = samples[i];

            auto y = firstHighPass.processSample (x);
            if (steep)
                y = secondHighPass.processSample (y);

            y = firstLowPass.processSample (y);
            if (steep)
                y = secondLowPass.processSample (y);

            y = applyDrive (peakFilter.processSample (y));
            samples[i] = dry * x + mix * y;
        }
    }
}
