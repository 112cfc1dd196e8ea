#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "support/AudioProbe.h"
#include "support/StepRatio.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

// The host's bypass and a mono track, as a host drives them: bypassed audio stays in
// time with the processed audio of the rest of the session, switching bypass is as
// smooth as any other switch, and a mono voice reaches both sides.

namespace
{
    constexpr double sampleRate = 48000.0;

    /** Runs the signal through the processor in blocks, each block through the bypassed
        call when `bypassedAt` says so for the block's first sample. */
    void runWithBypass (ZorvikAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize,
                        const std::function<bool (int)>& bypassedAt)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);

            if (bypassedAt (start))
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
        }
    }

    /** The lag (0..maxLag) at which the output correlates best with the input. */
    int bestLag (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int from, int maxLag)
    {
        auto best = 0;
        auto bestSum = 0.0;

        for (int lag = 0; lag <= maxLag; ++lag)
        {
            double sum = 0.0;

            for (int i = from; i < output.getNumSamples(); ++i)
                sum += (double) output.getSample (0, i) * input.getSample (0, i - lag);

            if (sum > bestSum)
            {
                bestSum = sum;
                best = lag;
            }
        }

        return best;
    }

    struct QualityModeScope
    {
        ZorvikAudioProcessor& processor;
        explicit QualityModeScope (ZorvikAudioProcessor& p, int mode) : processor (p) { processor.setQualityMode (mode); }
        ~QualityModeScope() { processor.setQualityMode (0); }
    };
} // namespace

TEST (HostBypass, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    for (const auto qualityMode : { 0, 1 })
    {
        for (const auto blockSize : { 128, 77 })
        {
            SCOPED_TRACE (::testing::Message() << "quality mode " << qualityMode << ", blocks of " << blockSize);
            ZorvikAudioProcessor processor;
            QualityModeScope quality (processor, qualityMode);
            processor.prepareToPlay (sampleRate, blockSize);

            const auto latency = processor.getLatencySamples();
            EXPECT_EQ (latency, qualityMode == 1 ? 554 : 43);

            const auto input = audioprobe::noise (2, (int) sampleRate, 0.3f, 11);

            // Processed, the chain's own delay is the reported latency (the oversampler
            // delays the top of the band by a fraction of a sample more than the rest)...
            auto processed = input;
            runWithBypass (processor, processed, blockSize, [] (int) { return false; });
            EXPECT_NEAR (bestLag (input, processed, 4096, 600), latency, 1);

            // ...and bypassed (after the switch's fade) the input comes out exactly that late.
            auto bypassed = input;
            runWithBypass (processor, bypassed, blockSize, [] (int) { return true; });
            const auto settled = (int) (0.05 * sampleRate);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = settled; i < bypassed.getNumSamples(); ++i)
                    ASSERT_EQ (bypassed.getSample (ch, i), input.getSample (ch, i - latency)) << "channel " << ch << ", sample " << i;
        }
    }
}

TEST (HostBypass, AStudioModeSwitchMovesTheBypassedInputWithoutAJump)
{
    // Bypassed while Studio Mode switches, or bypassed only after it: the input moves to
    // its new delay without a jump, and then is exactly as late as the new latency.
    constexpr int blockSize = 128;
    constexpr int switchAt = 100 * blockSize;
    const auto fadeLength = (int) (0.05 * sampleRate);

    struct Case { int from, to; bool bypassedDuringTheSwitch; };

    for (const auto c : { Case { 0, 1, true }, Case { 1, 0, true }, Case { 0, 1, false }, Case { 1, 0, false } })
    {
        SCOPED_TRACE (::testing::Message() << "quality mode " << c.from << " to " << c.to
                                           << (c.bypassedDuringTheSwitch ? ", bypassed" : ", bypassed after"));
        ZorvikAudioProcessor processor;
        QualityModeScope quality (processor, c.from);
        processor.prepareToPlay (sampleRate, blockSize);

        const auto bypassFrom = c.bypassedDuringTheSwitch ? 0 : switchAt + fadeLength;
        const auto exactFrom = switchAt + (c.bypassedDuringTheSwitch ? 1 : 2) * fadeLength;
        const auto input = audioprobe::sine (sampleRate, 997.0, 0.5f, exactFrom + 4096);
        auto output = input;
        runWithBypass (processor, output, blockSize, [&] (int start)
        {
            if (start == switchAt)
                processor.setQualityMode (c.to);

            return start >= bypassFrom;
        });

        if (c.bypassedDuringTheSwitch)
        {
            const auto largestStep = [&] (int begin, int end)
            {
                auto largest = 0.0f;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = begin; i < end; ++i)
                        largest = std::max (largest, std::abs (output.getSample (ch, i) - output.getSample (ch, i - 1)));

                return largest;
            };

            EXPECT_LE (largestStep (switchAt, switchAt + fadeLength), 1.2f * largestStep (switchAt - 4096, switchAt));
        }

        const auto latency = processor.getLatencySamples();
        EXPECT_EQ (latency, c.to == 1 ? 554 : 43);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = exactFrom; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency)) << "channel " << ch << ", sample " << i;
    }
}

TEST (HostBypass, SwitchingBypassCrossfades)
{
    // The processed voice is 12 dB quieter than the bypassed one, so a switch that
    // stepped between them would stand out far above the tone's own steps.
    stepratio::Settings settings;
    settings.samplesBetweenJumps = 76 * settings.blockSize;   // meets the tone at every phase
    const auto total = settings.samplesBetweenJumps * (settings.numJumps + 1);

    const auto render = [&] (const std::function<bool (int)>& bypassedAt)
    {
        ZorvikAudioProcessor processor;
        audioprobe::setPlain (processor, ParamIDs::global_output_gain_db, -12.0f);
        processor.prepareToPlay (settings.sampleRate, settings.blockSize);
        auto output = audioprobe::sine (settings.sampleRate, settings.toneHz, settings.toneLevel, total);
        runWithBypass (processor, output, settings.blockSize, bypassedAt);
        return output;
    };

    const auto switching = render ([&] (int start)
    {
        const auto jump = start / settings.samplesBetweenJumps - 1;
        return jump >= 0 && jump % 2 == 0;
    });
    const auto steady = std::max (stepratio::largestStepNearJumps (render ([] (int) { return false; }), settings),
                                  stepratio::largestStepNearJumps (render ([] (int) { return true; }), settings));
    const auto ratio = stepratio::largestStepNearJumps (switching, settings) / steady;

    std::cout << "bypass step ratio " << ratio << "\n";
    EXPECT_LE (ratio, 2.0f);
}

TEST (MonoTrack, TheVoiceComesOutEquallyOnBothSides)
{
    ZorvikAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    // The bus keeps two channels (hosts go on passing two); the first feeds both sides.
    ASSERT_EQ (processor.getTotalNumInputChannels(), 2);

    // Character, Texture and Motion on as well, so the voice runs through the colouring
    // modules; the reverb and the echo stay off, as their stereo spread is their own.
    audioprobe::setPlain (processor, ParamIDs::character_high_gain, 4.0f);
    audioprobe::setPlain (processor, ParamIDs::power_amount, 40.0f);
    processor.prepareToPlay (sampleRate, 256);

    // A host hands a mono track's block over with the voice on the first channel only;
    // whatever the second holds (here noise) is not input.
    const auto voice = audioprobe::sine (sampleRate, 330.0, 0.25f, (int) sampleRate, 1);
    auto block = audioprobe::noise (2, voice.getNumSamples(), 0.5f, 3);
    block.copyFrom (0, 0, voice, 0, 0, voice.getNumSamples());

    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processed");
        auto signal = block;
        runWithBypass (processor, signal, 256, [bypassed] (int) { return bypassed; });

        const auto from = (int) (0.1 * sampleRate);
        const auto left = signal.getRMSLevel (0, from, signal.getNumSamples() - from);
        const auto right = signal.getRMSLevel (1, from, signal.getNumSamples() - from);
        EXPECT_GT (left, 0.1f);
        EXPECT_NEAR (audioprobe::toDb (left / right), 0.0, 0.01);

        for (int i = from; i < signal.getNumSamples(); ++i)
            ASSERT_NEAR (signal.getSample (0, i), signal.getSample (1, i), 1.0e-6f) << "sample " << i;
    }
}

TEST (MonoTrack, AStereoTrackWhoseRightSideStartsLateIsNeverMixed)
{
    // A stereo track whose right side is silent for a while and then carries another
    // voice: its left voice never reaches the right side, neither before nor after.
    ZorvikAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 256);

    const auto length = (int) sampleRate;
    auto signal = audioprobe::sine (sampleRate, 330.0, 0.25f, 2 * length);
    const auto other = audioprobe::sine (sampleRate, 550.0, 0.25f, 2 * length);
    signal.copyFrom (1, 0, other, 1, 0, 2 * length);
    signal.clear (1, 0, length);

    auto output = signal;
    audioprobe::runThrough (processor, output, 256);

    EXPECT_LT (output.getMagnitude (1, 0, length), 1.0e-6f);
    EXPECT_GT (output.getRMSLevel (1, length + 4800, length - 4800), 0.1f);

    // Its right side then plays the other voice alone: 330 Hz is far below it.
    const auto at330 = audioprobe::toneLevel (output.getReadPointer (1, length + 4800), length - 4800, sampleRate, 330.0);
    EXPECT_LT (at330, 1.0e-3);
}
