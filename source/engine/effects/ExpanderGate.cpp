#include "ExpanderGate.h"
#include "DynamicsMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>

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

namespace
{
    /** The gain change the expander aims for at an envelope level: none at or above the
        threshold, the slope's share of the distance below it. As the smaller of the two,
        so a loop over a block has no branch on the signal. */
    inline float expansionDb (float envelopeDb, float thresholdDb, float slope) noexcept
    {
        return std::min (0.0f, slope * (envelopeDb - thresholdDb));
    }
} // namespace

float ExpanderGate::nextGainChangeDb (float level) noexcept
{
    envelopeDb = dynamics::smoothRiseFall (envelopeDb, level, attackCoefficient, releaseCoefficient);

    const auto target = expansionDb (envelopeDb, thresholdDb, 1.0f - 1.0f / ratio);

    // Closing (moving down) is slow, opening is fast.
    gainChangeDb = dynamics::smoothRiseFall (gainChangeDb, target, attackCoefficient, releaseCoefficient);
    return gainChangeDb;
}

void ExpanderGate::processSample (float& left, float& right) noexcept
{
    const auto gain = dynamics::fastDbToGain (nextGainChangeDb (dynamics::fastLevelDb (std::max (std::abs (left), std::abs (right)))));
    left  *= gain;
    right *= gain;
}

void ExpanderGate::process (float* left, float* right, int numSamples) noexcept
{
    // The levels of a stretch first, then the two smoothers (the only chain from
    // sample to sample), then the gains: the outer passes run several samples at a time.
    constexpr int stretch = 64;
    float values[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto length = std::min (stretch, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        dynamics::fastStereoLevelsDb (l, r, values, length);

        // The smoothers' state and settings in locals, so the chain stays in registers.
        auto envelope = envelopeDb, gainChange = gainChangeDb;
        const auto attack = attackCoefficient, release = releaseCoefficient;
        const auto threshold = thresholdDb, slope = 1.0f - 1.0f / ratio;

        for (int i = 0; i < length; ++i)
        {
            envelope = dynamics::smoothRiseFall (envelope, values[i], attack, release);
            const auto target = expansionDb (envelope, threshold, slope);
            gainChange = dynamics::smoothRiseFall (gainChange, target, attack, release);
            values[i] = gainChange;
        }

        envelopeDb = envelope;
        gainChangeDb = gainChange;

        dynamics::applyGainsDb (l, r, values, length);
    }
}
