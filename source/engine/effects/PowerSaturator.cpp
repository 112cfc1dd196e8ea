#include "PowerSaturator.h"

#include <algorithm>
#include <cmath>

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

    /** ln (cosh (u)) for u >= 0, accurate near 0 as well as far from it. */
    float logCosh (float u) noexcept
    {
        const auto u2 = u * u;
        const auto series = u2 * (0.5f + u2 * (-1.0f / 12.0f + u2 * (1.0f / 45.0f)));
        const auto closed = u + std::log (1.0f + std::exp (-2.0f * u)) - 0.69314718f;
        return u < 0.1f ? series : closed;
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
    const auto positive = x >= 0.0f;
    const auto drive = positive ? positiveDrive : negativeDrive;
    const auto scale = positive ? positiveIntegralScale : negativeIntegralScale;
    return logCosh (std::abs (drive * x)) * scale;
}

float PowerSaturator::shapeBetween (float previous, float previousIntegralValue, float x, float integral) const noexcept
{
    const auto distance = x - previous;

    if (std::abs (distance) < closeSamples)
        return shapeSample (0.5f * (x + previous));

    return (integral - previousIntegralValue) / distance;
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
        auto previous = previousInput[(size_t) ch];
        auto previousIntegralValue = previousIntegral[(size_t) ch];

        for (int j = 0; j < 2 * numSamples; ++j)
        {
            const auto x = samples[j];
            const auto integral = curveIntegral (x);
            samples[j] = shapeBetween (previous, previousIntegralValue, x, integral) - gains[j / 2] * 0.5f * (x + previous);
            previous = x;
            previousIntegralValue = integral;
        }

        previousInput[(size_t) ch] = previous;
        previousIntegral[(size_t) ch] = previousIntegralValue;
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
