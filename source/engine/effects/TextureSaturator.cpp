#include "TextureSaturator.h"
#include "DynamicsMath.h"

#include <algorithm>
#include <cmath>

#include <juce_dsp/juce_dsp.h>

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
        const auto closed = u + logBetweenOneAndTwo (1.0f + dynamics::fastExpOfNonPositive (-2.0f * u)) - 0.69314718f;
        return u < 0.1f ? series : closed;
    }

    /** The integral of the curve from 0 to x, given each side's drive and factor. */
    inline float integralOf (float x, float positiveDrive, float negativeDrive, float positiveScale, float negativeScale) noexcept
    {
        const auto positive = x >= 0.0f;
        return logCosh (std::abs ((positive ? positiveDrive : negativeDrive) * x)) * (positive ? positiveScale : negativeScale);
    }

    /** The curve itself, tanh (k x) / tanh (k), from the same series exponential; each
        side's 1 / tanh (k) is given, so the curve takes one division instead of two. */
    inline float shapeOf (float x, float positiveDrive, float negativeDrive, float positiveScale, float negativeScale) noexcept
    {
        const auto positive = x >= 0.0f;
        const auto t = dynamics::fastExpOfNonPositive (-2.0f * std::abs ((positive ? positiveDrive : negativeDrive) * x));
        const auto magnitude = (1.0f - t) / (1.0f + t);
        return magnitude * (positive ? positiveScale : -negativeScale);
    }

    /** Neighbouring samples closer than this take the curve at their midpoint: the
        integral's rounding error, divided by their distance, would grow larger than the
        midpoint's own error. */
    constexpr float closeSamples = 5.0e-3f;

    /** Averaging each step takes a little treble off: down 2 dB at 20 kHz at twice
        48 kHz. The symmetric filter a, b, b, a with these taps makes up for it within
        0.25 dB up to 19 kHz, and with the half-sample the averaging delays, puts the
        shaped signal two samples late at twice the rate. */
    constexpr float trebleOuter = -0.1742f;
    constexpr float trebleInner = 0.5f - trebleOuter;
} // namespace

TextureSaturator::TextureSaturator()
{
    setType (0);
}

const TextureSaturator::Taps& TextureSaturator::halfBandTaps()
{
    // An equiripple half-band design: passes up to 0.19 of the doubled rate (18 kHz at
    // 48 kHz) and stops 70 dB from 0.31 on. Worked out once, when the first saturator
    // is made.
    static const auto taps = []
    {
        const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (0.12f, -70.0f);
        const auto* h = design->getRawCoefficients();
        jassert ((int) design->getFilterOrder() + 1 == 4 * halfBandOrder + 3);

        // The outer taps sum to one half, so with the centre tap steady input passes at
        // exactly unity, and a curve read on a constant comes out as the curve.
        double sum = 0.0;

        for (size_t k = 0; k < (size_t) numTaps; ++k)
            sum += (double) h[2 * k];

        // The design is symmetric; each pair of mirrored taps is made exactly equal, so
        // the filters can add the pair's two samples before the one multiply.
        Taps result {};

        for (size_t k = 0; k < result.size(); ++k)
            result[k] = (float) (((double) h[2 * k] + (double) h[2 * (result.size() - 1 - k)]) * 0.25 / sum);

        return result;
    }();

    return taps;
}

void TextureSaturator::prepare (double, int maximumBlockSize)
{
    halfBandTaps();
    maximumSpan = juce::jmax (maximumBlockSize, primeLength, 1);
    inputLines.setSize (2, keptInput + maximumSpan, false, true, false);
    evenLines.setSize (2, shapedHistory + maximumSpan, false, true, false);
    oddLines.setSize (2, shapedHistory + maximumSpan, false, true, false);
    work.setSize (6, meanHistory + maximumSpan, false, true, false);
    shapedScratch.setSize (1, maximumSpan, false, true, false);
    reset();
}

void TextureSaturator::reset() noexcept
{
    inputLines.clear();
    clearFilters();
    missedInput = false;
}

void TextureSaturator::clearFilters() noexcept
{
    evenLines.clear();
    oddLines.clear();
    previousInput.fill (0.0f);
    previousIntegral.fill (0.0f);

    for (auto& means : previousMeans)
        means.fill (0.0f);
}

void TextureSaturator::setType (int newVariant) noexcept
{
    variant = newVariant >= 1 && newVariant < numVariants ? newVariant : 0;
    const auto drives = drivesFor (variant);

    if (drives.positive == positiveDrive && drives.negative == negativeDrive)
        return;

    positiveDrive = drives.positive;
    negativeDrive = drives.negative;
    positiveNormal = std::tanh (positiveDrive);
    negativeNormal = std::tanh (negativeDrive);
    positiveIntegralScale = 1.0f / (positiveDrive * positiveNormal);
    negativeIntegralScale = 1.0f / (negativeDrive * negativeNormal);

    // The next step's mean starts from the last sample's integral under the new curve.
    for (size_t ch = 0; ch < previousInput.size(); ++ch)
        previousIntegral[ch] = curveIntegral (previousInput[ch]);
}

void TextureSaturator::setAmount (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

float TextureSaturator::shapeSample (float x) const noexcept
{
    return x >= 0.0f ? std::tanh (positiveDrive * x) / positiveNormal
                     : std::tanh (negativeDrive * x) / negativeNormal;
}

float TextureSaturator::curveIntegral (float x) const noexcept
{
    return integralOf (x, positiveDrive, negativeDrive, positiveIntegralScale, negativeIntegralScale);
}

void TextureSaturator::halfBandSum (const float* input, float* output, int numSamples, float gain) noexcept
{
    // The taps that are neither zero nor the centre one, each mirrored pair once:
    // output[i] = gain * sum over k of tap k * (input[i - k] + input[i - (numTaps - 1 - k)]).
    // The whole sum of one output sample stays in a register, and the loop over the
    // samples runs several of them at a time.
    constexpr int numPairs = numTaps / 2;
    const auto& taps = halfBandTaps();
    std::array<float, numPairs> pairTaps;

    for (size_t k = 0; k < pairTaps.size(); ++k)
        pairTaps[k] = gain * taps[k];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto* newest = input + i;
        auto sum = 0.0f;

        for (int k = 0; k < numPairs; ++k)
            sum += pairTaps[(size_t) k] * (newest[-k] + newest[k - (numTaps - 1)]);

        output[i] = sum;
    }
}

void TextureSaturator::shapeSpan (int channel, const float* input, int numSamples, float* shaped) noexcept
{
    auto* upEven = work.getWritePointer (0);
    auto* upOdd = work.getWritePointer (1);
    auto* integralEven = work.getWritePointer (2);
    auto* integralOdd = work.getWritePointer (3);
    auto* meanEven = work.getWritePointer (4) + meanHistory;
    auto* meanOdd = work.getWritePointer (5) + meanHistory;
    const auto ch = (size_t) channel;

    // Up: of each pair of samples at twice the rate, the first is the half-band
    // filter's sum over the input and the second the input itself, from the filter's
    // centre (its one non-zero tap at odd positions).
    halfBandSum (input, upEven, numSamples, 2.0f);

    std::copy (input - halfBandOrder, input - halfBandOrder + numSamples, upOdd);

    // The curve's integral at every sample, each on its own.
    const auto kPositive = positiveDrive, kNegative = negativeDrive;
    const auto sPositive = positiveIntegralScale, sNegative = negativeIntegralScale;
    const auto nPositive = 1.0f / positiveNormal, nNegative = 1.0f / negativeNormal;

    for (int i = 0; i < numSamples; ++i)
    {
        integralEven[i] = integralOf (upEven[i], kPositive, kNegative, sPositive, sNegative);
        integralOdd[i] = integralOf (upOdd[i], kPositive, kNegative, sPositive, sNegative);
    }

    // Each step's mean: from the integrals where its ends lie far enough apart, and
    // from the curve at its middle where they do not. Both are worked out and one is
    // picked, so the loop too runs several samples at a time.
    const auto meanOver = [=] (float from, float to, float integralFrom, float integralTo) noexcept
    {
        const auto distance = to - from;
        const auto close = std::abs (distance) < closeSamples;
        const auto mean = (integralTo - integralFrom) / (close ? 1.0f : distance);
        const auto middle = shapeOf (0.5f * (from + to), kPositive, kNegative, nPositive, nNegative);
        return close ? middle : mean;
    };

    meanEven[0] = meanOver (previousInput[ch], upEven[0], previousIntegral[ch], integralEven[0]);

    for (int i = 1; i < numSamples; ++i)
        meanEven[i] = meanOver (upOdd[i - 1], upEven[i], integralOdd[i - 1], integralEven[i]);

    for (int i = 0; i < numSamples; ++i)
        meanOdd[i] = meanOver (upEven[i], upOdd[i], integralEven[i], integralOdd[i]);

    previousInput[ch] = upOdd[numSamples - 1];
    previousIntegral[ch] = integralOdd[numSamples - 1];

    // The treble filter, a, b, b, a over the steps in time order, into the lines of
    // the two phases.
    auto& means = previousMeans[ch];
    meanEven[-2] = means[0];
    meanEven[-1] = means[1];
    meanOdd[-2] = means[2];
    meanOdd[-1] = means[3];

    auto* even = evenLines.getWritePointer (channel) + shapedHistory;
    auto* odd = oddLines.getWritePointer (channel) + shapedHistory;

    for (int i = 0; i < numSamples; ++i)
    {
        even[i] = trebleOuter * (meanEven[i] + meanOdd[i - 2]) + trebleInner * (meanOdd[i - 1] + meanEven[i - 1]);
        odd[i] = trebleOuter * (meanOdd[i] + meanEven[i - 1]) + trebleInner * (meanEven[i] + meanOdd[i - 1]);
    }

    means = { meanEven[numSamples - 2], meanEven[numSamples - 1], meanOdd[numSamples - 2], meanOdd[numSamples - 1] };

    // Down: the half-band filter's sum over the first phase plus the centre tap's half
    // of the second, keeping one sample of each pair.
    halfBandSum (even, shaped, numSamples, 1.0f);

    for (int i = 0; i < numSamples; ++i)
        shaped[i] += 0.5f * odd[i - halfBandOrder - 1];

    // What the next span reads before it.
    for (auto* line : { evenLines.getWritePointer (channel), oddLines.getWritePointer (channel) })
        std::memmove (line, line + numSamples, sizeof (float) * (size_t) shapedHistory);
}

void TextureSaturator::prime (int numChannels) noexcept
{
    clearFilters();

    for (int ch = 0; ch < numChannels; ++ch)
        shapeSpan (ch, inputLines.getReadPointer (ch) + upHistory, primeLength, shapedScratch.getWritePointer (0));
}

void TextureSaturator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto numSamples = juce::jmin (buffer.getNumSamples(), maximumSpan);
    jassert (numSamples == buffer.getNumSamples());

    if (numChannels == 0 || numSamples == 0)
        return;

    const auto shaping = mix > 0.0f;

    if (shaping && missedInput)
        prime (numChannels);

    missedInput = ! shaping;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        auto* line = inputLines.getWritePointer (ch);
        auto* input = line + keptInput;
        const auto* dry = input - latencySamples;
        std::copy (samples, samples + numSamples, input);

        if (shaping)
        {
            auto* shaped = shapedScratch.getWritePointer (0);
            shapeSpan (ch, input, numSamples, shaped);

            for (int i = 0; i < numSamples; ++i)
                samples[i] = dry[i] + mix * (shaped[i] - dry[i]);
        }
        else
        {
            std::copy (dry, dry + numSamples, samples);
        }

        std::memmove (line, line + numSamples, sizeof (float) * (size_t) keptInput);
    }
}
