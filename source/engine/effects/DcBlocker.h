#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

/** Two one-pole high-passes in a row at a few hertz, for up to two channels: they
    take out the offset an asymmetric curve leaves, and the slow drift a voice's
    syllables give it, and nothing that can be heard (-0.26 dB at 20 Hz for the 3.5 Hz
    corners). From a cleared state the first sample passes as it is and the offset is
    then drawn out slowly, so switching one in never steps. */
class DcBlocker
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

    /** The block's first two channels in place. Each channel's state is held in locals
        and both channels run in one loop, so their two chains from sample to sample
        run side by side. */
    void process (juce::AudioBuffer<float>& block) noexcept
    {
        const auto numSamples = block.getNumSamples();
        const auto p = pole;

        if (block.getNumChannels() >= 2)
        {
            auto* left = block.getWritePointer (0);
            auto* right = block.getWritePointer (1);
            auto leftStages = stages[0], rightStages = stages[1];

            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = step (leftStages, left[i], p);
                right[i] = step (rightStages, right[i], p);
            }

            stages[0] = leftStages;
            stages[1] = rightStages;
        }
        else if (block.getNumChannels() == 1)
        {
            auto* mono = block.getWritePointer (0);
            auto monoStages = stages[0];

            for (int i = 0; i < numSamples; ++i)
                mono[i] = step (monoStages, mono[i], p);

            stages[0] = monoStages;
        }
    }

private:
    struct Stage { float input = 0.0f, output = 0.0f; };
    using Stages = std::array<Stage, 2>;   // one channel's, in order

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
