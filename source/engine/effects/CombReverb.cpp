#include "CombReverb.h"

#include "engine/JuceCompat.h"
#include "SignalChecks.h"
#include "TimelinePhase.h"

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
        leftCombs[(size_t) i].delay  = scaledLength (combTunings[(size_t) i], ratio);
        rightCombs[(size_t) i].delay = scaledLength (combTunings[(size_t) i] + stereoSpread, ratio);

        for (auto* comb : { &leftCombs[(size_t) i], &rightCombs[(size_t) i] })
        {
            comb->length = comb->delay + 10;
            comb->buffer.assign ((size_t) (comb->length + guardLength), 0.0f);
            comb->writePosition = 0;
        }

        modulators[(size_t) i].setFrequency (0.13 + 0.06 * i, sampleRate);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        leftAllPasses[(size_t) i].buffer.assign ((size_t) scaledLength (allPassTunings[(size_t) i], ratio), 0.0f);
        rightAllPasses[(size_t) i].buffer.assign ((size_t) scaledLength (allPassTunings[(size_t) i] + stereoSpread, ratio), 0.0f);
    }

    // A comb reads up to its delay less the modulation depth less one sample back, so
    // a stretch shorter than that never reads what the same stretch writes. And a
    // stretch lasts no longer than a full one at 44.1 kHz, so the sways stay as
    // straight over it at low rates as they are there.
    const auto shortestDelay = std::min (leftCombs[0].delay, rightCombs[0].delay);
    const auto straightLength = (int) (chunkSize * ratio);
    runLength = juce::jlimit (1, chunkSize, std::min (shortestDelay - (int) modulationDepthSamples - 1, straightLength));

    update();
    updateTone();
    reset();
}

void CombReverb::setRoomSize (float newRoomSize)
{
    // Set again every block: the combs are only touched when the value moved.
    const auto value = juce::jlimit (0.0f, 1.0f, newRoomSize);

    if (zorvik::exactlyEqual (value, roomSize))
        return;

    roomSize = value;
    update();
}

void CombReverb::setDamping (float newDamping)
{
    const auto value = juce::jlimit (0.0f, 1.0f, newDamping);

    if (zorvik::exactlyEqual (value, damping))
        return;

    damping = value;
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

    stretchPosition = 0;
    samplesLeftInStretch = 0;
    swaysPending = false;
    stretchStaysQuiet = false;

    for (auto* allPasses : { &leftAllPasses, &rightAllPasses })
        for (auto& allPass : *allPasses)
            allPass.position = 0;

    idle = false;
}

void CombReverb::startModulationAt (juce::int64 timelineSample) noexcept
{
    // The stretch under way began at the last whole number of stretches; its sways are
    // worked out when something reads them.
    const auto intoStretch = (int) (((timelineSample % runLength) + runLength) % runLength);

    stretchPosition = timelineSample - intoStretch;
    swaysPending = intoStretch > 0;
    samplesLeftInStretch = intoStretch > 0 ? runLength - intoStretch : 0;

    // What the part of the stretch before the move gave is unknown, unless nothing was left.
    stretchStaysQuiet = idle;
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
    lowShelfRests = true;
    highShelfRests = true;
}

void CombReverb::settleShelves() noexcept
{
    // A shelf at 0 dB passes its input unchanged (its numerator is its denominator),
    // so it is left out, but only once what it held from an earlier setting has rung
    // out: dropped while still ringing, its output would step.
    const auto settle = [] (float gainDb, Biquad& shelfLeft, Biquad& shelfRight)
    {
        if (gainDb != 0.0f || ! (shelfLeft.isAtRest (idleLevel) && shelfRight.isAtRest (idleLevel)))
            return false;

        shelfLeft.reset();
        shelfRight.reset();
        return true;
    };

    lowShelfRests = settle (lowShelfGainDb, lowShelfLeft, lowShelfRight);
    highShelfRests = settle (highShelfGainDb, highShelfLeft, highShelfRight);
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
    stretchPosition += numSamples;
}

void CombReverb::passSilence (int numSamples) noexcept
{
    // Every line is clear, so where the next writes land makes no difference: a read
    // falls between samples by its sway alone, never by where in its line it lies.
    // Only the sways have to stay in step.
    if (idle)
        skipStretches (numSamples);
}

void CombReverb::skipStretches (int numSamples) noexcept
{
    if (numSamples <= samplesLeftInStretch)
    {
        samplesLeftInStretch -= numSamples;
        return;
    }

    // Only the last stretch begun needs its sways; the ones before it only move the
    // phases on.
    const auto beyond = numSamples - samplesLeftInStretch;
    const auto stretchesBegun = (beyond + runLength - 1) / runLength;

    // A stretch skipped before this one whose sways nobody read moves the phases on
    // just as working its sways out would have.
    if (swaysPending)
        advanceModulationPhases (runLength);

    advanceModulationPhases ((stretchesBegun - 1) * runLength);
    swaysPending = true;
    samplesLeftInStretch = stretchesBegun * runLength - beyond;
    stretchStaysQuiet = true;
}

void CombReverb::takePendingSways() noexcept
{
    if (swaysPending)
        computeModulation (stretchSways, runLength);

    swaysPending = false;
}

//==============================================================================
void CombReverb::computeModulation (std::array<Sway, numCombs>& sways, int numSamples) noexcept
{
    jassert (numSamples > 0 && numSamples <= chunkSize);

    // The sways are so slow (under a hertz, three samples deep) that over a stretch a
    // straight line through the sine's first and last values strays from it by about
    // a hundred-thousandth of a sample: the reads can then move on linearly.
    float phases[2 * numCombs], sines[2 * numCombs];

    for (int c = 0; c < numCombs; ++c)
    {
        const auto& modulator = modulators[(size_t) c];
        phases[c] = modulator.phaseAt (stretchPosition + 1);
        phases[numCombs + c] = modulator.phaseAt (stretchPosition + numSamples);
    }

    // A phase lies in 0 .. 2 pi; sin (phase) = -sin (phase - pi),
    // folded into -pi/2 .. pi/2, where the series to the eleventh power is good to
    // better than 1e-7. All sixteen run side by side.
    constexpr auto pi = juce::MathConstants<float>::pi;
    constexpr auto halfPi = juce::MathConstants<float>::halfPi;

    for (int k = 0; k < 2 * numCombs; ++k)
    {
        auto x = phases[k] - pi;
        x = x > halfPi ? pi - x : (x < -halfPi ? -pi - x : x);
        const auto x2 = x * x;
        const auto series = 1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f
                               + x2 * (1.0f / 362880.0f + x2 * (-1.0f / 39916800.0f)))));
        sines[k] = -x * series;
    }

    for (int c = 0; c < numCombs; ++c)
    {
        const auto first = modulationDepthSamples * sines[c];
        const auto last = modulationDepthSamples * sines[numCombs + c];
        sways[(size_t) c] = { first, numSamples > 1 ? (last - first) / (float) (numSamples - 1) : 0.0f };
    }

    advanceModulationPhases (numSamples);
}

namespace
{
    void interpolatePair (const float* __restrict left, const float* __restrict right,
                          float* __restrict tapsLeft, float* __restrict tapsRight,
                          float* __restrict sumLeft, float* __restrict sumRight,
                          float fraction, float step, float undampedLeft, float undampedRight,
                          int from, int begin, int end) noexcept
    {
        for (int k = begin; k < end; ++k)
        {
            const auto f = fraction - step * (float) k;
            const auto tapLeft = left[k] + f * (left[k + 1] - left[k]);
            const auto tapRight = right[k] + f * (right[k + 1] - right[k]);
            tapsLeft[k - from] = tapLeft * undampedLeft;
            tapsRight[k - from] = tapRight * undampedRight;
            sumLeft[k - from] += tapLeft;
            sumRight[k - from] += tapRight;
        }
    }
}

void CombReverb::readCombs (const Comb& left, const Comb& right, Sway sway, int stretchLength, int from,
                            float* tapsLeft, float* tapsRight, float* sumLeft, float* sumRight, int numSamples) noexcept
{
    // The read for sample k of the stretch lies (delay + sway.start + k * sway.step)
    // behind the write position of the stretch's first sample, plus k: a whole part
    // that moves on by one sample per sample, and a fraction that moves by -sway.step.
    // The fraction leaves 0..1 at most once in a stretch; from there on the whole part
    // is one sample further back (or on).
    const auto offset = -sway.start;
    const auto wholeOffset = (int) std::floor (offset);
    const auto firstFraction = offset - (float) wholeOffset;
    const auto step = sway.step;
    const auto stretch = (float) stretchLength;

    auto split = stretchLength;
    auto shift = 0;

    if (step > 0.0f && firstFraction < step * stretch)
    {
        split = std::min (stretchLength, (int) (firstFraction / step) + 1);
        shift = -1;
    }
    else if (step < 0.0f && 1.0f - firstFraction < -step * stretch)
    {
        split = std::min (stretchLength, (int) std::ceil ((1.0f - firstFraction) / -step));
        shift = 1;
    }

    // The stretch's first read sits between first and first + 1; one sample before it
    // may be read as well. The copy past the line's end keeps every read of the
    // stretch in one piece of memory.
    const auto lineStart = [from, wholeOffset] (const Comb& comb)
    {
        auto first = comb.writePosition - from - comb.delay + wholeOffset;

        while (first < 1)
            first += comb.length;
        while (first > comb.length)
            first -= comb.length;

        return comb.buffer.data() + first;
    };

    const auto* lineLeft = lineStart (left);
    const auto* lineRight = lineStart (right);
    const auto to = from + numSamples;

    // The damping filter's input share is taken here, where it runs several samples
    // at a time, rather than in the filter's own loop, which is the same product.
    interpolatePair (lineLeft, lineRight, tapsLeft, tapsRight, sumLeft, sumRight, firstFraction, step,
                     left.oneMinusDamp, right.oneMinusDamp, from, from, std::min (split, to));
    interpolatePair (lineLeft + shift, lineRight + shift, tapsLeft, tapsRight, sumLeft, sumRight,
                     firstFraction - (float) shift, step, left.oneMinusDamp, right.oneMinusDamp,
                     from, std::max (split, from), to);
}

void CombReverb::dampCombs (std::array<Comb, numCombs>& combs, float (*taps)[chunkSize], int numSamples) noexcept
{
    float stores[numCombs], damps[numCombs];

    for (int c = 0; c < numCombs; ++c)
    {
        stores[c] = combs[(size_t) c].filterStore;
        damps[c] = combs[(size_t) c].damp;
    }

    // Sample by sample across the combs: eight independent chains, so none waits for
    // its own previous step.
    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < numCombs; ++c)
        {
            stores[c] = stores[c] * damps[c] + taps[c][i];
            taps[c][i] = stores[c];
        }
    }

    for (int c = 0; c < numCombs; ++c)
        combs[(size_t) c].filterStore = stores[c];
}

void CombReverb::writeComb (Comb& comb, const float* damped, const float* input, int numSamples) noexcept
{
    auto* buffer = comb.buffer.data();
    const auto length = comb.length;
    const auto feedback = comb.feedback;
    const auto firstWrite = comb.writePosition;
    auto position = firstWrite;

    for (int done = 0; done < numSamples;)
    {
        const auto pieceLength = std::min (numSamples - done, length - position);
        auto* line = buffer + position;

        for (int i = 0; i < pieceLength; ++i)
            line[i] = damped[done + i] * feedback + input[done + i];

        done += pieceLength;
        position += pieceLength;

        if (position >= length)
            position = 0;
    }

    comb.writePosition = position;

    // Whenever the start of the line has changed, the copy after its end follows.
    if (firstWrite < guardLength || firstWrite + numSamples > length)
    {
        if (length >= guardLength)
            std::copy (buffer, buffer + guardLength, buffer + length);
        else
            for (int i = 0; i < guardLength; ++i)
                buffer[length + i] = buffer[i % length];
    }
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

    idle = false;
    takePendingSways();

    const auto wet1 = width * 0.5f + 0.5f;
    const auto wet2 = (1.0f - width) * 0.5f;

    // Each comb and all-pass runs over a short stretch at a time, which keeps its state
    // in registers and its buffer reads in order. Every element is a causal filter of
    // its own, so the result is the same as going sample by sample.
    float input[chunkSize], sumLeft[chunkSize], sumRight[chunkSize];
    float taps[2][numCombs][chunkSize];

    // Set while the reverb has been cleared in this block and heard only silence since.
    auto restsFromHere = false;

    for (int start = 0; start < numSamplesInBlock;)
    {
        if (samplesLeftInStretch == 0)
        {
            computeModulation (stretchSways, runLength);
            samplesLeftInStretch = runLength;
            stretchStaysQuiet = true;
            settleShelves();
        }

        const auto from = runLength - samplesLeftInStretch;
        const auto numSamples = std::min (samplesLeftInStretch, numSamplesInBlock - start);
        const auto pieceIsSilent = signalChecks::isSilent (left + start, numSamples)
                                   && signalChecks::isSilent (right + start, numSamples);
        restsFromHere = restsFromHere && pieceIsSilent;

        for (int i = 0; i < numSamples; ++i)
        {
            input[i] = (left[start + i] + right[start + i]) * inputGain;
            sumLeft[i] = 0.0f;
            sumRight[i] = 0.0f;
        }

        // Every read of the piece first: each reads what was written at least a
        // stretch ago (see runLength), so none depends on a write below.
        for (int c = 0; c < numCombs; ++c)
        {
            readCombs (leftCombs[(size_t) c], rightCombs[(size_t) c], stretchSways[(size_t) c], runLength, from,
                       taps[0][c], taps[1][c], sumLeft, sumRight, numSamples);
        }

        dampCombs (leftCombs, taps[0], numSamples);
        dampCombs (rightCombs, taps[1], numSamples);

        for (int c = 0; c < numCombs; ++c)
        {
            writeComb (leftCombs[(size_t) c], taps[0][c], input, numSamples);
            writeComb (rightCombs[(size_t) c], taps[1][c], input, numSamples);
        }

        for (auto& allPass : leftAllPasses)
            processAllPass (allPass, sumLeft, numSamples);
        for (auto& allPass : rightAllPasses)
            processAllPass (allPass, sumRight, numSamples);

        // The width matrix; sumLeft and sumRight then hold the two outputs.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto mixLeft = sumLeft[i] * wet1 + sumRight[i] * wet2;
            const auto mixRight = sumRight[i] * wet1 + sumLeft[i] * wet2;
            sumLeft[i] = mixLeft;
            sumRight[i] = mixRight;
        }

        const auto lowShelfOn = lowShelfGainDb != 0.0f || ! lowShelfRests;
        const auto highShelfOn = highShelfGainDb != 0.0f || ! highShelfRests;
        lowShelfRests = ! lowShelfOn;
        highShelfRests = ! highShelfOn;

        if (lowShelfOn && highShelfOn)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                sumLeft[i] = highShelfLeft.processSample (lowShelfLeft.processSample (sumLeft[i]));
                sumRight[i] = highShelfRight.processSample (lowShelfRight.processSample (sumRight[i]));
            }
        }
        else if (lowShelfOn || highShelfOn)
        {
            auto& shelfLeft = lowShelfOn ? lowShelfLeft : highShelfLeft;
            auto& shelfRight = lowShelfOn ? lowShelfRight : highShelfRight;

            for (int i = 0; i < numSamples; ++i)
            {
                sumLeft[i] = shelfLeft.processSample (sumLeft[i]);
                sumRight[i] = shelfRight.processSample (sumRight[i]);
            }
        }

        // With one channel both copies land in it and the right side wins.
        std::copy (sumLeft, sumLeft + numSamples, left + start);
        std::copy (sumRight, sumRight + numSamples, right + start);

        stretchStaysQuiet = stretchStaysQuiet && pieceIsSilent
                            && signalChecks::staysBelow (sumLeft, numSamples, idleLevel)
                            && signalChecks::staysBelow (sumRight, numSamples, idleLevel);

        samplesLeftInStretch -= numSamples;
        start += numSamples;

        // A tail that has died away is cleared once, at the end of a stretch that heard
        // only silence, so the silence that follows costs nothing.
        if (samplesLeftInStretch == 0 && stretchStaysQuiet && ! restsFromHere && stateHasDecayed())
        {
            clearState();
            restsFromHere = true;
        }
    }

    idle = restsFromHere;
}

//==============================================================================
int CombReverb::getCombDelay (int side, int index) const noexcept
{
    return (side == 0 ? leftCombs : rightCombs)[(size_t) juce::jlimit (0, numCombs - 1, index)].delay;
}

int CombReverb::getCombBufferSize (int side, int index) const noexcept
{
    return (side == 0 ? leftCombs : rightCombs)[(size_t) juce::jlimit (0, numCombs - 1, index)].length;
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
