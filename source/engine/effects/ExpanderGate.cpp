#include "ExpanderGate.h"
#include "DynamicsMath.h"

#include <juce_core/juce_core.h>

void ExpanderGate::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    setTimes();
    reset();
}

void ExpanderGate::reset() noexcept
{
    envelopeDb = dynamics::silenceDb;
    gainChangeDb = 0.0f;
}

void ExpanderGate::setAmount (float amount) noexcept
{
    const auto a = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
    thresholdDb = 40.0f * a - 70.0f;
    ratio = 9.0f * a + 1.0f;
}

void ExpanderGate::setTimes() noexcept
{
    attackCoefficient  = dynamics::onePoleCoefficient (0.001f, sampleRate);
    releaseCoefficient = dynamics::onePoleCoefficient (0.150f, sampleRate);
}

void ExpanderGate::processSample (float& left, float& right) noexcept
{
    const auto level = dynamics::levelDb (std::max (std::abs (left), std::abs (right)));
    envelopeDb = dynamics::smooth (envelopeDb, level, level > envelopeDb ? attackCoefficient : releaseCoefficient);

    const auto target = thresholdDb > envelopeDb ? (1.0f - 1.0f / ratio) * (envelopeDb - thresholdDb) : 0.0f;

    // Closing (moving down) is slow, opening is fast.
    gainChangeDb = dynamics::smooth (gainChangeDb, target, gainChangeDb > target ? releaseCoefficient : attackCoefficient);

    const auto gain = dynamics::dbToGain (gainChangeDb);
    left  *= gain;
    right *= gain;
}
