#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

/** One-pole high-passes in a row at a few hertz, for up to two channels: they take
    out the offset an asymmetric curve leaves, and the slow drift a voice's syllables
    give it (which the gains after a curve can raise by 24 dB), and nothing that can be
    heard (three at 3.5 Hz: -0.1 dB at 40 Hz, -0.4 dB at 20 Hz). From a cleared state
    the first sample passes as it is and the offset is then drawn out slowly, so
    switching one in never steps. */
template <size_t numStages>
class DcBlockerOfOrder
{
public:
    void prepare (double sampleRate, double cornerHz = 3.5) noexcept
    {
        pole = (float) std::exp (-juce::MathConstants<double>::twoPi * cornerHz / sampleRate);
        reset();
    }

    void reset() noexcept
    {
        for (auto& stage : stages)
            stage = {};
    }

    /** The block's first two channels in place. */
    void process (juce::AudioBuffer<float>& block) noexcept
    {
        const auto numChannels = block.getNumChannels();

        if (numChannels > 0)
            process (block.getWritePointer (0), numChannels > 1 ? block.getWritePointer (1) : nullptr,
                     block.getNumSamples());
    }

    /** Two channels in place, or one when right is null. Each channel's state is held
        in locals and both channels run in one loop, so their two chains from sample to
        sample run side by side. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        const auto p = pole;
        auto leftStages = stages[0];

        if (right != nullptr)
        {
            auto rightStages = stages[1];

            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = step (leftStages, left[i], p);
                right[i] = step (rightStages, right[i], p);
            }

            stages[1] = rightStages;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                left[i] = step (leftStages, left[i], p);
        }

        stages[0] = leftStages;
    }

    /** One stereo pair in place: the same arithmetic as process() on it. */
    void processPair (float& left, float& right) noexcept
    {
        left = step (stages[0], left, pole);
        right = step (stages[1], right, pole);
    }

private:
    struct Stage { float input = 0.0f, output = 0.0f; };
    using Stages = std::array<Stage, numStages>;   // one channel's, in order

    static float step (Stages& channelStages, float x, float pole) noexcept
    {
        for (auto& stage : channelStages)
        {
            stage.output = pole * (stage.output + x - stage.input);
            stage.input = x;
            x = stage.output;
        }

        return x;
    }

    float pole = 0.9995f;
    std::array<Stages, 2> stages {};   // per channel
};

/** The blocker for a whole signal. */
using DcBlocker = DcBlockerOfOrder<3>;
