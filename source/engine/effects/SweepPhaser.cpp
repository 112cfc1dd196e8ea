/*
 * Sweeps six cascaded all-pass stages per channel. Each sample gets one coefficient, computed from
 * the swinging corner frequency and shared by left and right. The cascade's output is fed back at
 * half level into the next sample's input and blended with the dry sample by WetShare's share.
 * prepare() sets the rate and clears state. In blocks the phaser sits out it only advances the
 * sweep, and on a WetShare restart the stage and feedback states are cleared first.
 */
#include "SweepPhaser.h"

#include <cmath>

namespace
{
    constexpr float pi = 3.1415927f;
}

void SweepPhaser::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    phase.setFrequency (0.3, sampleRate);
    share.prepare (sampleRate);
    reset();
}

void SweepPhaser::reset() noexcept
{
    clearStates();
    startModulationAt (0);
}

void SweepPhaser::clearStates() noexcept
{
    leftStates.fill (0.0f);
    rightStates.fill (0.0f);
    leftFeedback = 0.0f;
    rightFeedback = 0.0f;
}

void SweepPhaser::startModulationAt (juce::int64 timelineSample) noexcept
{
    phase.moveTo (timelineSample);
}

void SweepPhaser::setMix (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

float SweepPhaser::processStage (float input, float& state, float coefficient) noexcept
{
    // Transposed first-order all-pass: with coefficient 0 the output is the stored state and the
    // state becomes the input, a plain one-sample delay.
    const auto output = input * coefficient + state;
    state = input - output * coefficient;
    return output;
}

float SweepPhaser::processSide (float input, std::array<float, numStages>& states, float& feedback,
                                float coefficient, float wetShare) noexcept
{
    // Half of the previous sample's cascade output goes back into the cascade's input.
    auto x = input + 0.5f * feedback;

    for (auto& state : states)
        x = processStage (x, state, coefficient);

    feedback = x;
    // Linear dry/wet blend: share 0 returns the input untouched, share 1 only the all-pass output.
    return (1.0f - wetShare) * input + wetShare * x;
}

void SweepPhaser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    share.setTarget (mix);

    if (numChannels == 0 || buffer.getNumSamples() == 0 || ! share.beginBlock())
    {
        // Sitting out, the sweep still keeps its place on the timeline.
        phase.skip (buffer.getNumSamples());
        return;
    }

    if (share.takeRestart())
        clearStates();

    const auto moving = share.isMoving();
    auto wetShare = share.getCurrent();

    // The sweep stays below Nyquist even at very low host rates.
    const auto highestHz = (float) (0.45 * sampleRate);

    auto* left  = buffer.getWritePointer (0);
    // A mono buffer is processed on channel 0 alone.
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The sine maps to 0..1, so the corner runs from 300 to 3000 Hz; at a 6000 Hz rate the
        // 2700 Hz cap cuts off the top of the sweep.
        const auto cornerHz = juce::jmin (highestHz, (std::sin (phase.next()) + 1.0f) * 0.5f * 2700.0f + 300.0f);
        const auto t = std::tan (pi * cornerHz / (float) sampleRate);
        // tan pre-warps the corner: where the corner is a quarter of the rate, t = tan(pi/4) = 1
        // and the coefficient is 0, and it tends to -1 for low corners.
        const auto coefficient = (t - 1.0f) / (t + 1.0f);

        if (moving)
            wetShare = share.getNext();

        left[i] = processSide (left[i], leftStates, leftFeedback, coefficient, wetShare);
        if (right != nullptr)
            right[i] = processSide (right[i], rightStates, rightFeedback, coefficient, wetShare);
    }
}
