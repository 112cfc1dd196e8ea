#include "OutputLimiter.h"
#include "DynamicsMath.h"

void OutputLimiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    setTimes();
    reset();
}

void OutputLimiter::reset() noexcept
{
    envelopeDb = dynamics::silenceDb;
    gainDb = 0.0f;
}

void OutputLimiter::setTimes() noexcept
{
    attackCoefficient  = dynamics::onePoleCoefficient (0.0003f, sampleRate);
    releaseCoefficient = dynamics::onePoleCoefficient (0.1f, sampleRate);
}

void OutputLimiter::processSample (float& left, float& right) noexcept
{
    if (! (std::isfinite (left) && std::isfinite (right)))
    {
        // An infinite level would drive the envelope and the gain to NaN for good.
        left  = std::isfinite (left)  ? left  : 0.0f;
        right = std::isfinite (right) ? right : 0.0f;
        reset();
    }

    const auto level = dynamics::levelDb (std::max (std::abs (left), std::abs (right)));
    envelopeDb = dynamics::smooth (envelopeDb, level, level > envelopeDb ? attackCoefficient : releaseCoefficient);

    const auto target = std::min (ceilingDb - envelopeDb, 0.0f);
    gainDb = dynamics::smooth (gainDb, target, gainDb > target ? attackCoefficient : releaseCoefficient);

    const auto gain = dynamics::dbToGain (gainDb);
    left  = juce::jlimit (-clipLevel, clipLevel, left  * gain);
    right = juce::jlimit (-clipLevel, clipLevel, right * gain);
}

void OutputLimiter::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (block.getNumChannels() >= 2)
    {
        auto* left  = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
            processSample (left[i], right[i]);
    }
    else if (block.getNumChannels() == 1)
    {
        auto* mono = block.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
        {
            auto copy = mono[i];
            processSample (mono[i], copy);
        }
    }
}
