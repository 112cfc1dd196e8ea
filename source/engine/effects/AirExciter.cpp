#include "AirExciter.h"
#include "DynamicsMath.h"

AirExciter::AirExciter()
{
    prepare (sampleRate);
}

void AirExciter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    updateFilter();
    updateTimes();
    reset();
}

void AirExciter::reset() noexcept
{
    envelopeDb = dynamics::silenceDb;
    reductionDb = 0.0f;
    highPass.reset();
}

void AirExciter::setAmount (float percent) noexcept
{
    amount = std::isfinite (percent) ? juce::jlimit (0.0f, 100.0f, percent) / 50.0f : 0.0f;
}

void AirExciter::setVintage (bool shouldBeVintage) noexcept
{
    if (shouldBeVintage == vintage)
        return;

    vintage = shouldBeVintage;
    constants = vintage ? vintageConstants : modernConstants;
    updateFilter();
    updateTimes();
}

void AirExciter::updateFilter() noexcept
{
    // The split stays below the Nyquist frequency at low rates.
    const auto splitHz = juce::jmin (constants.splitHz, 0.45f * (float) sampleRate);
    const auto coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, splitHz, 0.707f);
    highPass.setCoefficients (coefficients);
}

void AirExciter::updateTimes() noexcept
{
    attackCoefficient  = dynamics::onePoleCoefficient (constants.attackMs * 0.001f, sampleRate);
    releaseCoefficient = dynamics::onePoleCoefficient (constants.releaseMs * 0.001f, sampleRate);
}

void AirExciter::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = juce::jmin (2, block.getNumChannels());

    if (amount <= 0.0f || numChannels == 0)
        return;

    auto* left  = block.getWritePointer (0);
    auto* right = numChannels > 1 ? block.getWritePointer (1) : nullptr;
    const auto slope = 1.0f - 1.0f / constants.ratio;

    // In pieces: the band of both channels, the detector's level of each sample, then
    // the envelope one sample after the other, then the band added at its gain.
    constexpr int piece = 64;
    float bandLeft[piece], bandRight[piece], gainDb[piece];
    auto* const highPassStage = &highPass;

    for (int start = 0; start < block.getNumSamples(); start += piece)
    {
        const auto numSamples = juce::jmin (piece, block.getNumSamples() - start);

        // One channel uses its own band for both sides.
        std::copy (left + start, left + start + numSamples, bandLeft);
        std::copy ((right != nullptr ? right : left) + start, (right != nullptr ? right : left) + start + numSamples, bandRight);
        StereoBiquad::processCascade (&highPassStage, 1, bandLeft, bandRight, numSamples);

        dynamics::fastStereoLevelsDb (bandLeft, bandRight, gainDb, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto levelDb = gainDb[i];
            envelopeDb = dynamics::smooth (envelopeDb, levelDb, levelDb > envelopeDb ? attackCoefficient : releaseCoefficient);

            const auto targetDb = envelopeDb > constants.thresholdDb ? slope * (envelopeDb - constants.thresholdDb) : 0.0f;
            reductionDb = dynamics::smooth (reductionDb, targetDb, targetDb > reductionDb ? attackCoefficient : releaseCoefficient);
            gainDb[i] = constants.makeupDb - reductionDb;
        }

        for (int i = 0; i < numSamples; ++i)
            left[start + i] += dynamics::fastDbToGain (gainDb[i]) * amount * bandLeft[i];

        if (right != nullptr)
            for (int i = 0; i < numSamples; ++i)
                right[start + i] += dynamics::fastDbToGain (gainDb[i]) * amount * bandRight[i];
    }
}
