#include "DetuneVoices.h"

#include <cmath>

namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr float vibratoDepthCents = 8.0f;
}

void DetuneVoices::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    // The vibrato carries a voice's ratio through 1 and out again; the voice must go
    // on playing there instead of sitting the block out and restarting from silence.
    for (auto& voice : voices)
    {
        voice.prepare (sampleRate);
        voice.setKeepsRunningAtUnity (true);
    }

    // A quarter turn per second: 0.25 Hz.
    vibratoIncrement = (float) (juce::MathConstants<double>::halfPi / sampleRate);

    const auto capacity = juce::jmax (1, maximumBlockSize);
    scratch.setSize (2, capacity, false, true, false);
    sum.setSize (2, capacity, false, true, false);

    reset();
}

void DetuneVoices::reset() noexcept
{
    for (auto& voice : voices)
        voice.reset();

    vibratoPhase = 0.0f;
}

void DetuneVoices::setAmount (float percent) noexcept
{
    amount = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void DetuneVoices::configureTwinVoice() noexcept
{
    voiceCount = 2;
    detuneCents = { 7.0f, -7.0f, 0.0f };
    vibratoOn = false;
}

void DetuneVoices::configureWildMotion() noexcept
{
    voiceCount = 3;
    detuneCents = { 15.0f, -15.0f, 0.0f };
    vibratoOn = true;
}

float DetuneVoices::getDetuneCents (int voice) const noexcept
{
    return juce::isPositiveAndBelow (voice, maxVoices) ? detuneCents[(size_t) voice] : 0.0f;
}

void DetuneVoices::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto capacity = scratch.getNumSamples();

    if (amount <= 0.0f || numChannels == 0 || capacity == 0)
        return;

    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
        processPiece (buffer, start, juce::jmin (capacity, buffer.getNumSamples() - start), numChannels);
}

void DetuneVoices::processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels) noexcept
{
    // Views of the working buffers with exactly the block's channels and length, so
    // each shifter sees a mono block as mono.
    juce::AudioBuffer<float> voiceCopy (scratch.getArrayOfWritePointers(), numChannels, numSamples);
    juce::AudioBuffer<float> voiceSum (sum.getArrayOfWritePointers(), numChannels, numSamples);
    voiceSum.clear();

    // The vibrato moves once per piece of audio.
    auto vibratoCents = 0.0f;

    if (vibratoOn)
    {
        vibratoPhase += (float) numSamples * vibratoIncrement;
        if (vibratoPhase > twoPi)
            vibratoPhase -= twoPi;

        vibratoCents = vibratoDepthCents * std::sin (vibratoPhase);
    }

    for (int k = 0; k < voiceCount; ++k)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (buffer.hasBeenCleared())
                voiceCopy.clear (ch, 0, numSamples);
            else
                voiceCopy.copyFrom (ch, 0, buffer, ch, start, numSamples);
        }

        auto& voice = voices[(size_t) k];
        voice.setRatio (std::pow (2.0f, (vibratoCents + detuneCents[(size_t) k]) / 100.0f / 12.0f));
        voice.setMix (100.0f);
        voice.process (voiceCopy);

        for (int ch = 0; ch < numChannels; ++ch)
            voiceSum.addFrom (ch, 0, voiceCopy, ch, 0, numSamples);
    }

    const auto dry = 1.0f - amount;
    const auto wet = amount / (float) voiceCount;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch, start);
        const auto* voicesTogether = voiceSum.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
            out[i] = dry * out[i] + wet * voicesTogether[i];
    }
}
