#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "TimelinePhase.h"
#include "WetShare.h"

#include <array>

/** Six first-order all-pass stages per side with feedback, their corner swept from
    300 Hz to 3 kHz at 0.3 Hz; mixed with the dry voice the moving notches appear. */
class SweepPhaser
{
public:
    SweepPhaser() = default;

    /** Stores the rate and clears every state. */
    void prepare (double sampleRate);

    /** Clears the twelve stage states and both feedback samples; the sweep to position 0. */
    void reset() noexcept;

    /** Moves the modulation to where it stands at a sample of the host's timeline:
        the next sample's position. The sweep is a function of the position alone. */
    void startModulationAt (juce::int64 timelineSample) noexcept;

    /** Wet share in percent (clamped to 0..100), reached in 20 ms. Faded out to 0,
        the phaser sits out; it starts again from clear states. */
    void setMix (float percent) noexcept;

    /** Channels 0 and 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** One first-order all-pass stage: y = x a + s, then s = x - y a. */
    static float processStage (float input, float& state, float coefficient) noexcept;

    float getMix() const noexcept   { return mix; }

    static constexpr int numStages = 6;

private:
    /** Clears the stage states and feedback samples; the sweep goes on. */
    void clearStates() noexcept;

    static float processSide (float input, std::array<float, numStages>& states, float& feedback,
                              float coefficient, float wetShare) noexcept;

    std::array<float, numStages> leftStates {}, rightStates {};
    float leftFeedback = 0.0f, rightFeedback = 0.0f;
    double sampleRate = 44100.0;
    TimelinePhase phase;
    float mix = 0.0f;
    WetShare share;
};
