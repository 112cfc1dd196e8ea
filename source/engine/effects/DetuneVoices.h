#pragma once

#include "WetShare.h"
#include "PitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Layers two or three slightly detuned copies of the voice, each made by its own
    pitch shifter, optionally with a slow shared vibrato. "Twin Voice" is two copies
    at +7 and -7 cents; "Wild Motion" three at +15, -15 and 0 cents with a vibrato of
    8 cents at 0.25 Hz. The vibrato moves every 32 samples of the running audio,
    however the host cuts it into blocks.

    Its working buffers are sized to the block size given to prepare(); longer blocks
    are worked through in pieces of that size. */
class DetuneVoices
{
public:
    DetuneVoices() = default;

    /** Stores the rate, prepares the voices and sizes the working buffers for blocks of
        up to maximumBlockSize samples. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the voices' lines and restarts the vibrato. */
    void reset() noexcept;

    /** Moves the modulation to where it stands at a sample of the host's timeline. */
    void startModulationAt (juce::int64 timelineSample) noexcept;

    /** Wet share in percent (clamped to 0..100), reached in 20 ms. Faded out to 0,
        the voices sit out; they start again from clear lines. */
    void setAmount (float percent) noexcept;

    void configureTwinVoice() noexcept;
    void configureWildMotion() noexcept;

    /** The first two channels in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getAmount() const noexcept        { return amount; }
    int getVoiceCount() const noexcept      { return voiceCount; }
    float getDetuneCents (int voice) const noexcept;
    bool hasVibrato() const noexcept        { return vibratoOn; }
    int getMaximumBlockSize() const noexcept { return scratch.getNumSamples(); }

    static constexpr int maxVoices = 3;

private:
    void processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels) noexcept;
    /** Runs every voice over a stretch of the copy with one vibrato setting, adding
        each voice into the sum. */
    void processVoices (const juce::AudioBuffer<float>& buffer, int start, int offset, int numSamples,
                        int numChannels, float vibratoCents) noexcept;

    static constexpr int vibratoStepSamples = 32;

    std::array<PitchShifter, maxVoices> voices;
    int voiceCount = 2;
    std::array<float, maxVoices> detuneCents { 7.0f, -7.0f, 0.0f };
    bool vibratoOn = false;
    float vibratoPhase = 0.0f;
    float vibratoIncrement = 0.0f;
    float vibratoCents = 0.0f;
    int samplesToVibratoStep = 0;   // samples left before the vibrato moves again
    double sampleRate = 44100.0;
    float amount = 0.0f;
    WetShare share;
    juce::AudioBuffer<float> scratch, sum;

    JUCE_LEAK_DETECTOR (DetuneVoices)
};
