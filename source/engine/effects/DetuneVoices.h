#pragma once

#include "WetShare.h"
#include "PitchShifter.h"
#include "TimelinePhase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Layers two or three slightly detuned copies of the voice, each made by its own
    pitch shifter, optionally with a slow shared vibrato. "Twin Voice" is two copies
    at +7 and -7 cents; "Wild Motion" three at +15, -15 and 0 cents with a vibrato of
    8 cents at 0.25 Hz. The vibrato moves at every 32nd sample of the timeline, to a
    setting that is a function of the position alone, however the host cuts the audio
    into blocks. A voice started anywhere on the timeline puts its shifter's heads
    where the vibrato up to there has carried them.

    Its working buffers are sized to the block size given to prepare(); longer blocks
    are worked through in pieces of that size. */
class DetuneVoices
{
public:
    DetuneVoices() = default;

    /** Stores the rate, prepares the voices and sizes the working buffers for blocks of
        up to maximumBlockSize samples. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the voices' lines and restarts the vibrato at position 0. */
    void reset() noexcept;

    /** Moves the modulation to where it stands at a sample of the host's timeline:
        the next sample's position. */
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

    /** Clears the voices' lines; the vibrato goes on. */
    void clearVoices() noexcept;
    /** Tells each voice the ratios it moves between. */
    void setVoiceRanges() noexcept;
    /** The vibrato in cents over the step of the timeline that holds a position. */
    float vibratoAt (juce::int64 at) const noexcept;
    /** A voice's ratio with the vibrato at a number of cents. */
    float ratioOf (int voice, float vibratoCents) const noexcept;
    /** The sum of (1 - ratio) of a voice over the timeline's samples from .. to - 1. */
    double driftBetween (int voice, juce::int64 from, juce::int64 to) const noexcept;

    static constexpr int vibratoStepSamples = TimelinePhase::stepSamples;

    std::array<PitchShifter, maxVoices> voices;
    int voiceCount = 2;
    std::array<float, maxVoices> detuneCents { 7.0f, -7.0f, 0.0f };
    bool vibratoOn = false;
    TimelinePhase vibratoPhase;
    juce::int64 position = 0;   // the next sample's on the timeline
    double sampleRate = 44100.0;
    float amount = 0.0f;
    WetShare share;
    juce::AudioBuffer<float> scratch, sum;

    JUCE_LEAK_DETECTOR (DetuneVoices)
};
