#include "DetuneVoices.h"

#include <cmath>

namespace
{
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

    setVoiceRanges();

    vibratoPhase.setFrequency (0.25, sampleRate);
    share.prepare (sampleRate, 0.02, 0.04);

    const auto capacity = juce::jmax (1, maximumBlockSize);
    scratch.setSize (2, capacity, false, true, false);
    sum.setSize (2, capacity, false, true, false);

    reset();
}

void DetuneVoices::reset() noexcept
{
    clearVoices();
    position = 0;
}

void DetuneVoices::clearVoices() noexcept
{
    for (auto& voice : voices)
        voice.reset();
}

void DetuneVoices::startModulationAt (juce::int64 timelineSample) noexcept
{
    position = timelineSample;
}

float DetuneVoices::vibratoAt (juce::int64 at) const noexcept
{
    // The phase of the step's end: the vibrato moves there at the step's first sample.
    const auto stepStart = at - (at & (vibratoStepSamples - 1));
    return vibratoDepthCents * std::sin (vibratoPhase.phaseAt (stepStart + vibratoStepSamples));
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
    setVoiceRanges();
}

void DetuneVoices::configureWildMotion() noexcept
{
    voiceCount = 3;
    detuneCents = { 15.0f, -15.0f, 0.0f };
    vibratoOn = true;
    setVoiceRanges();
}

void DetuneVoices::setVoiceRanges() noexcept
{
    const auto swing = vibratoOn ? vibratoDepthCents : 0.0f;

    for (int k = 0; k < maxVoices; ++k)
        voices[(size_t) k].setRatioRange (ratioOf (k, -swing), ratioOf (k, swing));
}

float DetuneVoices::ratioOf (int voice, float vibratoCents) const noexcept
{
    return std::pow (2.0f, (vibratoCents + detuneCents[(size_t) voice]) / 100.0f / 12.0f);
}

double DetuneVoices::driftBetween (int voice, juce::int64 from, juce::int64 to) const noexcept
{
    if (! vibratoOn)
        return (double) (to - from) * (1.0 - (double) ratioOf (voice, 0.0f));

    // Step by step of the vibrato, each at its own ratio.
    auto sum = 0.0;

    for (auto at = from; at < to;)
    {
        const auto stepEnd = juce::jmin (to, at - (at & (vibratoStepSamples - 1)) + vibratoStepSamples);
        sum += (double) (stepEnd - at) * (1.0 - (double) ratioOf (voice, vibratoAt (at)));
        at = stepEnd;
    }

    return sum;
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
    {
        // Sitting out, the vibrato still keeps its place on the timeline.
        position += buffer.getNumSamples();
        return;
    }

    if (share.takeRestart())
        clearVoices();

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
        // The vibrato moves at fixed samples of the timeline, so where a block starts
        // or ends makes no difference.
        for (int done = 0; done < numSamples;)
        {
            const auto intoStep = (int) ((position + done) & (vibratoStepSamples - 1));
            const auto length = juce::jmin (numSamples - done, vibratoStepSamples - intoStep);
            processVoices (buffer, start, done, length, numChannels, vibratoAt (position + done));
            done += length;
        }
    }

    position += numSamples;

    const auto moving = share.isMoving();
    const auto voiceShare = 1.0f / (float) voiceCount;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch, start);
        const auto* voicesTogether = voiceSum.getReadPointer (ch);

        if (! moving)
        {
            const auto dry = 1.0f - share.getCurrent();
            const auto wet = share.getCurrent() * voiceShare;   // as the moving share below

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
        voice.setRatio (ratioOf (k, cents));
        voice.setMix (100.0f);
        voice.startModulationAt (position + offset);

        if (voice.awaitsPlacing())
            voice.placeHeads ([this, k] (juce::int64 from, juce::int64 to) { return driftBetween (k, from, to); });

        voice.process (voiceCopy);

        for (int ch = 0; ch < numChannels; ++ch)
            sum.addFrom (ch, offset, voiceCopy, ch, 0, numSamples);
    }
}
