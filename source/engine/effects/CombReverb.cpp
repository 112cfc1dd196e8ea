#include "CombReverb.h"

#include "engine/JuceCompat.h"
#include "SignalChecks.h"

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
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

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

    // Below this (about -160 dBFS) what is left of a tail is cleared, and the reverb
    // rests until sound comes in again.
    constexpr float idleLevel = 1.0e-8f;
}

//==============================================================================
void CombReverb::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    const auto ratio = sampleRate / 44100.0;

    for (int i = 0; i < numCombs; ++i)
    {
        const auto increment = (0.13 + 0.06 * i) * juce::MathConstants<double>::twoPi / sampleRate;

        leftCombs[(size_t) i].delay  = scaledLength (combTunings[(size_t) i], ratio);
        rightCombs[(size_t) i].delay = scaledLength (combTunings[(size_t) i] + stereoSpread, ratio);

        for (auto* comb : { &leftCombs[(size_t) i], &rightCombs[(size_t) i] })
        {
            comb->buffer.assign ((size_t) comb->delay + 10, 0.0f);
            comb->writePosition = 0;
        }

        auto& modulator = modulators[(size_t) i];
        modulator.phaseIncrement = increment;
        modulator.rotationCos = std::cos (increment);
        modulator.rotationSin = std::sin (increment);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        leftAllPasses[(size_t) i].buffer.assign ((size_t) scaledLength (allPassTunings[(size_t) i], ratio), 0.0f);
        rightAllPasses[(size_t) i].buffer.assign ((size_t) scaledLength (allPassTunings[(size_t) i] + stereoSpread, ratio), 0.0f);
    }

    // A comb reads up to its delay less the modulation depth less one sample back, so
    // a stretch shorter than that never reads what the same stretch writes.
    const auto shortestDelay = std::min (leftCombs[0].delay, rightCombs[0].delay);
    runLength = juce::jlimit (1, chunkSize, shortestDelay - (int) modulationDepthSamples - 1);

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

    lowShelfLeft.setCoefficients (low);
    lowShelfRight.setCoefficients (low);
    highShelfLeft.setCoefficients (high);
    highShelfRight.setCoefficients (high);
}

void CombReverb::reset()
{
    clearState();

    for (auto* combs : { &leftCombs, &rightCombs })
        for (auto& comb : *combs)
            comb.writePosition = 0;

    for (auto& modulator : modulators)
        modulator.phase = 0.0;

    for (auto* allPasses : { &leftAllPasses, &rightAllPasses })
        for (auto& allPass : *allPasses)
            allPass.position = 0;

    idle = false;
    idleSamples = 0;
}

void CombReverb::clearState() noexcept
{
    for (auto* combs : { &leftCombs, &rightCombs })
    {
        for (auto& comb : *combs)
        {
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.filterStore = 0.0f;
        }
    }

    for (auto* allPasses : { &leftAllPasses, &rightAllPasses })
        for (auto& allPass : *allPasses)
            std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);

    lowShelfLeft.reset();
    lowShelfRight.reset();
    highShelfLeft.reset();
    highShelfRight.reset();
}

bool CombReverb::stateHasDecayed() const noexcept
{
    for (auto* combs : { &leftCombs, &rightCombs })
        for (auto& comb : *combs)
            if (! (std::abs (comb.filterStore) <= idleLevel)
                || ! signalChecks::staysBelow (comb.buffer.data(), (int) comb.buffer.size(), idleLevel))
                return false;

    for (auto* allPasses : { &leftAllPasses, &rightAllPasses })
        for (auto& allPass : *allPasses)
            if (! signalChecks::staysBelow (allPass.buffer.data(), (int) allPass.buffer.size(), idleLevel))
                return false;

    return true;
}

void CombReverb::advanceModulationPhases (int numSamples) noexcept
{
    for (auto& modulator : modulators)
    {
        const auto phase = modulator.phase + numSamples * modulator.phaseIncrement;
        modulator.phase = phase < twoPi ? phase : std::fmod (phase, twoPi);
    }
}

void CombReverb::passSilence (int numSamples) noexcept
{
    if (! idle)
        return;

    advanceModulationPhases (numSamples);
    idleSamples += numSamples;
}

void CombReverb::catchUpIdlePositions() noexcept
{
    // While idle the lines hold only zeros, but the positions must still end up where
    // running would have left them: a read lands between samples at a fraction that
    // depends on where in the line it falls.
    if (idleSamples == 0)
        return;

    const auto advance = [this] (int position, int size)
    {
        return (int) ((position + idleSamples) % size);
    };

    for (auto* combs : { &leftCombs, &rightCombs })
        for (auto& comb : *combs)
            comb.writePosition = advance (comb.writePosition, (int) comb.buffer.size());

    for (auto* allPasses : { &leftAllPasses, &rightAllPasses })
        for (auto& allPass : *allPasses)
            allPass.position = advance (allPass.position, (int) allPass.buffer.size());

    idleSamples = 0;
}

//==============================================================================
void CombReverb::computeModulation (ModulationBlock& modulation, int numSamples) noexcept
{
    jassert (numSamples > 0 && numSamples <= chunkSize);

    // The sine is taken exactly once per stretch, at its first sample, and then
    // advanced by a rotation, since eight library sines per sample would cost more than
    // the combs themselves. Over a stretch the two drift apart by far less than a
    // thousandth of a sample of delay. All combs go side by side, so the steps of one
    // sample run together.
    double sines[numCombs], cosines[numCombs], rotationCos[numCombs], rotationSin[numCombs];

    for (int c = 0; c < numCombs; ++c)
    {
        const auto& modulator = modulators[(size_t) c];
        const auto phase = modulator.phase + modulator.phaseIncrement;
        sines[c] = std::sin (phase);
        cosines[c] = std::cos (phase);
        rotationCos[c] = modulator.rotationCos;
        rotationSin[c] = modulator.rotationSin;
        modulation[(size_t) c][0] = modulationDepthSamples * (float) sines[c];
    }

    // The rotations in a sample-major pass over plain arrays, which the compiler runs
    // two combs at a time; the offsets are then written comb by comb.
    double offsets[chunkSize][numCombs];

    for (int i = 1; i < numSamples; ++i)
    {
        for (int c = 0; c < numCombs; ++c)
        {
            const auto rotatedSine = sines[c] * rotationCos[c] + cosines[c] * rotationSin[c];
            cosines[c] = cosines[c] * rotationCos[c] - sines[c] * rotationSin[c];
            sines[c] = rotatedSine;
            offsets[i][c] = rotatedSine;
        }
    }

    for (int c = 0; c < numCombs; ++c)
        for (int i = 1; i < numSamples; ++i)
            modulation[(size_t) c][(size_t) i] = modulationDepthSamples * (float) offsets[i][c];

    advanceModulationPhases (numSamples);
}

void CombReverb::readComb (const Comb& comb, const float* modulation, float* taps, int numSamples) noexcept
{
    const auto* buffer = comb.buffer.data();
    const auto size = (int) comb.buffer.size();
    const auto sizeAsFloat = (float) size;
    const auto delay = comb.delay;
    auto readFrom = comb.writePosition;

    // The write position less the delay, kept as a float: whole numbers this small are
    // exact in a float, so counting it up saves a conversion per sample.
    auto behind = (float) (readFrom - delay);

    // Most stretches read well inside the line (the modulation moves a read by a few
    // samples only): then no read needs wrapping, and the plain loop below gives the
    // same taps as the general one.
    // The line is only a little longer than the delay, so the read usually lies a
    // whole line length back from the write position.
    const auto base = behind - modulationDepthSamples - 1.0f < 0.0f ? behind + sizeAsFloat : behind;
    const auto firstRead = base - modulationDepthSamples - 1.0f;
    const auto lastRead = base + (float) numSamples + modulationDepthSamples + 1.0f;

    if (firstRead >= 0.0f && lastRead < sizeAsFloat - 1.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto read = base + (float) i - modulation[i];
            const auto index = (int) read;
            const auto fraction = read - (float) index;
            taps[i] = (1.0f - fraction) * buffer[index] + fraction * buffer[index + 1];
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto read = behind - modulation[i];

        // Wrapping is done by comparison rather than with %, which would cost two
        // integer divisions per sample.
        while (read < 0.0f)
            read += sizeAsFloat;
        while (read >= sizeAsFloat)
            read -= sizeAsFloat;

        // Rounding of the float sum can land exactly on the size; keep the index inside.
        const auto index = std::min ((int) read, size - 1);
        const auto next = index + 1 < size ? index + 1 : 0;
        const auto fraction = read - (float) index;
        taps[i] = (1.0f - fraction) * buffer[index] + fraction * buffer[next];

        behind += 1.0f;

        if (++readFrom >= size)
        {
            readFrom = 0;
            behind = (float) -delay;
        }
    }
}

void CombReverb::processCombPair (Comb& left, Comb& right, const float* modulation, const float* input,
                                  float* sumLeft, float* sumRight, int numSamples) noexcept
{
    jassert (numSamples <= chunkSize);

    // First every read of the stretch. Each reads what was written at least a stretch
    // ago (see runLength), so none depends on a write below, and with no chain from one
    // sample to the next the reads overlap freely.
    float tapsLeft[chunkSize], tapsRight[chunkSize];
    readComb (left, modulation, tapsLeft, numSamples);
    readComb (right, modulation, tapsRight, numSamples);

    // Then the damping filters and the writes, the only chains from sample to sample.
    // The two sides run side by side, so each waits on its own chain only half as often.
    auto* bufferLeft = left.buffer.data();
    auto* bufferRight = right.buffer.data();
    const auto sizeLeft = (int) left.buffer.size();
    const auto sizeRight = (int) right.buffer.size();
    auto writeLeft = left.writePosition;
    auto writeRight = right.writePosition;
    auto storeLeft = left.filterStore;
    auto storeRight = right.filterStore;

    for (int i = 0; i < numSamples; ++i)
    {
        storeLeft = storeLeft * left.damp + tapsLeft[i] * left.oneMinusDamp;
        storeRight = storeRight * right.damp + tapsRight[i] * right.oneMinusDamp;
        bufferLeft[writeLeft] = storeLeft * left.feedback + input[i];
        bufferRight[writeRight] = storeRight * right.feedback + input[i];

        if (++writeLeft >= sizeLeft)
            writeLeft = 0;
        if (++writeRight >= sizeRight)
            writeRight = 0;

        sumLeft[i] += tapsLeft[i];
        sumRight[i] += tapsRight[i];
    }

    left.writePosition = writeLeft;
    right.writePosition = writeRight;
    left.filterStore = storeLeft;
    right.filterStore = storeRight;
}

void CombReverb::processAllPass (AllPass& allPass, float* samples, int numSamples) noexcept
{
    auto* buffer = allPass.buffer.data();
    const auto size = (int) allPass.buffer.size();
    auto position = allPass.position;

    // The stretch is cut where the line wraps, so each piece is a plain loop over
    // neighbouring samples that the compiler can run several at a time; every sample
    // still reads its slot of the line before writing it, in the same order as ever.
    for (int done = 0; done < numSamples;)
    {
        const auto pieceLength = std::min (numSamples - done, size - position);
        auto* line = buffer + position;
        auto* piece = samples + done;

        for (int i = 0; i < pieceLength; ++i)
        {
            const auto buffered = line[i];
            line[i] = buffered * allPassFeedback + piece[i];
            piece[i] = buffered - piece[i];
        }

        done += pieceLength;
        position += pieceLength;

        if (position >= size)
            position = 0;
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
    const auto numSamplesInBlock = buffer.getNumSamples();

    const auto inputIsSilent = signalChecks::isSilent (left, numSamplesInBlock) && signalChecks::isSilent (right, numSamplesInBlock);

    if (inputIsSilent && idle)
    {
        passSilence (numSamplesInBlock);
        return;   // the block already holds the silence the reverb would give
    }

    catchUpIdlePositions();
    idle = false;

    const auto wet1 = width * 0.5f + 0.5f;
    const auto wet2 = (1.0f - width) * 0.5f;

    // Each comb and all-pass runs over a short stretch at a time, which keeps its state
    // in registers and its buffer reads in order. Every element is a causal filter of
    // its own, so the result is the same as going sample by sample.
    float input[chunkSize], sumLeft[chunkSize], sumRight[chunkSize];
    ModulationBlock modulation;

    for (int start = 0; start < numSamplesInBlock; start += runLength)
    {
        const auto numSamples = std::min (runLength, numSamplesInBlock - start);

        for (int i = 0; i < numSamples; ++i)
        {
            input[i] = (left[start + i] + right[start + i]) * inputGain;
            sumLeft[i] = 0.0f;
            sumRight[i] = 0.0f;
        }

        computeModulation (modulation, numSamples);

        for (int c = 0; c < numCombs; ++c)
            processCombPair (leftCombs[(size_t) c], rightCombs[(size_t) c], modulation[(size_t) c].data(),
                             input, sumLeft, sumRight, numSamples);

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

    // A tail that has died away is cleared once, so the silence that follows costs nothing.
    if (inputIsSilent
        && signalChecks::staysBelow (left, numSamplesInBlock, idleLevel)
        && signalChecks::staysBelow (right, numSamplesInBlock, idleLevel)
        && stateHasDecayed())
    {
        clearState();
        idle = true;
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
