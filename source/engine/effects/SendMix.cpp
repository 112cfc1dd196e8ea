/*
 * Static helpers the sends share: viewOf narrows scratch storage to a block's size without
 * allocating, fill loads a send from the voice or with silence, and addScaled adds a wet signal
 * back through a Ramp whose state it advances by one block.
 */
#include "SendMix.h"

juce::AudioBuffer<float> SendMix::viewOf (juce::AudioBuffer<float>& scratch, const juce::AudioBuffer<float>& block) noexcept
{
    jassert (block.getNumSamples() <= scratch.getNumSamples());

    // Each size is the smaller of the two, so a block with more channels than the scratch gets
    // only the scratch's channels.
    return { scratch.getArrayOfWritePointers(),
             juce::jmin (scratch.getNumChannels(), block.getNumChannels()),
             juce::jmin (scratch.getNumSamples(), block.getNumSamples()) };
}

void SendMix::fill (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& voice, bool on) noexcept
{
    if (! on)
    {
        send.clear();
        return;
    }

    for (int ch = 0; ch < send.getNumChannels(); ++ch)
        send.copyFrom (ch, 0, voice, ch, 0, send.getNumSamples());
}

void SendMix::addScaled (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& wet, Ramp& amount) noexcept
{
    if (amount.isSettled())
    {
        const auto gain = amount.getCurrent();

        if (gain > 0.0f)
            for (int ch = 0; ch < wet.getNumChannels(); ++ch)
                block.addFrom (ch, 0, wet, ch, 0, wet.getNumSamples(), gain);

        return;
    }

    // Every channel follows the same glide; the last one leaves it moved on.
    auto moved = amount;

    for (int ch = 0; ch < wet.getNumChannels(); ++ch)
    {
        // Each channel restarts from the ramp's state at the block start, so every channel gets
        // the same gains.
        moved = amount;
        auto* out = block.getWritePointer (ch);
        const auto* in = wet.getReadPointer (ch);

        for (int i = 0; i < wet.getNumSamples(); ++i)
            out[i] += in[i] * moved.getNext();
    }

    // With no channels the loop never ran, so the ramp is moved on by hand to keep its timing.
    if (wet.getNumChannels() == 0)
        moved.skip (wet.getNumSamples());

    amount = moved;
}
