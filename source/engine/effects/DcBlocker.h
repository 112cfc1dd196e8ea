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

    float processSample (int channel, float x) noexcept
    {
        for (auto& stage : stages[(size_t) channel])
        {
            stage.output = pole * (stage.output + x - stage.input);
            stage.input = x;
            x = stage.output;
        }

        return x;
    }

    /** The block's first two channels in place. */
    void process (juce::AudioBuffer<float>& block) noexcept
    {
        for (int ch = 0; ch < juce::jmin (2, block.getNumChannels()); ++ch)
        {
            auto* samples = block.getWritePointer (ch);

            for (int i = 0; i < block.getNumSamples(); ++i)
                samples[i] = processSample (ch, samples[i]);
        }
    }

private:
    struct Stage { float input = 0.0f, output = 0.0f; };

    float pole = 0.9995f;
    std::array<std::array<Stage, 2>, 2> stages {};   // per channel, in order
};
