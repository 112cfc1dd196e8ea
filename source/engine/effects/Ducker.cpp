/*
 * Lowers the level of a target signal while a key signal is loud. Each stretch of up to 64 samples
 * turns the key's stereo level into decibels, smooths it with an attack/release follower, and maps
 * the result to one gain that multiplies the target's first two channels. The depth moves on its
 * own smoother toward the set amount, so changing the amount does not jump the gain.
 */
#include "Ducker.h"
#include "DynamicsMath.h"

#include <cmath>

namespace
{
    float followerCoefficient (float milliseconds, double sampleRate)
    {
        // A one-pole coefficient for a time constant in samples: 10 ms at 48 kHz is 480 samples,
        // giving exp(-1/480) ≈ 0.9979.
        return std::exp (-1.0f / (milliseconds * 0.001f * (float) sampleRate));
    }

    float limitTimeMs (float milliseconds)
    {
        // A non-finite time falls back to 10 ms, and the floor of 0.01 ms keeps the division above
        // from reaching zero.
        return std::isfinite (milliseconds) ? juce::jlimit (0.01f, 60000.0f, milliseconds) : 10.0f;
    }
}

void Ducker::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    // Coefficients depend on the rate, so the stored times are turned into coefficients again for
    // the new rate.
    setTimes (attackMs, releaseMs);
    depth.prepare (sampleRate);
    reset();
}

void Ducker::setTimes (float newAttackMs, float newReleaseMs)
{
    attackMs = limitTimeMs (newAttackMs);
    releaseMs = limitTimeMs (newReleaseMs);
    attackCoefficient = followerCoefficient (attackMs, sampleRate);
    releaseCoefficient = followerCoefficient (releaseMs, sampleRate);
}

void Ducker::setAmount (float percent) noexcept
{
    amount = std::isfinite (percent) ? juce::jlimit (0.0f, 100.0f, percent) / 100.0f : 0.0f;
}

void Ducker::process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& target)
{
    depth.setTarget (amount);

    if (! depth.beginBlock())
        return;

    const auto moving = depth.isMoving();
    const auto settledDepth = depth.getCurrent();

    const auto keyChannels = key.getNumChannels();
    const auto* key0 = keyChannels > 0 ? key.getReadPointer (0) : nullptr;
    // A mono key feeds both sides of the level measurement.
    const auto* key1 = keyChannels > 1 ? key.getReadPointer (1) : key0;

    auto* target0 = target.getNumChannels() > 0 ? target.getWritePointer (0) : nullptr;
    auto* target1 = target.getNumChannels() > 1 ? target.getWritePointer (1) : nullptr;

    // A key shorter than the target counts as silence for the samples it lacks.
    const auto keySamples = keyChannels > 0 ? key.getNumSamples() : 0;

    // In stretches: the key's levels for a whole stretch first, then the follower (the
    // only chain from sample to sample), then the gains.
    constexpr int stretch = 64;
    float values[stretch];

    for (int start = 0; start < target.getNumSamples(); start += stretch)
    {
        const auto length = juce::jmin (stretch, target.getNumSamples() - start);
        // A key with fewer samples than the target counts as silence past its end.
        const auto keyLength = juce::jlimit (0, length, keySamples - start);

        dynamics::fastStereoLevelsDb (key0 + start, key1 + start, values, keyLength);

        for (int i = keyLength; i < length; ++i)
            values[i] = dynamics::silenceDb;

        for (int i = 0; i < length; ++i)
        {
            envelopeDb = dynamics::smoothRiseFall (envelopeDb, values[i], attackCoefficient, releaseCoefficient);
            // Gain is 1 minus the duck share times the depth. For example, an envelope of -28 dB
            // gives (22/44) = 0.5, and with a depth of 0.8 the gain is 0.6. The share is 0 at -50
            // dB and below, and reaches 1 at -6 dB.
            values[i] = 1.0f - juce::jlimit (0.0f, 1.0f, (envelopeDb + 50.0f) / 44.0f) * (moving ? depth.getNext() : settledDepth);
        }

        // Both channels get the same gains, so a moving depth advances once per sample, not once
        // per channel.
        for (auto* channel : { target0, target1 })
            if (channel != nullptr)
                juce::FloatVectorOperations::multiply (channel + start, values, length);
    }
}
