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
    highPassLeft.reset();
    highPassRight.reset();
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
    highPassLeft.setCoefficients (coefficients);
    highPassRight.setCoefficients (coefficients);
}

void AirExciter::updateTimes() noexcept
{
    attackCoefficient  = dynamics::onePoleCoefficient (constants.attackMs * 0.001f, sampleRate);
    releaseCoefficient = dynamics::onePoleCoefficient (constants.releaseMs * 0.001f, sampleRate);
}

void AirExciter::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();

    if (amount <= 0.0f || numChannels == 0)
        return;

    auto* left  = block.getWritePointer (0);
    auto* right = numChannels > 1 ? block.getWritePointer (1) : nullptr;
    const auto slope = 1.0f - 1.0f / constants.ratio;

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const auto x0 = left[i];
        const auto x1 = right != nullptr ? right[i] : x0;
        const auto h0 = highPassLeft.processSample (x0);
        const auto h1 = right != nullptr ? highPassRight.processSample (x1) : h0;

        const auto levelDb = dynamics::levelDb (juce::jmax (std::abs (h0), std::abs (h1)));
        envelopeDb = dynamics::smooth (envelopeDb, levelDb, levelDb > envelopeDb ? attackCoefficient : releaseCoefficient);

        const auto targetDb = envelopeDb > constants.thresholdDb ? slope * (envelopeDb - constants.thresholdDb) : 0.0f;
        reductionDb = dynamics::smooth (reductionDb, targetDb, targetDb > reductionDb ? attackCoefficient : releaseCoefficient);

        const auto bandGain = dynamics::dbToGain (constants.makeupDb - reductionDb) * amount;
        left[i] = x0 + bandGain * h0;

        if (right != nullptr)
            right[i] = x1 + bandGain * h1;
    }
}
