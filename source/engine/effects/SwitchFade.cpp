/*
 * Steps a share toward its target by a fixed increment per sample, optionally holding it still for
 * a set number of samples first, and uses it to scale or crossfade blocks. prepare() fixes the
 * increment from the fade time, and reset() lands at once. applyTo() and mix() replay the same run
 * of shares on every channel from the block's starting state, and skip() advances a whole block's
 * worth without audio.
 */
#include "SwitchFade.h"

void SwitchFade::prepare (double sampleRate, double fadeSeconds) noexcept
{
    // At 48000 Hz and the default 0.01 s the fade takes 480 samples, so the step is 1/480; jmax
    // keeps the step at most 1 for tiny or zero times.
    const auto fadeSamples = juce::jmax (1.0, sampleRate * fadeSeconds);
    step = (float) (1.0 / fadeSamples);
}

void SwitchFade::reset (bool on) noexcept
{
    target = on ? 1.0f : 0.0f;
    share = target;
    waitSamples = 0;
}

float SwitchFade::getNextShare() noexcept
{
    // The hold counts down only while the share still has somewhere to go; a settled share keeps
    // its wait.
    if (waitSamples > 0 && share != target)
    {
        --waitSamples;
        return share;
    }

    // Clamping makes the share land exactly on the target, which isSettled() tests with ==.
    share = target > share ? juce::jmin (target, share + step)
                           : juce::jmax (target, share - step);
    return share;
}

void SwitchFade::skip (int numSamples) noexcept
{
    if (share != target)
    {
        // Waiting uses up the block first and only the rest moves the share: a wait of 100 over
        // 240 samples leaves 140 steps.
        const auto waited = juce::jmin (waitSamples, numSamples);
        waitSamples -= waited;
        numSamples -= waited;
    }

    const auto distance = step * (float) numSamples;
    share = target > share ? juce::jmin (target, share + distance)
                           : juce::jmax (target, share - distance);
}

void SwitchFade::applyTo (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (isSettled())
    {
        if (share <= 0.0f)
            block.clear();

        return;
    }

    const auto start = share;
    const auto startWait = waitSamples;

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        // Each channel restarts from the block's first share and wait, so every channel gets the
        // same curve, and the last channel leaves the state one block on.
        share = start;
        waitSamples = startWait;
        auto* samples = block.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
            samples[i] *= getNextShare();
    }

    // With no channels the loop never moves the share, so skip() moves it for the block.
    if (block.getNumChannels() == 0)
        skip (numSamples);
}

void SwitchFade::mix (const juce::AudioBuffer<float>& before, juce::AudioBuffer<float>& after) noexcept
{
    jassert (before.getNumChannels() >= after.getNumChannels());
    jassert (before.getNumSamples() >= after.getNumSamples());

    const auto numSamples = after.getNumSamples();

    if (isSettled())
    {
        // Settled at 0, the result is all of before.
        if (share <= 0.0f)
            for (int ch = 0; ch < after.getNumChannels(); ++ch)
                after.copyFrom (ch, 0, before, ch, 0, numSamples);

        return;
    }

    const auto start = share;
    const auto startWait = waitSamples;

    for (int ch = 0; ch < after.getNumChannels(); ++ch)
    {
        share = start;
        waitSamples = startWait;
        const auto* from = before.getReadPointer (ch);
        auto* to = after.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = getNextShare();
            // Linear crossfade: s = 0 gives before, s = 1 keeps after.
            to[i] = from[i] + s * (to[i] - from[i]);
        }
    }

    if (after.getNumChannels() == 0)
        skip (numSamples);
}
