#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "WetShare.h"

/** Lowers a wet signal while a key signal (the dry voice) is loud. The key's peak
    level is followed with a 10 ms attack and a 300 ms release; ducking starts when
    that envelope passes -50 dBFS and reaches its full depth (1 - amount) at -6 dBFS. */
class Ducker
{
public:
    Ducker() = default;

    /** Stores the rate, computes the follower's coefficients and clears the envelope. */
    void prepare (double sampleRate);

    /** Attack and release of the level follower in milliseconds (10 and 300 unless set). */
    void setTimes (float attackMs = 10.0f, float releaseMs = 300.0f);

    /** Depth in percent, 0..100, reached in 20 ms. */
    void setAmount (float percent) noexcept;

    /** Clears the envelope to -100 dB. */
    void reset() noexcept    { envelopeDb = -100.0f; }

    /** Scales the target's channels 0 and 1 by the gain that the key's level asks for. */
    void process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& target);

    float getAmount() const noexcept      { return amount; }
    float getEnvelopeDb() const noexcept  { return envelopeDb; }

private:
    double sampleRate = 44100.0;
    float amount = 0.0f;
    WetShare depth;
    float envelopeDb = -100.0f;
    float attackMs = 10.0f;
    float releaseMs = 300.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

    JUCE_LEAK_DETECTOR (Ducker)
};
