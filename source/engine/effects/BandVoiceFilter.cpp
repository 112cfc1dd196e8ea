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

    for (auto& section : highPass)  section.setCoefficients (highPassCoefficients);
    for (auto& section : lowPass)   section.setCoefficients (lowPassCoefficients);
    for (auto& filter : peak)       filter.setCoefficients (peakCoefficients);

    driveNormal = std::tanh (drive);
}

void BandVoiceFilter::reset() noexcept
{
    for (auto& section : highPass)  section.reset();
    for (auto& section : lowPass)   section.reset();
    for (auto& filter : peak)       filter.reset();
}

float BandVoiceFilter::applyDrive (float x) const noexcept
{
    return drive <= 0.0f ? x : std::tanh (drive * x) / driveNormal;
}

void BandVoiceFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! enabled)
        return;

    const auto dry = 1.0f - mix;

    // One channel through its sections: left uses the first of each pair, right the second.
    const auto filter = [this, dry] (int ch, float x) noexcept
    {
        auto y = highPass[(size_t) ch].processSample (x);
        if (steep)
            y = highPass[(size_t) ch + 2].processSample (y);

        y = lowPass[(size_t) ch].processSample (y);
        if (steep)
            y = lowPass[(size_t) ch + 2].processSample (y);

        y = applyDrive (peak[(size_t) ch].processSample (y));
        return dry * x + mix * y;
    };

    if (buffer.getNumChannels() >= 2)
    {
        // Both channels in one loop: each section waits on its own previous sample, so
        // two independent channels fill each other's waiting time.
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            left[i] = filter (0, left[i]);
            right[i] = filter (1, right[i]);
        }
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* samples = buffer.getWritePointer (0);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = filter (0, samples[i]);
    }
}
