#include "CombReverb.h"

#include "engine/JuceCompat.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Comb and all-pass lengths at 44.1 kHz; the right side is a little longer so the
    // two sides never ring in step.
    constexpr std::array<int, CombReverb::numCombs> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    constexpr std::array<int, CombReverb::numAllPasses> allPassTunings { 556, 441, 341, 225 };

    constexpr float inputGain = 0.015f;
    constexpr float allPassFeedback = 0.5f;
    constexpr float roomScale = 0.28f;
    constexpr float roomOffset = 0.7f;
    constexpr float dampScale = 0.9f;
    constexpr float modulationDepthSamples = 3.0f;
    constexpr float twoPi = 6.2831855f;

    constexpr double lowShelfHz = 200.0;
    constexpr double highShelfHz = 6000.0;
    constexpr float shelfQ = 0.707f;
    constexpr float minShelfDb = -100.0f;
    constexpr float maxShelfDb = 24.0f;

    int scaledLength (int tuning, double ratio)
    {
        return std::max ((int) std::round ((double) tuning * ratio), 1);
    }

    float shelfGainFactor (float decibels)
    {
        return decibels <= minShelfDb ? 0.0f : std::pow (10.0f, decibels / 20.0f);
    }

    float clampShelfDb (float decibels)
    {
        return std::isfinite (decibels) ? juce::jlimit (minShelfDb, maxShelfDb, decibels) : 0.0f;
    }
}

//==============================================================================
void CombReverb::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    const auto ratio = sampleRate / 44100.0;

    for (int i = 0; i < numCombs; ++i)
    {
        const auto increment = (float) ((0.13 + 0.06 * i) * juce::MathConstants<double>::twoPi / sampleRate);

        leftCombs[(size_t) i].delay  = scaledLength (combTunings[(size_t) i], ratio);
        rightCombs[(size_t) i].delay = scaledLength (combTunings[(size_t) i] + stereoSpread, ratio);

        for (auto* comb : { &leftCombs[(size_t) i], &rightCombs[(size_t) i] })
        {
            comb->buffer.assign ((size_t) comb->delay + 10, 0.0f);
            comb->writePosition = 0;
            comb->phaseIncrement = increment;
            comb->rotationCos = std::cos ((double) increment);
            comb->rotationSin = std::sin ((double) increment);
        }
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        leftAllPasses[(size_t) i].buffer.assign ((size_t) scaledLength (allPassTunings[(size_t) i], ratio), 0.0f);
        rightAllPasses[(size_t) i].buffer.assign ((size_t) scaledLength (allPassTunings[(size_t) i] + stereoSpread, ratio), 0.0f);
    }

    update();
    updateTone();
    reset();
}

void CombReverb::setRoomSize (float newRoomSize)
{
    roomSize = juce::jlimit (0.0f, 1.0f, newRoomSize);
    update();
}

void CombReverb::setDamping (float newDamping)
{
    damping = juce::jlimit (0.0f, 1.0f, newDamping);
    update();
}

void CombReverb::setWidth (float newWidth)
{
    width = juce::jlimit (0.0f, 1.0f, newWidth);
}

void CombReverb::setTone (float lowShelfDb, float highShelfDb)
{
    lowShelfDb = clampShelfDb (lowShelfDb);
    highShelfDb = clampShelfDb (highShelfDb);

    if (zorvik::approximatelyEqual (lowShelfDb, lowShelfGainDb)
        && zorvik::approximatelyEqual (highShelfDb, highShelfGainDb))
        return;

    lowShelfGainDb = lowShelfDb;
    highShelfGainDb = highShelfDb;
    updateTone();
}

void CombReverb::update() noexcept
{
    const auto feedback = roomSize * roomScale + roomOffset;
    const auto damp = damping * dampScale;

    for (auto* combs : { &leftCombs, &rightCombs })
    {
        for (auto& comb : *combs)
        {
            comb.feedback = feedback;
            comb.damp = damp;
            comb.oneMinusDamp = 1.0f - damp;
        }
    }
}

void CombReverb::updateTone() noexcept
{
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;

    // Never design above Nyquist, whatever rate the host runs at.
    const auto nyquistLimit = 0.45 * sampleRate;
    const auto lowHz = (float) std::min (lowShelfHz, nyquistLimit);
    const auto highHz = (float) std::min (highShelfHz, nyquistLimit);

    const auto low = Designs::makeLowShelf (sampleRate, lowHz, shelfQ, shelfGainFactor (lowShelfGainDb));
    const auto high = Designs::makeHighShelf (sampleRate, highHz, shelfQ, shelfGainFactor (highShelfGainDb));

    *lowShelfLeft.coefficients = low;
    *lowShelfRight.coefficients = low;
    *highShelfLeft.coefficients = high;
    *highShelfRight.coefficients = high;
}

void CombReverb::reset()
{
    for (auto* combs : { &leftCombs, &rightCombs })
    {
        for (auto& comb : *combs)
        {
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.writePosition = 0;
            comb.filterStore = 0.0f;
            comb.phase = 0.0f;
        }
    }

    for (auto* allPasses : { &leftAllPasses, &rightAllPasses })
    {
        for (auto& allPass : *allPasses)
        {
            std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
            allPass.position = 0;
        }
    }

    lowShelfLeft.reset();
    lowShelfRight.reset();
    highShelfLeft.reset();
    highShelfRight.reset();
}

//==============================================================================
void CombReverb::processComb (Comb& comb, const float* input, float* sum, int numSamples) noexcept
{
    jassert (numSamples <= chunkSize);

    // The modulation comes first, in a loop of its own, so the comb loop below makes
    // no calls and keeps the comb's state in registers. Wrapping is done by comparison
    // rather than with %, which would cost two integer divisions per sample.
    //
    // The sine is taken exactly once per stretch and then advanced by a rotation, since
    // sixteen library sines per sample would cost more than the combs themselves. Over a
    // stretch the two drift apart by far less than a thousandth of a sample of delay.
    float modulation[chunkSize];
    auto phase = comb.phase + comb.phaseIncrement;
    if (phase > twoPi)
        phase -= twoPi;

    auto sine = std::sin ((double) phase);
    auto cosine = std::cos ((double) phase);
    modulation[0] = modulationDepthSamples * (float) sine;

    for (int i = 1; i < numSamples; ++i)
    {
        phase += comb.phaseIncrement;
        if (phase > twoPi)
            phase -= twoPi;

        const auto rotatedSine = sine * comb.rotationCos + cosine * comb.rotationSin;
        cosine = cosine * comb.rotationCos - sine * comb.rotationSin;
        sine = rotatedSine;
        modulation[i] = modulationDepthSamples * (float) sine;
    }

    comb.phase = phase;

    auto* buffer = comb.buffer.data();
    const auto size = (int) comb.buffer.size();
    const auto sizeAsFloat = (float) size;
    const auto delay = comb.delay;
    const auto damp = comb.damp;
    const auto oneMinusDamp = comb.oneMinusDamp;
    const auto feedback = comb.feedback;
    auto writePosition = comb.writePosition;
    auto store = comb.filterStore;

    for (int i = 0; i < numSamples; ++i)
    {
        auto read = (float) (writePosition - delay) - modulation[i];

        while (read < 0.0f)
            read += sizeAsFloat;
        while (read >= sizeAsFloat)
            read -= sizeAsFloat;

        // Rounding of the float sum can land exactly on the size; keep the index inside.
        const auto index = std::min ((int) read, size - 1);
        const auto next = index + 1 < size ? index + 1 : 0;
        const auto fraction = read - (float) index;
        const auto output = (1.0f - fraction) * buffer[index] + fraction * buffer[next];

        store = store * damp + output * oneMinusDamp;
        buffer[writePosition] = store * feedback + input[i];

        if (++writePosition >= size)
            writePosition = 0;

        sum[i] += output;
    }

    comb.writePosition = writePosition;
    comb.filterStore = store;
}

void CombReverb::processAllPass (AllPass& allPass, float* samples, int numSamples) noexcept
{
    auto* buffer = allPass.buffer.data();
    const auto size = (int) allPass.buffer.size();
    auto position = allPass.position;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto buffered = buffer[position];
        buffer[position] = buffered * allPassFeedback + samples[i];

        if (++position >= size)
            position = 0;

        samples[i] = buffered - samples[i];
    }

    allPass.position = position;
}

void CombReverb::process (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();

    if (numChannels == 0 || leftCombs[0].buffer.empty())
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : left;

    const auto wet1 = width * 0.5f + 0.5f;
    const auto wet2 = (1.0f - width) * 0.5f;

    // Each comb and all-pass runs over a short stretch at a time, which keeps its state
    // in registers and its buffer reads in order. Every element is a causal filter of
    // its own, so the result is the same as going sample by sample.
    float input[chunkSize], sumLeft[chunkSize], sumRight[chunkSize];

    for (int start = 0; start < buffer.getNumSamples(); start += chunkSize)
    {
        const auto numSamples = std::min (chunkSize, buffer.getNumSamples() - start);

        for (int i = 0; i < numSamples; ++i)
        {
            input[i] = (left[start + i] + right[start + i]) * inputGain;
            sumLeft[i] = 0.0f;
            sumRight[i] = 0.0f;
        }

        for (auto& comb : leftCombs)
            processComb (comb, input, sumLeft, numSamples);
        for (auto& comb : rightCombs)
            processComb (comb, input, sumRight, numSamples);

        for (auto& allPass : leftAllPasses)
            processAllPass (allPass, sumLeft, numSamples);
        for (auto& allPass : rightAllPasses)
            processAllPass (allPass, sumRight, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto outLeft = highShelfLeft.processSample (lowShelfLeft.processSample (sumLeft[i] * wet1 + sumRight[i] * wet2));
            const auto outRight = highShelfRight.processSample (lowShelfRight.processSample (sumRight[i] * wet1 + sumLeft[i] * wet2));

            // With one channel both writes land in it and the right side wins.
            left[start + i] = outLeft;
            right[start + i] = outRight;
        }
    }
}

//==============================================================================
int CombReverb::getCombDelay (int side, int index) const noexcept
{
    return (side == 0 ? leftCombs : rightCombs)[(size_t) juce::jlimit (0, numCombs - 1, index)].delay;
}

int CombReverb::getCombBufferSize (int side, int index) const noexcept
{
    return (int) (side == 0 ? leftCombs : rightCombs)[(size_t) juce::jlimit (0, numCombs - 1, index)].buffer.size();
}

float CombReverb::getCombFeedback (int side, int index) const noexcept
{
    return (side == 0 ? leftCombs : rightCombs)[(size_t) juce::jlimit (0, numCombs - 1, index)].feedback;
}

float CombReverb::getCombDamp (int side, int index) const noexcept
{
    return (side == 0 ? leftCombs : rightCombs)[(size_t) juce::jlimit (0, numCombs - 1, index)].damp;
}

int CombReverb::getAllPassSize (int side, int index) const noexcept
{
    return (int) (side == 0 ? leftAllPasses : rightAllPasses)[(size_t) juce::jlimit (0, numAllPasses - 1, index)].buffer.size();
}
