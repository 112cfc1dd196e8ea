/*
 * Holds the out-of-line members of Ramp. prepare and reset set the ramp length and settle the
 * value, startRampTo works out the per-sample step, and skip, fill, applyGain and mix move the
 * same state on that getNext moves. applyGain and mix copy the state, replay that copy for each
 * channel so all channels see the same values, and then treat the samples after arrival as
 * settled.
 */
#include "Ramp.h"

void Ramp::prepare (double sampleRate, double rampSeconds) noexcept
{
    // A non-positive rate falls back to 44100; the length is at least one sample, so startRampTo
    // never divides by zero.
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    rampSamples = juce::jmax (1, juce::roundToInt (rate * rampSeconds));
    // Settling on the target makes a ramp under way arrive at once.
    reset (target);
}

void Ramp::reset (float value) noexcept
{
    current = target = value;
    step = 0.0f;
    remaining = 0;
    waitSamples = 0;
}

void Ramp::startRampTo (float newTarget) noexcept
{
    target = newTarget;

    if (current == target)
    {
        remaining = 0;
        return;
    }

    remaining = rampSamples;
    // With current 0, target 1 and 4 samples, step is 0.25 and getNext gives 0.25, 0.5, 0.75, then
    // exactly 1.
    step = (target - current) / (float) rampSamples;
}

void Ramp::skip (int numSamples) noexcept
{
    if (remaining == 0)
        return;

    // Samples still held by wait are used up before any movement.
    const auto waited = juce::jmin (waitSamples, numSamples);
    waitSamples -= waited;
    numSamples -= waited;

    if (numSamples >= remaining)
    {
        current = target;
        remaining = 0;
        return;
    }

    remaining -= numSamples;
    // Worked out from the samples left, as getNext does, so skipping lands on the same value as
    // stepping.
    current = target - step * (float) remaining;
}

void Ramp::fill (float* values, int numSamples) noexcept
{
    if (remaining == 0)
    {
        std::fill (values, values + numSamples, current);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        values[i] = getNext();
}

void Ramp::applyGain (juce::AudioBuffer<float>& block, int startSample, int numSamples) noexcept
{
    // The samples after the value arrives take the settled path, as they would in the
    // next block: where a block ends never changes how a sample is worked out.
    const auto moving = juce::jmin (numSamples, samplesToArrive());

    if (moving > 0)
    {
        const auto start = *this;

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            *this = start;
            auto* samples = block.getWritePointer (ch, startSample);

            for (int i = 0; i < moving; ++i)
                samples[i] *= getNext();
        }

        // Without channels the loop never moved the state, so it is moved here.
        if (block.getNumChannels() == 0)
            skip (moving);
    }

    // A settled gain of 1 leaves the samples as they are.
    if (moving < numSamples && current != 1.0f)
        block.applyGain (startSample + moving, numSamples - moving, current);
}

void Ramp::mix (const juce::AudioBuffer<float>& before, juce::AudioBuffer<float>& after) noexcept
{
    jassert (before.getNumChannels() >= after.getNumChannels());
    jassert (before.getNumSamples() >= after.getNumSamples());

    const auto numSamples = after.getNumSamples();
    const auto moving = juce::jmin (numSamples, samplesToArrive());

    if (moving > 0)
    {
        const auto start = *this;

        for (int ch = 0; ch < after.getNumChannels(); ++ch)
        {
            *this = start;
            const auto* from = before.getReadPointer (ch);
            auto* to = after.getWritePointer (ch);

            for (int i = 0; i < moving; ++i)
            {
                const auto share = getNext();
                to[i] = from[i] + share * (to[i] - from[i]);
            }
        }

        if (after.getNumChannels() == 0)
            skip (moving);
    }

    if (moving == numSamples || current == 1.0f)
        return;

    for (int ch = 0; ch < after.getNumChannels(); ++ch)
    {
        // A settled share of 0 gives before unchanged, so it is copied.
        if (current == 0.0f)
        {
            after.copyFrom (ch, moving, before, ch, moving, numSamples - moving);
            continue;
        }

        const auto* from = before.getReadPointer (ch);
        auto* to = after.getWritePointer (ch);

        for (int i = moving; i < numSamples; ++i)
            to[i] = from[i] + current * (to[i] - from[i]);
    }
}
