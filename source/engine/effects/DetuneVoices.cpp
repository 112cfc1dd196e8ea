#include "DetuneVoices.h"
#include "TimelinePhase.h"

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
    share.prepare (sampleRate, 0.02, 0.03);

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
    vibratoCents = 0.0f;
    samplesToVibratoStep = 0;
}

void DetuneVoices::startModulationAt (juce::int64 timelineSample) noexcept
{
    // The vibrato steps at every vibratoStepSamples-th sample of the timeline, to the
    // phase of the step after it.
    const auto intoStep = (int) (((timelineSample % vibratoStepSamples) + vibratoStepSamples) % vibratoStepSamples);
    const auto stepStart = timelineSample - intoStep;
    const auto stepPhase = (double) vibratoStepSamples * vibratoIncrement;

    if (intoStep == 0)
    {
        vibratoPhase = (float) timelinePhase (stepStart / vibratoStepSamples, stepPhase);
        samplesToVibratoStep = 0;
    }
    else
    {
        vibratoPhase = (float) timelinePhase (stepStart / vibratoStepSamples + 1, stepPhase);
        vibratoCents = vibratoDepthCents * std::sin (vibratoPhase);
        samplesToVibratoStep = vibratoStepSamples - intoStep;
    }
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

    share.setTarget (amount);

    if (numChannels == 0 || capacity == 0 || ! share.beginBlock())
        return;

    if (share.takeRestart())
        reset();

    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
        processPiece (buffer, start, juce::jmin (capacity, buffer.getNumSamples() - start), numChannels);
}

void DetuneVoices::processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels) noexcept
{
    juce::AudioBuffer<float> voiceSum (sum.getArrayOfWritePointers(), numChannels, numSamples);
    voiceSum.clear();

    if (! vibratoOn)
    {
        processVoices (buffer, start, 0, numSamples, numChannels, 0.0f);
    }
    else
    {
        // The vibrato moves in steps of a fixed number of samples of the running audio,
        // so where a block starts or ends makes no difference.
        for (int done = 0; done < numSamples;)
        {
            if (samplesToVibratoStep == 0)
            {
                vibratoPhase += (float) vibratoStepSamples * vibratoIncrement;
                if (vibratoPhase > twoPi)
                    vibratoPhase -= twoPi;

                vibratoCents = vibratoDepthCents * std::sin (vibratoPhase);
                samplesToVibratoStep = vibratoStepSamples;
            }

            const auto length = juce::jmin (numSamples - done, samplesToVibratoStep);
            processVoices (buffer, start, done, length, numChannels, vibratoCents);
            samplesToVibratoStep -= length;
            done += length;
        }
    }

    const auto moving = share.isMoving();
    const auto voiceShare = 1.0f / (float) voiceCount;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch, start);
        const auto* voicesTogether = voiceSum.getReadPointer (ch);

        if (! moving)
        {
            const auto dry = 1.0f - share.getCurrent();
            const auto wet = share.getCurrent() / (float) voiceCount;

            for (int i = 0; i < numSamples; ++i)
                out[i] = dry * out[i] + wet * voicesTogether[i];

            continue;
        }

        // Every channel follows the same moving share; the last one leaves it moved on.
        auto channelShare = share;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto wetShare = channelShare.getNext();
            out[i] = (1.0f - wetShare) * out[i] + wetShare * voiceShare * voicesTogether[i];
        }

        if (ch == numChannels - 1)
            share = channelShare;
    }
}

void DetuneVoices::processVoices (const juce::AudioBuffer<float>& buffer, int start, int offset, int numSamples,
                                  int numChannels, float cents) noexcept
{
    // Views of the working buffers with exactly the stretch's channels and length, so
    // each shifter sees a mono block as mono.
    juce::AudioBuffer<float> voiceCopy (scratch.getArrayOfWritePointers(), numChannels, offset, numSamples);

    for (int k = 0; k < voiceCount; ++k)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (buffer.hasBeenCleared())
                voiceCopy.clear (ch, 0, numSamples);
            else
                voiceCopy.copyFrom (ch, 0, buffer, ch, start + offset, numSamples);
        }

        auto& voice = voices[(size_t) k];
        voice.setRatio (std::pow (2.0f, (cents + detuneCents[(size_t) k]) / 100.0f / 12.0f));
        voice.setMix (100.0f);
        voice.process (voiceCopy);

        for (int ch = 0; ch < numChannels; ++ch)
            sum.addFrom (ch, offset, voiceCopy, ch, 0, numSamples);
    }
}
