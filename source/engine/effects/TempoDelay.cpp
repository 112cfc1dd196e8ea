#include "TempoDelay.h"

#include "SignalChecks.h"

#include <algorithm>
#include <cmath>

namespace
{
    // What the lines may still hold (about -160 dBFS) when the echo counts as gone.
    constexpr float restLevel = 1.0e-8f;
}

void TempoDelay::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    const auto length = (size_t) 4 + (size_t) (maxDelaySeconds * sampleRate);
    leftLine.assign (length, 0.0f);
    rightLine.assign (length, 0.0f);

    // 2 pi * 3800 Hz: the corner of the one-pole low-pass in the feedback path.
    lowPassCoefficient = 1.0f - std::exp (-23876.105f / (float) sampleRate);

    // A delay set at a higher rate could be longer than the new lines.
    delay = juce::jlimit (1, getMaxDelaySamples(), delay);

    leftWritePosition = rightWritePosition = 0;
    lowPassStateLeft = lowPassStateRight = 0.0f;
    quietWrites = (int) leftLine.size();
}

void TempoDelay::setDelayMs (float milliseconds)
{
    setDelaySamples ((float) sampleRate * milliseconds * 0.001f);
}

void TempoDelay::setDelaySamples (float samples)
{
    // Compared as a float first, so a huge or non-finite request never overflows an int.
    const auto rounded = std::round (samples);

    if (! (rounded > 0.0f))
        delay = 1;
    else
        delay = rounded >= (float) getMaxDelaySamples() ? getMaxDelaySamples() : (int) rounded;
}

int TempoDelay::delaySamplesFor (float bpm, float beats) const noexcept
{
    const auto safeBpm = (std::isfinite (bpm) && bpm > 0.0f) ? bpm : 120.0f;
    const auto rounded = std::round ((float) sampleRate * (60000.0f / safeBpm * beats * 0.001f));

    if (! (rounded > 0.0f))
        return 1;

    return rounded >= (float) getMaxDelaySamples() ? getMaxDelaySamples() : (int) rounded;
}

void TempoDelay::reset()
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    leftWritePosition = rightWritePosition = 0;
    lowPassStateLeft = lowPassStateRight = 0.0f;
    quietWrites = (int) leftLine.size();
}

void TempoDelay::passSilence (int numSamples) noexcept
{
    if (! isResting() || leftLine.empty())
        return;

    const auto length = (int) leftLine.size();
    leftWritePosition = (leftWritePosition + numSamples) % length;
    rightWritePosition = (rightWritePosition + numSamples) % length;
    lowPassStateLeft = lowPassStateRight = 0.0f;
}

void TempoDelay::process (juce::AudioBuffer<float>& send)
{
    const auto numChannels = send.getNumChannels();

    if (numChannels == 0 || leftLine.empty())
        return;

    const auto length = (int) leftLine.size();
    const auto d = juce::jlimit (1, getMaxDelaySamples(), delay);

    auto* channel0 = send.getWritePointer (0);
    auto* channel1 = numChannels > 1 ? send.getWritePointer (1) : channel0;
    const auto numSamples = send.getNumSamples();

    // Resting: the lines hold nothing audible and the send is silent, which is just
    // what the echo would give. The positions move on as if it had run.
    if (isResting() && signalChecks::isSilent (channel0, numSamples) && signalChecks::isSilent (channel1, numSamples))
    {
        passSilence (numSamples);
        return;
    }

    // The positions and filter states live in locals for the loop, so they stay in
    // registers instead of going back to memory after every write to the lines.
    auto writeLeft = leftWritePosition, writeRight = rightWritePosition;
    auto stateLeft = lowPassStateLeft, stateRight = lowPassStateRight;
    auto quiet = juce::jmin (quietWrites, length);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x0 = channel0[i];
        const auto x1 = channel1[i];

        auto readLeft = writeLeft - d;
        auto readRight = writeRight - d;

        while (readLeft < 0)
            readLeft += length;
        while (readRight < 0)
            readRight += length;

        const auto tapLeft = leftLine[(size_t) readLeft];
        const auto tapRight = rightLine[(size_t) readRight];

        stateLeft += (tapLeft - stateLeft) * lowPassCoefficient;
        stateRight += (tapRight - stateRight) * lowPassCoefficient;

        const auto mid = (x0 + x1) * 0.5f;

        if (stereo)
        {
            // Only the left line takes the input; the right one hears nothing but the
            // left's repeats. So even a centred voice bounces from side to side.
            leftLine[(size_t) writeLeft] = stateRight * feedback + mid;
            rightLine[(size_t) writeRight] = stateLeft * feedback;
        }
        else
        {
            leftLine[(size_t) writeLeft] = stateLeft * feedback + mid;
            rightLine[(size_t) writeRight] = stateRight * feedback + mid;
        }

        const auto writtenQuietly = std::abs (leftLine[(size_t) writeLeft]) <= restLevel
                                 && std::abs (rightLine[(size_t) writeRight]) <= restLevel;
        quiet = writtenQuietly ? quiet + 1 : 0;

        channel0[i] = tapLeft;
        channel1[i] = tapRight;

        if (++writeLeft >= length)
            writeLeft = 0;
        if (++writeRight >= length)
            writeRight = 0;
    }

    leftWritePosition = writeLeft;
    rightWritePosition = writeRight;
    lowPassStateLeft = stateLeft;
    lowPassStateRight = stateRight;
    quietWrites = quiet;
}
