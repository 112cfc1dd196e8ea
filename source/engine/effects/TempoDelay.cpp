#include "TempoDelay.h"

#include <algorithm>
#include <cmath>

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

    // The positions and filter states live in locals for the loop, so they stay in
    // registers instead of going back to memory after every write to the lines.
    auto writeLeft = leftWritePosition, writeRight = rightWritePosition;
    auto stateLeft = lowPassStateLeft, stateRight = lowPassStateRight;

    for (int i = 0; i < send.getNumSamples(); ++i)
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
}
