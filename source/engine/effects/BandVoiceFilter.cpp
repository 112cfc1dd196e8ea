/*
 * Turns the signal into a narrow band voice in place, mixed with the dry input. The chain is
 * high-pass and low-pass sections (doubled when the voice is steep), a peak, and an optional tanh
 * drive. configure() stores a voice and redesigns the coefficients for the current rate. process()
 * works in 64-sample pieces and keeps a copy of the dry input before the cascade overwrites the
 * buffer. It blends by the share ramp, which glides toward the mix while enabled and toward 0 when
 * not.
 */
#include "BandVoiceFilter.h"
#include "DynamicsMath.h"

#include <cmath>

void BandVoiceFilter::prepare (double newSampleRate)
{
    // A rate that is zero, negative or not finite falls back to 44100 Hz, so the filter designs
    // and ramps never see it.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    share.prepare (sampleRate);
    driveOffset.prepare (sampleRate, driveOffsetCornerHz);
    updateFilters();
    reset();
}

void BandVoiceFilter::configureMegaphone()
{
    configure ({ false, 500.0f, 3000.0f, 1800.0f, 4.5f, 1.5f, 5.0f });
}

void BandVoiceFilter::configureTelephone()
{
    configure ({ true, 500.0f, 5500.0f, 2445.0f, 14.0f, 1.4f, 0.0f });
}

// Only the coefficients change; the filter states carry on, so switching voices while playing
// continues from the old states.
void BandVoiceFilter::configure (const Voice& newVoice)
{
    voice = newVoice;
    updateFilters();
}

void BandVoiceFilter::setMix (float percent) noexcept
{
    // Percent becomes a 0-1 wet share: for example, 30 gives 0.3.
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void BandVoiceFilter::updateFilters()
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    // At low host rates a corner could land above Nyquist, where the designs break down.
    const auto highestHz = (float) (0.45 * sampleRate);
    // At 8000 Hz highestHz is 3600, so a 5500 Hz low-pass is designed at 3600 Hz. The 1 Hz floor
    // keeps zero or negative corners designable.
    const auto designHz = [highestHz] (float hz) { return juce::jlimit (1.0f, highestHz, hz); };

    const auto highPassCoefficients = Coefficients::makeHighPass (sampleRate, designHz (voice.highPassHz));
    const auto lowPassCoefficients  = Coefficients::makeLowPass (sampleRate, designHz (voice.lowPassHz));
    const auto peakCoefficients     = Coefficients::makePeakFilter (sampleRate, designHz (voice.peakHz), voice.peakQ,
                                                                    juce::Decibels::decibelsToGain (voice.peakGainDb, -100.0f));

    for (auto& section : highPass)  section.setCoefficients (highPassCoefficients);
    for (auto& section : lowPass)   section.setCoefficients (lowPassCoefficients);
    peak.setCoefficients (peakCoefficients);

    // Dividing by tanh (drive) makes a full-scale sample of 1 come out at exactly 1, whatever the
    // drive.
    driveNormal = std::tanh (voice.drive);
}

void BandVoiceFilter::reset() noexcept
{
    for (auto& section : highPass)  section.reset();
    for (auto& section : lowPass)   section.reset();
    peak.reset();
    driveOffset.reset();
}

float BandVoiceFilter::applyDrive (float x) const noexcept
{
    // Bypassing at a drive of 0 or below avoids dividing by tanh (0), which is 0.
    return voice.drive <= 0.0f ? x : dynamics::fastTanh (voice.drive * x) / driveNormal;
}

void BandVoiceFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // Disabling glides the wet share down to 0 instead of cutting the effect off.
    share.setTarget (enabled ? mix : 0.0f);

    // When beginBlock() reports nothing to do, the block passes through untouched.
    if (numChannels == 0 || ! share.beginBlock())
        return;

    // On a restart the sections are cleared first, so nothing held from before the break is heard.
    if (share.takeRestart())
        reset();

    // The sections run in a fixed order: high-pass, low-pass and then peak. A steep voice adds a
    // second high-pass and low-pass, for five stages at most.
    std::array<StereoBiquad*, 5> chain {};
    size_t count = 0;
    chain[count++] = &highPass[0];
    if (voice.steep)
        chain[count++] = &highPass[1];
    chain[count++] = &lowPass[0];
    if (voice.steep)
        chain[count++] = &lowPass[1];
    chain[count++] = &peak;

    std::array<float*, 2> channels { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };

    // A mono block runs through the left lane of each section.
    constexpr int piece = 64;
    float input[2][piece];
    float wetShares[piece];

    for (int start = 0; start < buffer.getNumSamples(); start += piece)
    {
        const auto numSamples = juce::jmin (piece, buffer.getNumSamples() - start);
        const auto moving = share.isMoving();

        if (moving)
            share.fill (wetShares, numSamples);

        // The dry input is copied before the cascade writes the wet signal over the buffer.
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            std::copy (channels[ch] + start, channels[ch] + start + numSamples, input[ch]);

        StereoBiquad::processCascade (chain.data(), count, channels[0] + start,
                                      channels[1] != nullptr ? channels[1] + start : nullptr, numSamples);

        // The band voice with what the drive adds to it, that part without its offset.
        if (voice.drive > 0.0f)
        {
            float added[2][piece];
            float* addedChannels[2] { added[0], added[1] };

            // Only the difference between the driven and the clean sample is kept, so the offset
            // stage filters just what the drive adds.
            for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    added[ch][i] = applyDrive (channels[ch][start + i]) - channels[ch][start + i];

            // The buffer wraps the stack arrays without allocating; with one channel it uses
            // added[0] only.
            juce::AudioBuffer<float> addedBlock (addedChannels, numChannels, numSamples);
            driveOffset.process (addedBlock);

            for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
                juce::FloatVectorOperations::add (channels[ch] + start, added[ch], numSamples);
        }

        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            auto* wet = channels[ch] + start;

            if (moving)
            {
                for (int i = 0; i < numSamples; ++i)
                    wet[i] = (1.0f - wetShares[i]) * input[ch][i] + wetShares[i] * wet[i];
            }
            else
            {
                // With the share settled at 0.3, each sample becomes 0.7 × dry + 0.3 × wet.
                const auto wetShare = share.getCurrent();
                const auto dry = 1.0f - wetShare;

                for (int i = 0; i < numSamples; ++i)
                    wet[i] = dry * input[ch][i] + wetShare * wet[i];
            }
        }
    }
}
