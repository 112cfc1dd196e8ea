/*
 * A stereo chorus that writes each channel into its own circular line and reads it back at a
 * sine-swept delay, blending the tap with the dry signal by a gliding wet share. prepare() sizes
 * the lines and must run before process(). The sweep phases follow the timeline and keep advancing
 * while the effect sits out, and a restart signalled by the share clears the lines first.
 */
#include "ShimmerChorus.h"
#include "DelayLineTap.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Linear read, delaySamples behind the write position. */
    float readDelayed (const std::vector<float>& line, int writePosition, float delaySamples) noexcept
    {
        return DelayLineTap::behind (writePosition, delaySamples, (int) line.size()).read (line);
    }
}

void ShimmerChorus::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    // The deepest tap is 12 + 5 = 17 ms, so 19 ms plus 4 samples leaves headroom; at 48000 Hz that
    // is 4 + 912 = 916 samples.
    const auto lineLength = (size_t) (4 + (int) (0.019 * sampleRate));
    leftLine.assign (lineLength, 0.0f);
    rightLine.assign (lineLength, 0.0f);
    leftPhase.setFrequency (0.6, sampleRate);
    rightPhase.setFrequency (0.6, sampleRate, 0.25);
    share.prepare (sampleRate, 0.02, 0.02);

    reset();
}

void ShimmerChorus::reset() noexcept
{
    clearLines();
    startModulationAt (0);
}

void ShimmerChorus::clearLines() noexcept
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    leftWritePosition = 0;
    rightWritePosition = 0;
}

void ShimmerChorus::startModulationAt (juce::int64 timelineSample) noexcept
{
    leftPhase.moveTo (timelineSample);
    rightPhase.moveTo (timelineSample);
}

void ShimmerChorus::setAmount (float percent) noexcept
{
    amount = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void ShimmerChorus::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    share.setTarget (amount);

    if (numChannels == 0 || leftLine.empty() || rightLine.empty() || ! share.beginBlock())
    {
        // Sitting out, the sweep still keeps its place on the timeline.
        leftPhase.skip (buffer.getNumSamples());
        rightPhase.skip (buffer.getNumSamples());
        return;
    }

    // A share that faded to zero and came back starts from clear lines, so old audio left in them
    // is never heard.
    if (share.takeRestart())
        clearLines();

    const auto leftLength  = (int) leftLine.size();
    const auto rightLength = (int) rightLine.size();
    const auto samplesPerMs = (float) (0.001 * sampleRate);
    const auto moving = share.isMoving();
    // When the share is not gliding, this value holds for the whole block.
    auto wetShare = share.getCurrent();

    auto* left  = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Phases and positions live in locals for the loop, so they stay in registers
    // instead of going back to memory after every write to the lines.
    auto phaseLeft = leftPhase, phaseRight = rightPhase;
    auto writeLeft = leftWritePosition, writeRight = rightWritePosition;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto inLeft  = left[i];
        // A mono block feeds its one channel into the right line as well.
        const auto inRight = right != nullptr ? right[i] : inLeft;

        // The delay sweeps between 7 and 17 ms; at 48000 Hz that is 336 to 816 samples.
        const auto leftDelayMs  = 5.0f * std::sin (phaseLeft.next()) + 12.0f;
        const auto rightDelayMs = 5.0f * std::sin (phaseRight.next()) + 12.0f;

        // Taps are read before this sample is written, so the read never lands on the slot being
        // overwritten.
        const auto leftTap  = readDelayed (leftLine, writeLeft, leftDelayMs * samplesPerMs);
        const auto rightTap = readDelayed (rightLine, writeRight, rightDelayMs * samplesPerMs);

        leftLine[(size_t) writeLeft]   = inLeft;
        rightLine[(size_t) writeRight] = inRight;

        if (moving)
            wetShare = share.getNext();

        left[i] = (1.0f - wetShare) * inLeft + wetShare * leftTap;
        if (right != nullptr)
            right[i] = (1.0f - wetShare) * inRight + wetShare * rightTap;

        // Both lines are the same length but wrap separately.
        if (++writeLeft >= leftLength)    writeLeft = 0;
        if (++writeRight >= rightLength)  writeRight = 0;
    }

    // The locals are stored back so the next block continues the sweep and the lines where this
    // one stopped.
    leftPhase = phaseLeft;
    rightPhase = phaseRight;
    leftWritePosition = writeLeft;
    rightWritePosition = writeRight;
}
