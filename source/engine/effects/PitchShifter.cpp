#include "PitchShifter.h"
#include "DelayLineTap.h"

#include "engine/JuceCompat.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A lag whose normalised difference falls below this counts as a clear period. */
    constexpr float clearPeriodThreshold = 0.15f;
    /** Without a clear dip, the deepest one still counts when it lies below this. */
    constexpr float acceptablePeriodThreshold = 0.35f;

    /** The sum of (current[m] - older[m])^2 over numTerms terms, kept as four running
        sums (sum k takes the terms k, k + 4, k + 8 ... in order), so the additions do
        not wait on one another and the loop runs all four at once. */
    float sumSquaredSteps (const float* current, const float* older, int numTerms) noexcept
    {
        float sums[4] = {};
        int m = 0;

        for (; m + 3 < numTerms; m += 4)
        {
            for (int k = 0; k < 4; ++k)
            {
                const auto step = current[m + k] - older[m + k];
                sums[k] += step * step;
            }
        }

        for (; m < numTerms; ++m)
        {
            const auto step = current[m] - older[m];
            sums[0] += step * step;
        }

        return (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }
}

void PitchShifter::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    window = (float) (0.04 * sampleRate);
    crossfadeLength = juce::jmax (1, juce::roundToInt (0.02 * sampleRate));
    share.prepare (sampleRate, 0.02, 0.04);

    const auto lineLength = (size_t) (8 + (int) (0.12 * sampleRate));
    leftLine.assign (lineLength, 0.0f);
    rightLine.assign (lineLength, 0.0f);

    // The search compares stretches of one longest period; above 48 kHz it looks at
    // every second (or fourth) sample of them, which keeps its cost per splice level.
    minLag = juce::jmax (2, (int) (sampleRate / highestPitchHz));
    maxLag = (int) std::ceil (sampleRate / lowestPitchHz);
    searchLength = maxLag;
    searchStride = juce::jmax (1, juce::roundToInt (sampleRate / 12000.0));
    searchSegment.assign ((size_t) (searchLength + maxLag + 2), 0.0f);
    difference.assign ((size_t) (maxLag + 2), 0.0f);
    phaseRunLength = (searchLength + maxLag + 2) / searchStride + 2;
    phaseRuns.assign ((size_t) (searchStride * phaseRunLength), 0.0f);

    // The longest head delay plus the search's reach behind it must stay in the line.
    jassert ((int) window + searchLength + maxLag + 4 < (int) lineLength);

    configureGrid();
    reset();
}

void PitchShifter::reset() noexcept
{
    for (auto* line : { &leftLine, &rightLine })
        std::fill (line->begin(), line->end(), 0.0f);

    writePosition = 0;
    fadeTotal = fadeRemaining = 0;
    lastSplicePeriod = 0.0;
    linesAreStale = false;
    headsPlaced = false;
}

void PitchShifter::startModulationAt (juce::int64 timelineSample) noexcept
{
    if (timelineSample != position)
    {
        position = timelineSample;
        headsPlaced = false;
    }
}

void PitchShifter::setSemitones (float semitones) noexcept
{
    // Called every block with the same interval: the power is taken only on a change.
    if (semitones != ratioSemitones)
    {
        ratioSemitones = semitones;
        semitoneRatio = std::pow (2.0f, semitones / 12.0f);
    }

    setRatio (semitoneRatio);
}

void PitchShifter::setRatio (float newRatio) noexcept
{
    ratio = juce::jlimit (0.25f, 4.0f, newRatio);

    if (rangeFollowsRatio && (ratio != lowestRatio || ratio != highestRatio))
    {
        lowestRatio = highestRatio = ratio;
        configureGrid();
    }
}

void PitchShifter::setRatioRange (float lowest, float highest) noexcept
{
    const auto low  = juce::jlimit (0.25f, 4.0f, juce::jmin (lowest, highest));
    const auto high = juce::jlimit (0.25f, 4.0f, juce::jmax (lowest, highest));
    const auto changed = rangeFollowsRatio || low != lowestRatio || high != highestRatio;

    rangeFollowsRatio = false;
    lowestRatio = low;
    highestRatio = high;

    if (changed)
        configureGrid();
}

void PitchShifter::configureGrid() noexcept
{
    // A head starts at the end of the range it moves away from; one whose ratio swings
    // about 1 starts in the middle, with half the range either way.
    const auto range = (double) window - shortestDelay;
    const auto fastestRise = 1.0 - (double) lowestRatio;    // drift > 0: the delay grows
    const auto fastestFall = (double) highestRatio - 1.0;   // drift < 0: the delay shrinks
    auto room = range;

    if (fastestFall <= 0.0 && fastestRise > 0.0)
        nominalDelay = shortestDelay;
    else if (fastestRise <= 0.0 && fastestFall > 0.0)
        nominalDelay = (double) window;
    else
    {
        nominalDelay = shortestDelay + 0.5 * range;
        room = 0.5 * range;
    }

    // A crossfade may take at most half a head's life, so extreme ratios fade faster.
    // A head placed at a grid point plays until the next one and fades out after it,
    // all inside the range: running through silence, it never splices elsewhere.
    const auto speed = juce::jmax (fastestRise, fastestFall, 0.0);
    const auto life = speed > 0.0 ? room / speed : 1.0e12;
    const auto longestGrid = juce::roundToInt (0.25 * sampleRate);

    fadeLength = juce::jmax (1, (int) juce::jmin ((double) crossfadeLength, 0.5 * life));
    gridLength = juce::jmax (fadeLength + 1, (int) juce::jmin ((double) longestGrid, std::floor (life) - fadeLength - 2.0));
    untilGridPoint = (int) (lastGridPointBefore (position) + gridLength - position);
}

juce::int64 PitchShifter::lastGridPointBefore (juce::int64 at) const noexcept
{
    const auto before = at - 1;
    auto grids = before / gridLength;
    if (before % gridLength < 0)
        --grids;
    return grids * gridLength;
}

void PitchShifter::placeHeads (int sinceGridPoint, double incomingDrift, double outgoingDrift) noexcept
{
    // The head placed at the last grid point is the incoming one while the crossfade
    // from the head placed a grid length earlier has not ended.
    headsPlaced = true;
    untilGridPoint = gridLength - sinceGridPoint;
    timelineHead = nominalDelay + incomingDrift;
    anchorPending = false;
    lastSplicePeriod = 0.0;
    playingHead = 0;

    if (sinceGridPoint < fadeLength)
    {
        headDelay[0] = nominalDelay + outgoingDrift;
        startFadeTo (nominalDelay + incomingDrift);

        const auto step = juce::MathConstants<double>::pi / (double) (fadeTotal + 1);
        fadeRemaining = fadeTotal - sinceGridPoint;
        fadeCos = std::cos (step * sinceGridPoint);
        fadeCosBefore = std::cos (step * (sinceGridPoint - 1));
    }
    else
    {
        headDelay = { nominalDelay + incomingDrift, nominalDelay + incomingDrift };
        fadeTotal = fadeRemaining = 0;
    }
}

void PitchShifter::setMix (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

//==============================================================================
DelayLineTap PitchShifter::tapAt (double delay) const noexcept
{
    const auto lineLength = (int) leftLine.size();
    const auto safeDelay = juce::jlimit (0.0, (double) lineLength - 2.0, delay);

    // Split by the delay alone, into whole samples and the fraction between them: a
    // read never depends on where in the lines the write position stands, so a
    // shifter that heard a longer silence before the same audio reads the same samples.
    // The delay is not negative, so truncation is its floor, and the part below it is
    // exact.
    const auto whole = (int) safeDelay;
    const auto below = safeDelay - (double) whole;

    DelayLineTap tap;
    tap.fraction = below > 0.0 ? (float) (1.0 - below) : 0.0f;
    tap.index = writePosition - whole - (below > 0.0 ? 1 : 0);
    if (tap.index < 0)
        tap.index += lineLength;
    tap.next = tap.index + 1 < lineLength ? tap.index + 1 : 0;
    return tap;
}

double PitchShifter::findPeriod (double delay) noexcept
{
    const auto lineLength = (int) leftLine.size();
    const auto segmentLength = (int) searchSegment.size();

    // The segment ends at the playing head's read position, so the period found is
    // the one of the audio the head is playing now.
    auto source = writePosition - (int) std::floor (delay) - (segmentLength - 1);
    while (source < 0)
        source += lineLength;

    for (int k = 0; k < segmentLength; ++k)
    {
        // The search listens to both channels together.
        searchSegment[(size_t) k] = 0.5f * (leftLine[(size_t) source] + rightLine[(size_t) source]);
        if (++source >= lineLength)
            source = 0;
    }

    // newest[-j] is the sample j steps before the read position.
    const auto* newest = searchSegment.data() + segmentLength - 1;

    auto energy = 0.0f;
    for (int j = 0; j < searchLength; j += searchStride)
        energy += newest[-j] * newest[-j];

    if (energy < 1.0e-8f)
        return 0.0;

    // Split the segment by phase, so the comparison of each lag runs over neighbouring
    // samples: the sample j * stride + p behind the read position is run p's j-th.
    for (int p = 0; p < searchStride; ++p)
    {
        auto* run = phaseRuns.data() + p * phaseRunLength;

        for (int m = 0; m < phaseRunLength; ++m)
        {
            const auto behind = m * searchStride + p;
            run[m] = behind < segmentLength ? newest[-behind] : 0.0f;
        }
    }

    const auto numTerms = (searchLength + searchStride - 1) / searchStride;
    const auto* current = phaseRuns.data();

    // The differences are worked out in runs of lags as the scan below reaches them:
    // a clear period ends the scan early, and the lags beyond it are never compared.
    const auto lastLag = juce::jmin (maxLag + 1, (int) difference.size() - 1);
    auto computedUpTo = 0;

    const auto differenceAt = [&] (int lag)
    {
        constexpr int lagsPerRun = 32;

        while (computedUpTo < lag)
        {
            const auto runEnd = juce::jmin (lastLag, computedUpTo + lagsPerRun);

            for (auto l = computedUpTo + 1; l <= runEnd; ++l)
            {
                const auto* older = phaseRuns.data() + (l % searchStride) * phaseRunLength + l / searchStride;
                difference[(size_t) l] = sumSquaredSteps (current, older, numTerms);
            }

            computedUpTo = runEnd;
        }

        return difference[(size_t) lag];
    };

    // Each lag's difference relative to the mean of the shorter lags': a clear period
    // dips far below 1. The first lag that dips clearly is taken (down to the bottom
    // of its dip), so a strong second harmonic cannot halve the period.
    const auto normalised = [&differenceAt] (int lag, float runningSum)
    {
        return runningSum > 0.0f ? differenceAt (lag) * (float) lag / runningSum : 1.0f;
    };

    auto runningSum = 0.0f;
    auto bestLag = 0;
    auto bestValue = 1.0e30f;

    for (int lag = 1; lag <= maxLag; ++lag)
    {
        runningSum += differenceAt (lag);

        if (lag < minLag)
            continue;

        auto value = normalised (lag, runningSum);

        if (value < clearPeriodThreshold)
        {
            while (lag < maxLag)
            {
                const auto nextSum = runningSum + differenceAt (lag + 1);
                const auto next = normalised (lag + 1, nextSum);

                if (next >= value)
                    break;

                ++lag;
                runningSum = nextSum;
                value = next;
            }

            bestLag = lag;
            bestValue = 0.0f;
            break;
        }

        if (value < bestValue)
        {
            bestValue = value;
            bestLag = lag;
        }
    }

    if (bestLag == 0 || bestValue >= acceptablePeriodThreshold)
        return 0.0;

    // The bottom of the dip between whole lags.
    const auto before = differenceAt (bestLag - 1);
    const auto at     = differenceAt (bestLag);
    const auto after  = differenceAt (bestLag + 1);
    const auto curvature = before - 2.0f * at + after;
    const auto offset = curvature > 0.0f ? juce::jlimit (-0.5f, 0.5f, 0.5f * (before - after) / curvature) : 0.0f;

    return bestLag + (double) offset;
}

void PitchShifter::startSplice (double drift) noexcept
{
    const auto playingDelay = headDelay[(size_t) playingHead];
    const auto period = findPeriod (playingDelay);

    // The idle head goes as far towards the other end of the range as it can, by a
    // whole number of periods. Without a period it goes where the timeline puts it.
    auto target = timelineHead;

    if (drift < 0.0)
    {
        const auto room = (double) window - playingDelay;
        if (period > 0.0 && period <= room)
            target = playingDelay + std::floor (room / period) * period;
    }
    else
    {
        const auto room = playingDelay - shortestDelay;
        if (period > 0.0 && period <= room)
            target = playingDelay - std::floor (room / period) * period;
    }

    lastSplicePeriod = period;
    startFadeTo (target);
}

void PitchShifter::startFadeTo (double delay) noexcept
{
    headDelay[(size_t) (1 - playingHead)] = delay;
    fadeTotal = fadeLength;
    fadeRemaining = fadeTotal;

    // The raised cosine's cos (pi k / (total + 1)) comes from the recurrence
    // c[k + 1] = 2 cos (step) c[k] - c[k - 1], started at c[0] = 1, c[-1] = cos (step).
    const auto step = juce::MathConstants<double>::pi / (double) (fadeTotal + 1);
    fadeCosStep = std::cos (step);
    fadeCos = 1.0;
    fadeCosBefore = fadeCosStep;
}

void PitchShifter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (leftLine.empty() || numChannels == 0)
        return;

    const auto atUnity = zorvik::approximatelyEqual (ratio, 1.0f);
    share.setTarget (mix);
    const auto runs = share.beginBlock();

    if (! runs || (atUnity && ! keepsRunningAtUnity))
    {
        // The lines miss this block; what they hold is no longer the recent past.
        share.skip (buffer.getNumSamples());
        linesAreStale = true;
        position += buffer.getNumSamples();
        return;
    }

    if (share.takeRestart() || linesAreStale)
        reset();

    // Kept in double precision: a detuned voice moves its head by a few millionths of
    // a sample per sample, and a float sum would stall or drift over a long note.
    const auto drift = 1.0 - (double) ratio;

    if (! headsPlaced)
        placeHeads ([drift] (juce::int64 from, juce::int64 to) { return (double) (to - from) * drift; });

    // The splice starts early enough for the old head to end its fade inside the range.
    const auto lead = drift * fadeLength;

    const auto lineLength = (int) leftLine.size();
    const auto moving = share.isMoving();
    auto wetShare = share.getCurrent();
    auto dryShare = 1.0f - wetShare;

    auto* left  = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto inLeft  = left[i];
        const auto inRight = right != nullptr ? right[i] : inLeft;

        leftLine[(size_t) writePosition]  = inLeft;
        rightLine[(size_t) writePosition] = inRight;

        headDelay[0] += drift;
        headDelay[1] += drift;
        timelineHead += drift;

        if (untilGridPoint == 0)
        {
            timelineHead = nominalDelay;
            anchorPending = true;
            untilGridPoint = gridLength;
        }

        --untilGridPoint;

        if (fadeRemaining == 0)
        {
            // At a grid point, or as soon as a crossfade running there has ended: with
            // nothing to keep in phase with, the heads go back to where the timeline
            // puts them.
            if (anchorPending)
            {
                anchorPending = false;

                if (findPeriod (headDelay[(size_t) playingHead]) == 0.0)
                {
                    lastSplicePeriod = 0.0;
                    startFadeTo (timelineHead);
                }
            }

            const auto nextDelay = headDelay[(size_t) playingHead] + lead;

            if (fadeRemaining == 0
                && ((drift < 0.0 && nextDelay <= shortestDelay) || (drift > 0.0 && nextDelay >= (double) window)))
                startSplice (drift);
        }

        const auto playingTap = tapAt (headDelay[(size_t) playingHead]);
        auto wetLeft  = playingTap.read (leftLine);
        auto wetRight = playingTap.read (rightLine);

        if (fadeRemaining > 0)
        {
            // Raised-cosine gains that sum to one, from the playing head to the other.
            const auto nextCos = 2.0 * fadeCosStep * fadeCos - fadeCosBefore;
            fadeCosBefore = fadeCos;
            fadeCos = nextCos;

            const auto incoming = (float) (0.5 - 0.5 * fadeCos);
            const auto otherTap = tapAt (headDelay[(size_t) (1 - playingHead)]);

            wetLeft  += incoming * (otherTap.read (leftLine) - wetLeft);
            wetRight += incoming * (otherTap.read (rightLine) - wetRight);

            if (--fadeRemaining == 0)
                playingHead = 1 - playingHead;
        }

        if (moving)
        {
            wetShare = share.getNext();
            dryShare = 1.0f - wetShare;
        }

        left[i] = dryShare * inLeft + wetShare * wetLeft;
        if (right != nullptr)
            right[i] = dryShare * inRight + wetShare * wetRight;

        if (++writePosition >= lineLength)
            writePosition = 0;
    }

    position += buffer.getNumSamples();
}
