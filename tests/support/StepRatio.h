#pragma once

#include "engine/PluginProcessor.h"
#include "support/AudioProbe.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// How loud a parameter change is against the signal it changes: a 440 Hz sine at
// -18 dBFS runs through a fresh processor while one parameter jumps between two values
// at block boundaries. The step ratio is the largest sample-to-sample step near the
// jumps (32 samples before to 960 after each), divided by the larger such step of two
// steady runs held at either value. A change that ramps or crossfades stays near 1; a
// change that steps the output (a click, a zip) reads far above it.
namespace stepratio
{
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 128;
        int numJumps = 8;
        // A multiple of the block size, but not a whole number of the tone's periods,
        // so the jumps meet the tone at different phases rather than always at a zero
        // crossing, where a gain step could not show.
        int samplesBetweenJumps = 76 * 128;
        double toneHz = 440.0;
        float toneLevel = 0.125f;         // -18 dBFS
        int samplesAfterJump = 960;       // how far after each jump the window reaches
    };

    using Setup = std::function<void (ZorvikAudioProcessor&)>;

    inline void setParameter (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        if (auto* parameter = processor.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Runs the sine through a processor prepared after `setup`, the parameter at
        `values[jump % 2]` from each jump on (or held at `held` when it is given). */
    inline juce::AudioBuffer<float> render (const Setup& setup, const char* id, float first, float second,
                                            const Settings& settings, const float* held = nullptr)
    {
        auto processor = std::make_unique<ZorvikAudioProcessor>();
        setup (*processor);
        setParameter (*processor, id, held != nullptr ? *held : second);
        processor->prepareToPlay (settings.sampleRate, settings.blockSize);

        // One stretch before the first jump lets the chain settle.
        const auto total = settings.samplesBetweenJumps * (settings.numJumps + 1);
        auto output = audioprobe::sine (settings.sampleRate, settings.toneHz, settings.toneLevel, total);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += settings.blockSize)
        {
            const auto jump = start / settings.samplesBetweenJumps - 1;

            if (held == nullptr && jump >= 0 && start % settings.samplesBetweenJumps == 0)
                setParameter (*processor, id, jump % 2 == 0 ? first : second);

            const auto length = std::min (settings.blockSize, total - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            processor->processBlock (block, midi);
        }

        return output;
    }

    /** The largest step between neighbouring samples of either channel in the windows
        around each jump. */
    inline float largestStepNearJumps (const juce::AudioBuffer<float>& output, const Settings& settings)
    {
        float largest = 0.0f;

        for (int jump = 0; jump < settings.numJumps; ++jump)
        {
            const auto at = (jump + 1) * settings.samplesBetweenJumps;
            const auto from = std::max (1, at - 32);
            const auto to = std::min (output.getNumSamples(), at + settings.samplesAfterJump);

            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                for (int i = from; i < to; ++i)
                    largest = std::max (largest, std::abs (output.getSample (ch, i) - output.getSample (ch, i - 1)));
        }

        return largest;
    }

    /** The step ratio of jumping `id` between `first` and `second` after `setup`. */
    inline float measure (const Setup& setup, const char* id, float first, float second, const Settings& settings = {})
    {
        const auto jumping = render (setup, id, first, second, settings);
        const auto heldFirst = render (setup, id, first, second, settings, &first);
        const auto heldSecond = render (setup, id, first, second, settings, &second);

        const auto steady = std::max (largestStepNearJumps (heldFirst, settings), largestStepNearJumps (heldSecond, settings));
        return largestStepNearJumps (jumping, settings) / std::max (steady, 1.0e-9f);
    }
} // namespace stepratio
