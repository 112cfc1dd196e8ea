#include "PowerSaturator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    struct Drives { float positive, negative; };

    Drives drivesFor (int variant) noexcept
    {
        switch (variant)
        {
            case 1:  return { 1.5f, 1.425f };   // Analog Tape
            case 2:  return { 4.0f, 2.8f };     // Grit Amp
            case 3:  return { 2.8f, 2.24f };    // Warm Body
            default: return { 2.0f, 1.7f };     // Amber Drive
        }
    }

    /** e^x for x <= 0 as plain arithmetic (no call, no branch), so a loop of it runs
        several samples at a time: x = n ln 2 + r with |r| <= ln 2 / 2, e^r from its
        series, 2^n put straight into the exponent bits; 0 below e^-87. */
    inline float expOfNonPositive (float x) noexcept
    {
        x = std::max (x, -87.0f);
        // Rounded to the nearest whole number by the float addition itself.
        const auto n = (x * 1.44269504f + 12582912.0f) - 12582912.0f;
        const auto r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
        const auto p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f))))));
        const auto bits = ((std::int32_t) n + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return p * scale;
    }

    /** ln (y) for y in [1, 2]: 2 atanh (w), w = (y - 1) / (y + 1) <= 1/3, from its series. */
    inline float logBetweenOneAndTwo (float y) noexcept
    {
        const auto w = (y - 1.0f) / (y + 1.0f);
        const auto w2 = w * w;
        const auto series = 1.0f + w2 * (1.0f / 3.0f + w2 * (1.0f / 5.0f + w2 * (1.0f / 7.0f + w2 * (1.0f / 9.0f
                            + w2 * (1.0f / 11.0f + w2 * (1.0f / 13.0f + w2 * (1.0f / 15.0f)))))));
        return 2.0f * w * series;
    }

    /** ln (cosh (u)) for u >= 0, accurate near 0 as well as far from it. */
    inline float logCosh (float u) noexcept
    {
        const auto u2 = u * u;
        const auto series = u2 * (0.5f + u2 * (-1.0f / 12.0f + u2 * (1.0f / 45.0f)));
        const auto closed = u + logBetweenOneAndTwo (1.0f + expOfNonPositive (-2.0f * u)) - 0.69314718f;
        return u < 0.1f ? series : closed;
    }

    /** The integral of the curve from 0 to x, given each side's drive and factor. */
    inline float integralOf (float x, float positiveDrive, float negativeDrive, float positiveScale, float negativeScale) noexcept
    {
        const auto positive = x >= 0.0f;
        return logCosh (std::abs ((positive ? positiveDrive : negativeDrive) * x)) * (positive ? positiveScale : negativeScale);
    }

    /** The curve itself, tanh (k x) / tanh (k), from the same series exponential. */
    inline float shapeOf (float x, float positiveDrive, float negativeDrive, float positiveNormal, float negativeNormal) noexcept
    {
        const auto positive = x >= 0.0f;
        const auto t = expOfNonPositive (-2.0f * std::abs ((positive ? positiveDrive : negativeDrive) * x));
        const auto magnitude = (1.0f - t) / (1.0f + t);
        return positive ? magnitude / positiveNormal : -magnitude / negativeNormal;
    }

    /** Neighbouring samples closer than this take the curve at their midpoint: the
        integral's rounding error, divided by their distance, would grow larger than the
        midpoint's own error. */
    constexpr float closeSamples = 5.0e-3f;

    /** The peak follower's release and the smoothing of the linear gain. */
    constexpr double envelopeReleaseSeconds = 0.05;
    constexpr double gainSmoothingSeconds = 0.002;
} // namespace

PowerSaturator::PowerSaturator()
{
    setType (0);
}

const std::array<PowerSaturator::GainTable, PowerSaturator::numVariants>& PowerSaturator::sineGainTables()
{
    // The fundamental of the shaped sine A sin(t), over A: (1 / (pi A)) times the
    // integral of f (A sin t) sin t over a period. Worked out once, when the first
    // saturator is prepared.
    static const auto tables = []
    {
        std::array<GainTable, numVariants> result {};
        constexpr int steps = 256;

        for (int v = 0; v < numVariants; ++v)
        {
            const auto drives = drivesFor (v);
            const auto positiveSlope = (double) drives.positive / std::tanh ((double) drives.positive);
            const auto negativeSlope = (double) drives.negative / std::tanh ((double) drives.negative);
            result[(size_t) v][0] = (float) (0.5 * (positiveSlope + negativeSlope));

            for (int i = 1; i < gainTableSize; ++i)
            {
                const auto amplitude = (double) gainTableTop * i / (gainTableSize - 1);
                double sum = 0.0;

                for (int s = 0; s < steps; ++s)
                {
                    const auto t = juce::MathConstants<double>::twoPi * (s + 0.5) / steps;
                    const auto x = amplitude * std::sin (t);
                    const auto k = x >= 0.0 ? (double) drives.positive : (double) drives.negative;
                    sum += std::tanh (k * x) / std::tanh (k) * std::sin (t);
                }

                result[(size_t) v][(size_t) i] = (float) (2.0 * sum / steps / amplitude);
            }
        }

        return result;
    }();

    return tables;
}

void PowerSaturator::prepare (double sampleRate, int maximumBlockSize)
{
    gainTable = &sineGainTables()[(size_t) variant];
    oversampler.initProcessing ((size_t) juce::jmax (1, maximumBlockSize));
    linearGains.setSize (2, juce::jmax (1, maximumBlockSize), false, true, false);
    remainder.setSize (2, juce::jmax (1, maximumBlockSize), false, true, false);
    integralScratch.setSize (2, 2 * juce::jmax (1, maximumBlockSize) + 1, false, true, false);
    inputScratch.setSize (2, 2 * juce::jmax (1, maximumBlockSize) + 1, false, true, false);
    envelopeRelease = (float) std::exp (-1.0 / (envelopeReleaseSeconds * sampleRate));
    gainSmoothing = (float) std::exp (-1.0 / (gainSmoothingSeconds * sampleRate));
    reset();
}

void PowerSaturator::reset() noexcept
{
    oversampler.reset();
    envelope.fill (0.0f);
    smoothedGain.fill (gainTable != nullptr ? (*gainTable)[0] : 1.0f);
    previousInput.fill (0.0f);
    previousIntegral.fill (0.0f);
    needsReset = false;
}

void PowerSaturator::setType (int newVariant) noexcept
{
    variant = newVariant >= 1 && newVariant < numVariants ? newVariant : 0;
    const auto drives = drivesFor (variant);

    if (drives.positive == positiveDrive && drives.negative == negativeDrive && gainTable != nullptr)
        return;

    positiveDrive = drives.positive;
    negativeDrive = drives.negative;
    positiveNormal = std::tanh (positiveDrive);
    negativeNormal = std::tanh (negativeDrive);
    positiveIntegralScale = 1.0f / (positiveDrive * positiveNormal);
    negativeIntegralScale = 1.0f / (negativeDrive * negativeNormal);

    if (gainTable != nullptr)
        gainTable = &sineGainTables()[(size_t) variant];

    // The next step's mean starts from the last sample's integral under the new curve.
    for (size_t ch = 0; ch < previousInput.size(); ++ch)
        previousIntegral[ch] = curveIntegral (previousInput[ch]);
}

void PowerSaturator::setAmount (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

float PowerSaturator::shapeSample (float x) const noexcept
{
    return x >= 0.0f ? std::tanh (positiveDrive * x) / positiveNormal
                     : std::tanh (negativeDrive * x) / negativeNormal;
}

float PowerSaturator::curveIntegral (float x) const noexcept
{
    return integralOf (x, positiveDrive, negativeDrive, positiveIntegralScale, negativeIntegralScale);
}

float PowerSaturator::sineGain (float amplitude) const noexcept
{
    const auto& table = gainTable != nullptr ? *gainTable : sineGainTables()[(size_t) variant];
    const auto position = amplitude * ((float) (gainTableSize - 1) / gainTableTop);

    if (position >= (float) (gainTableSize - 1))
        return table[(size_t) gainTableSize - 1] * gainTableTop / amplitude;

    const auto index = (int) position;
    const auto fraction = position - (float) index;
    return table[(size_t) index] + fraction * (table[(size_t) index + 1] - table[(size_t) index]);
}

void PowerSaturator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (mix <= 0.0f)
    {
        // Sitting out: the state would be stale by the time the amount comes back.
        needsReset = true;
        return;
    }

    if (gainTable == nullptr || buffer.getNumChannels() == 0)
        return;

    if (needsReset)
        reset();

    const auto numSamples = juce::jmin (buffer.getNumSamples(), remainder.getNumSamples());
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    jassert (numSamples == buffer.getNumSamples());

    // The linear gain follows the level of each channel: a peak follower, read through
    // the type's sine-gain table and smoothed.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* input = buffer.getReadPointer (juce::jmin (ch, numChannels - 1));
        auto* gains = linearGains.getWritePointer (ch);
        auto level = envelope[(size_t) ch];
        auto gain = smoothedGain[(size_t) ch];

        for (int i = 0; i < numSamples; ++i)
        {
            level = std::max (std::abs (input[i]), level * envelopeRelease);
            const auto target = sineGain (level);
            gain = target + gainSmoothing * (gain - target);
            gains[i] = gain;
        }

        envelope[(size_t) ch] = level;
        smoothedGain[(size_t) ch] = gain;
    }

    // The remainder at twice the rate: the curve's mean over each step between
    // neighbouring samples, less the linear part's mean over the same step.
    const float* const inputs[] = { buffer.getReadPointer (0), buffer.getReadPointer (numChannels - 1) };
    auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (inputs, 2, (size_t) numSamples));

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* samples = up.getChannelPointer ((size_t) ch);
        const auto* gains = linearGains.getReadPointer (ch);
        auto* integrals = integralScratch.getWritePointer (ch);

        // The integrals first, each sample on its own and the curve's numbers in locals,
        // so they run several samples at a time.
        const auto kPositive = positiveDrive, kNegative = negativeDrive;
        const auto sPositive = positiveIntegralScale, sNegative = negativeIntegralScale;

        for (int j = 0; j < 2 * numSamples; ++j)
            integrals[j + 1] = integralOf (samples[j], kPositive, kNegative, sPositive, sNegative);

        // Then each step's mean, from the integrals where the samples lie far enough
        // apart and from the curve at the step's middle where they do not. Both are
        // worked out and one is picked, so this loop too runs several at a time.
        auto* inputs = inputScratch.getWritePointer (ch);
        inputs[0] = previousInput[(size_t) ch];
        integrals[0] = previousIntegral[(size_t) ch];
        std::copy (samples, samples + 2 * numSamples, inputs + 1);
        const auto nPositive = positiveNormal, nNegative = negativeNormal;

        for (int j = 0; j < 2 * numSamples; ++j)
        {
            const auto x = inputs[j + 1], previous = inputs[j];
            const auto distance = x - previous;
            const auto middle = 0.5f * (x + previous);
            const auto close = std::abs (distance) < closeSamples;
            const auto mean = (integrals[j + 1] - integrals[j]) / (close ? 1.0f : distance);
            const auto shaped = close ? shapeOf (middle, kPositive, kNegative, nPositive, nNegative) : mean;
            samples[j] = shaped - gains[j / 2] * middle;
        }

        previousInput[(size_t) ch] = inputs[2 * numSamples];
        previousIntegral[(size_t) ch] = integrals[2 * numSamples];
    }

    auto down = juce::dsp::AudioBlock<float> (remainder).getSubBlock (0, (size_t) numSamples);
    oversampler.processSamplesDown (down);

    // The shaped signal is the linear part, on time, plus the remainder.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        const auto* gains = linearGains.getReadPointer (ch);
        const auto* rest = remainder.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto shaped = gains[i] * samples[i] + rest[i];
            samples[i] += mix * (shaped - samples[i]);
        }
    }
}
