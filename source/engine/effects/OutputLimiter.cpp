#include "OutputLimiter.h"
#include "DynamicsMath.h"
#include "SignalChecks.h"
#include "WideLoops.h"

#include <cstdint>
#include <limits>

namespace
{
    constexpr double servoCornerHz = 3.5;
    constexpr double servoSmoothingHz = 8.0;

    // The two passes over a whole stretch run several samples at a time.
    struct StretchMeasure
    {
        int notFinite = 0;
        std::int32_t loudestBits = 0;
    };

    /** Each sample pair's louder magnitude, how many are not finite, and the bits of
        the loudest. */
    ZORVIK_WIDE_LOOPS
    StretchMeasure measureMagnitudes (const float* left, const float* right, float* magnitudes, int length) noexcept
    {
        StretchMeasure measure;

        for (int i = 0; i < length; ++i)
        {
            const auto magnitude = std::max (std::abs (left[i]), std::abs (right[i]));
            measure.notFinite += magnitude <= std::numeric_limits<float>::max() ? 0 : 1;
            measure.loudestBits = std::max (measure.loudestBits, signalChecks::magnitudeBits (magnitude));
            magnitudes[i] = magnitude;
        }

        return measure;
    }

    /** Turns magnitudes into the detector's levels in dB, in place; returns how many
        lie above the ceiling. */
    ZORVIK_WIDE_LOOPS
    int levelsInPlace (float* values, int length, float ceilingDb) noexcept
    {
        int overCeiling = 0;

        for (int i = 0; i < length; ++i)
        {
            values[i] = dynamics::fastLevelDb (values[i]);
            overCeiling += values[i] <= ceilingDb ? 0 : 1;
        }

        return overCeiling;
    }
} // namespace

void OutputLimiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    setTimes();
    reset();
}

void OutputLimiter::reset() noexcept
{
    restartGain();
    servoLeft = {};
    servoRight = {};
}

void OutputLimiter::restartGain() noexcept
{
    envelopeDb = dynamics::silenceDb;
    gainDb = 0.0f;
}

void OutputLimiter::setTimes() noexcept
{
    attackCoefficient  = dynamics::onePoleCoefficient (0.0003f, sampleRate);
    releaseCoefficient = dynamics::onePoleCoefficient (0.1f, sampleRate);

    // The servo takes an offset out within a fraction of a second, following the slow
    // swell a voice's syllables give it; its smoothing keeps what the limiting does
    // from 40 Hz up out of the offset, and leaves the loop well damped.
    const auto share = [this] (double hz)
    {
        return 1.0f - (float) std::exp (-juce::MathConstants<double>::twoPi * hz / sampleRate);
    };

    servoRate = share (servoCornerHz);
    servoSmooth = share (servoSmoothingHz);
}

float OutputLimiter::nextGain (float level) noexcept
{
    envelopeDb = dynamics::smoothRiseFall (envelopeDb, level, attackCoefficient, releaseCoefficient);

    // The gain falls with the attack time and recovers with the release time.
    const auto target = std::min (ceilingDb - envelopeDb, 0.0f);
    gainDb = dynamics::smoothRiseFall (gainDb, target, releaseCoefficient, attackCoefficient);
    return gainDb;
}

void OutputLimiter::processSample (float& left, float& right) noexcept
{
    if (! (std::isfinite (left) && std::isfinite (right)))
    {
        // An infinite level would drive the envelope and the gain to NaN for good.
        left  = std::isfinite (left)  ? left  : 0.0f;
        right = std::isfinite (right) ? right : 0.0f;
        restartGain();
    }

    const auto gain = dynamics::fastDbToGain (nextGain (dynamics::fastLevelDb (std::max (std::abs (left), std::abs (right)))));
    const auto outLeft = servoLeft.step (left, left * gain, servoRate, servoSmooth);
    right = servoRight.step (right, right * gain, servoRate, servoSmooth);
    left = outLeft;
}

void OutputLimiter::processPair (float* left, float* right, int numSamples) noexcept
{
    // In stretches: the levels for a whole stretch first, then the two smoothers (the
    // only chain from sample to sample), then the gains and the clip for the whole
    // stretch, so the first and the last pass run several samples at a time. Every
    // sample gets exactly what processSample() would give it. With one channel both
    // pointers are the same, and every write stores the same value twice.
    constexpr int stretch = 128;
    float values[stretch];
    float outputPeak = 0.0f;

    // Every magnitude below the detector's floor has this same level.
    const auto floorLevelDb = dynamics::fastLevelDb (0.0f);

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto length = std::min (stretch, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        const auto [notFinite, loudestBits] = measureMagnitudes (l, r, values, length);

        if (notFinite > 0)
        {
            for (int i = 0; i < length; ++i)
            {
                processSample (l[i], r[i]);
                outputPeak = std::max ({ outputPeak, std::abs (l[i]), std::abs (r[i]) });
            }

            continue;
        }

        // Every sample is finite here, so the largest bits are the largest magnitude.
        const auto loudest = signalChecks::magnitudeFromBits (loudestBits);

        // The smoothers' state and coefficients in locals, so the chain stays in registers.
        auto envelope = envelopeDb, gain = gainDb;
        const auto attack = attackCoefficient, release = releaseCoefficient;
        const auto passesUnchanged = gain == 0.0f && servoLeft.isAtRest() && servoRight.isAtRest()
                                     && envelope <= ceilingDb && loudest <= clipLevel;

        // Silence (every level at the floor) with the envelope already come to rest
        // there: every step would give the envelope it started from.
        if (passesUnchanged && loudest < dynamics::levelFloorMagnitude
            && dynamics::smoothRiseFall (envelope, floorLevelDb, attack, release) == envelope)
        {
            outputPeak = std::max (outputPeak, loudest);
            continue;
        }

        const auto overCeiling = levelsInPlace (values, length, ceilingDb);

        // The usual case: no gain reduction and nothing near the ceiling. The gain then
        // stays at exactly 0 dB and every sample passes unchanged, so only the envelope
        // has to move. Should it touch the ceiling after all, the stretch goes the long way.
        if (passesUnchanged && overCeiling == 0)
        {
            int envelopeOverCeiling = 0;

            for (int i = 0; i < length; ++i)
            {
                envelope = dynamics::smoothRiseFall (envelope, values[i], attack, release);
                envelopeOverCeiling += envelope <= ceilingDb ? 0 : 1;
            }

            if (envelopeOverCeiling == 0)
            {
                envelopeDb = envelope;
                outputPeak = std::max (outputPeak, loudest);
                continue;
            }

            envelope = envelopeDb;
        }

        for (int i = 0; i < length; ++i)
        {
            envelope = dynamics::smoothRiseFall (envelope, values[i], attack, release);
            gain = dynamics::smoothRiseFall (gain, std::min (ceilingDb - envelope, 0.0f), release, attack);
            values[i] = gain;
        }

        envelopeDb = envelope;
        gainDb = gain;

        for (int i = 0; i < length; ++i)
            values[i] = dynamics::fastDbToGain (values[i]);

        // The offsets follow what each sample's limiting changes: a chain of its own,
        // apart from the smoothers'. Both outputs of a sample are worked out before
        // either is written, since with one channel the two pointers are the same.
        auto servoL = servoLeft, servoR = servoRight;
        const auto rate = servoRate, smooth = servoSmooth;
        std::int32_t outputBits = 0;

        for (int i = 0; i < length; ++i)
        {
            const auto outLeft = servoL.step (l[i], l[i] * values[i], rate, smooth);
            const auto outRight = servoR.step (r[i], r[i] * values[i], rate, smooth);
            l[i] = outLeft;
            r[i] = outRight;
            outputBits = std::max (outputBits, signalChecks::magnitudeBits (std::max (std::abs (outLeft), std::abs (outRight))));
        }

        servoLeft = servoL;
        servoRight = servoR;
        outputPeak = std::max (outputPeak, signalChecks::magnitudeFromBits (outputBits));
    }

    lastPeak = outputPeak;
}

void OutputLimiter::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    lastPeak = 0.0f;

    if (block.getNumChannels() >= 2)
        processPair (block.getWritePointer (0), block.getWritePointer (1), numSamples);
    else if (block.getNumChannels() == 1)
        processPair (block.getWritePointer (0), block.getWritePointer (0), numSamples);
}
