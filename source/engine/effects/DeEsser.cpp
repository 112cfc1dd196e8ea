#include "DeEsser.h"
#include "DynamicsMath.h"
#include "../JuceCompat.h"

namespace
{
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    /** The reduction moves 30 % of the way to its target every 512 samples at 48 kHz;
        as a time constant this holds at any block size and rate. */
    const float reductionSeconds = (512.0f / 48000.0f) / -std::log (0.7f);
} // namespace

void DeEsser::Section::setCoefficients (const std::array<float, 6>& design) noexcept
{
    const auto coefficients = Biquad::normalised (design);
    b0 = coefficients[0];
    b1 = coefficients[1];
    b2 = coefficients[2];
    a1 = coefficients[3];
    a2 = coefficients[4];
}

void DeEsser::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    updateDetectorFilter();
    updateListenFilter();
    updateCutFilter (0.0f);
    reset();
}

void DeEsser::reset() noexcept
{
    reductionDb = 0.0f;

    for (auto* section : { &detector, &cutLeft, &cutRight })
        section->reset();

    listenLeft.reset();
    listenRight.reset();
}

void DeEsser::setAmount (float newAmount) noexcept
{
    amount = juce::jlimit (0.0f, 100.0f, newAmount);
}

void DeEsser::setFrequency (float hz) noexcept
{
    const auto clamped = juce::jlimit (minFrequency, maxFrequency, hz);

    if (zorvik::approximatelyEqual (clamped, frequency))
        return;

    frequency = clamped;
    updateDetectorFilter();
    updateListenFilter();
    cutFilterReductionDb = -1.0f; // the cut filters follow with the next block
}

float DeEsser::designFrequency() const noexcept
{
    return std::min (frequency, 0.45f * (float) sampleRate);
}

void DeEsser::updateDetectorFilter() noexcept
{
    detector.setCoefficients (ArrayCoefficients::makeBandPass (sampleRate, designFrequency(), 2.0f));
    ++detectorDesigns;
}

void DeEsser::updateListenFilter() noexcept
{
    const auto coefficients = ArrayCoefficients::makeBandPass (sampleRate, designFrequency(), 4.0f);
    listenLeft.setCoefficients (coefficients);
    listenRight.setCoefficients (coefficients);
}

void DeEsser::updateCutFilter (float reduction) noexcept
{
    const auto coefficients = ArrayCoefficients::makePeakFilter (sampleRate, designFrequency(), 2.0f,
                                                                 dynamics::dbToGain (-reduction));
    cutLeft.setCoefficients (coefficients);
    cutRight.setCoefficients (coefficients);
    cutFilterReductionDb = reduction;
}

void DeEsser::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    if (listen)
    {
        listenLeft.process (block.getWritePointer (0), numSamples);

        if (numChannels > 1)
            listenRight.process (block.getWritePointer (1), numSamples);

        return;
    }

    // Detection on the average of every channel. The filters run as local copies, so
    // their state stays in registers rather than going through memory every sample.
    float peak = 0.0f;
    auto detecting = detector;

    if (numChannels == 2)
    {
        const auto* left = block.getReadPointer (0);
        const auto* right = block.getReadPointer (1);

        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (detecting.processSample ((left[i] + right[i]) * 0.5f)));
    }
    else
    {
        const auto channelScale = 1.0f / (float) numChannels;

        for (int i = 0; i < numSamples; ++i)
        {
            float sum = 0.0f;

            for (int ch = 0; ch < numChannels; ++ch)
                sum += block.getSample (ch, i);

            peak = std::max (peak, std::abs (detecting.processSample (sum * channelScale)));
        }
    }

    detector = detecting;

    const auto level = dynamics::levelDb (peak);
    const auto thresholdDb = -12.0f - amount * 18.0f / 100.0f;
    const auto maximumCutDb = amount * 14.0f / 100.0f;
    const auto target = level > thresholdDb ? std::min ((level - thresholdDb) * 0.6f, maximumCutDb) : 0.0f;

    const auto blockCoefficient = std::exp (-(float) numSamples / (reductionSeconds * (float) sampleRate));
    reductionDb = dynamics::smooth (reductionDb, target, blockCoefficient);

    if (! zorvik::approximatelyEqual (reductionDb, cutFilterReductionDb))
        updateCutFilter (reductionDb);

    if (numChannels == 1)
    {
        auto* mono = block.getWritePointer (0);
        auto cutting = cutLeft;

        for (int i = 0; i < numSamples; ++i)
            mono[i] = cutting.processSample (mono[i]);

        cutLeft = cutting;
        return;
    }

    // Both channels in one loop: two independent recursions side by side.
    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);
    auto cuttingLeft = cutLeft, cuttingRight = cutRight;

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = cuttingLeft.processSample (left[i]);
        right[i] = cuttingRight.processSample (right[i]);
    }

    cutLeft = cuttingLeft;
    cutRight = cuttingRight;
}
