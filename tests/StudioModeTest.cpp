#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"
#include "support/ToneMeasurement.h"

#include <thread>

// Studio Mode through the processor: the Character equaliser in linear phase, the
// latency the host is told, and parameter changes reaching the audio.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int studioDelay = 511;

    class StudioModeTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor.setQualityMode (0);

            // Only Character shapes the sound here.
            for (auto* id : { "control_active", "power_active", "motion_active", "atmosphere_active" })
                set (id, 0.0f);
        }

        // The mode is a saved setting: later tests in this process start from normal.
        void TearDown() override
        {
            processor.setQualityMode (0);
        }

        void set (const char* id, float plainValue)
        {
            auto* parameter = processor.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        void prepare()
        {
            processor.prepareToPlay (rate, blockSize);
            position = 0;
        }

        /** One block of a sine on both channels through the processor; channel 0 out. */
        juce::AudioBuffer<float>& processSine (double hz, float amplitude = 0.1f)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (position + i) / rate);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            position += blockSize;
            processor.processBlock (block, midi);
            return block;
        }

        /** Gain at the frequency over about 0.2 s, after 0.1 s of settling. */
        double sineGainDb (double hz, float amplitude = 0.1f)
        {
            std::vector<float> output;

            for (int b = 0; b < (int) (0.3 * rate) / blockSize; ++b)
            {
                processSine (hz, amplitude);
                output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            }

            const auto settle = (int) (0.1 * rate);
            const auto measured = testsupport::toneAmplitude (output.data() + settle, (int) output.size() - settle, hz, rate);
            return testsupport::toDb (measured / amplitude);
        }

        int impulseDelay()
        {
            std::vector<float> output;

            for (int b = 0; b < 8; ++b)
            {
                block.clear();

                if (b == 0)
                    for (int ch = 0; ch < 2; ++ch)
                        block.setSample (ch, 0, 0.5f);

                processor.processBlock (block, midi);
                output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            }

            auto peak = std::max_element (output.begin(), output.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
            return (int) std::distance (output.begin(), peak);
        }

        ZorvikAudioProcessor processor;
        juce::AudioBuffer<float> block { 2, blockSize };
        juce::MidiBuffer midi;
        int64_t position = 0;
    };
} // namespace

//==============================================================================
// The audio is exactly as late as the host is told, in both modes and whether or not
// the Character module runs, and Studio Mode adds exactly the equaliser's delay.
TEST_F (StudioModeTest, ReportedLatencyIsTheDelayTheAudioTakes)
{
    prepare();
    const auto normalLatency = processor.getLatencySamples();

    for (auto characterOn : { 1.0f, 0.0f })
    {
        set ("character_active", characterOn);

        for (auto mode : { 1, 0, 1 })
        {
            SCOPED_TRACE ("Character " + std::to_string (characterOn) + ", quality mode " + std::to_string (mode));
            processor.setQualityMode (mode);
            EXPECT_EQ (processor.getLatencySamples(), normalLatency + (mode == 1 ? studioDelay : 0));
            EXPECT_EQ (processor.getLatencySamples(), processor.getTotalLatencySamples());

            // Let the previous mode's audio pass before measuring.
            for (int b = 0; b < 8; ++b)
            {
                block.clear();
                processor.processBlock (block, midi);
            }

            EXPECT_EQ (impulseDelay(), processor.getLatencySamples());
        }
    }
}

TEST_F (StudioModeTest, SwitchingToTheSameModeReportsNothingNew)
{
    prepare();
    processor.setQualityMode (1);
    const auto latency = processor.getLatencySamples();
    processor.setQualityMode (1);
    EXPECT_EQ (processor.getLatencySamples(), latency);
    processor.setQualityMode (0);
    EXPECT_EQ (processor.getLatencySamples(), latency - studioDelay);
}

//==============================================================================
// A project saved in Studio Mode with a curve opens with that curve from the very first
// block, not a flat response that only later fades into it.
TEST_F (StudioModeTest, PlaysTheCurrentCurveFromTheFirstBlock)
{
    set ("character_mid_gain", 12.0f);
    set ("character_high_gain", -6.0f);

    processor.setQualityMode (1);
    prepare();   // no message loop runs: only the design made while preparing is heard
    const auto studioDb = sineGainDb (1000.0);

    processor.setQualityMode (0);
    prepare();
    const auto normalDb = sineGainDb (1000.0);

    EXPECT_GT (normalDb, 10.0);
    EXPECT_NEAR (studioDb, normalDb, 0.1);
}

// In Studio Mode a change is designed on the message thread and reaches the audio a
// moment later; the same curve then sounds as it does in normal mode.
TEST_F (StudioModeTest, ChangesAreHeardOnceTheTimerHasRebuilt)
{
    set ("character_eq_curve", 2.0f);
    set ("character_high_gain", 12.0f);
    prepare();
    const auto normalDb = sineGainDb (8500.0);
    EXPECT_NEAR (normalDb, 7.56, 0.2);

    set ("character_high_gain", 0.0f);
    processor.setQualityMode (1);
    prepare();
    EXPECT_NEAR (sineGainDb (8500.0), 0.0, 0.2);

    set ("character_high_gain", 12.0f);
    auto heard = false;

    for (int attempt = 0; attempt < 400 && ! heard; ++attempt)
    {
        const auto& out = processSine (8500.0);
        const auto db = testsupport::toDb (testsupport::toneAmplitude (out.getReadPointer (0), blockSize, 8500.0, rate) / 0.1);
        heard = std::abs (db - normalDb) < 0.2;
        testsupport::runMessageLoopUntil ([] { return false; }, 5);
    }

    EXPECT_TRUE (heard);
    EXPECT_NEAR (sineGainDb (8500.0), normalDb, 0.1);
}

// The saturating curves play undriven in Studio Mode: full scale stays near full scale.
TEST_F (StudioModeTest, DriveIsNotPartOfTheLinearPhaseCurve)
{
    set ("character_eq_curve", 7.0f);
    prepare();
    EXPECT_LT (sineGainDb (1000.0, 1.0f), -6.0) << "Amber Glow soft-clips in normal mode";

    processor.setQualityMode (1);
    prepare();
    EXPECT_NEAR (sineGainDb (1000.0, 1.0f), 0.0, 0.2);
}

//==============================================================================
TEST_F (StudioModeTest, ProcessingWithMovingParametersAllocatesNothing)
{
    processor.setQualityMode (1);
    prepare();

    for (int b = 0; b < 16; ++b)
        processSine (440.0);

    std::size_t allocations = 0;

    for (int b = 0; b < 300; ++b)
    {
        if (b % 10 == 0)
        {
            set ("character_low_gain", (float) (b % 24) - 12.0f);
            set ("character_eq_curve", (float) ((b / 10) % 8));
            set ("character_active", (b / 40) % 2 == 0 ? 1.0f : 0.0f);
            set ("character_air_gain", (float) (b % 100));
            set ("character_air_vintage", (b / 20) % 2 == 0 ? 1.0f : 0.0f);
        }

        {
            testsupport::ScopedAllocationCount count;
            processSine (440.0);
            allocations += count.get();
        }

        // The timer designs and hands over new filters between blocks.
        testsupport::runMessageLoopUntil ([] { return false; }, 2);
    }

    EXPECT_EQ (allocations, 0u);
}

// An audio thread runs Studio Mode while the message thread moves the Character
// parameters, switches the mode and rebuilds the filter. Run under ThreadSanitizer this
// shows any unsafe sharing; everywhere it shows the output stays sound.
TEST_F (StudioModeTest, AudioAndMessageThreadsShareTheEqualiserSafely)
{
    processor.setQualityMode (1);
    prepare();

    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer noMidi;
        juce::Random random (7);

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

            processor.processBlock (buffer, noMidi);

            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    allFinite = false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int step = 0; step < 40; ++step)
    {
        set ("character_mid_gain", (float) (step % 25) - 12.0f);
        set ("character_low_cut", (float) (step % 10) / 10.0f);
        set ("character_eq_curve", (float) (step % 8));

        if (step % 10 == 9)
            processor.setQualityMode (step % 20 == 9 ? 0 : 1);

        testsupport::runMessageLoopUntil ([] { return false; }, 25);
    }

    stop = true;
    audio.join();
    EXPECT_TRUE (allFinite.load());
}

//==============================================================================
// Studio Mode switched while the voice plays crossfades from the old path to the new
// one: no step, no gap while the new path fills, whether the module is on or off.
TEST_F (StudioModeTest, SwitchingTheModeWhileAudioRunsNeitherClicksNorDropsOut)
{
    constexpr double hz = 1000.0;
    constexpr int blocksPerStretch = 80;

    for (const auto characterOn : { 1.0f, 0.0f })
    {
        SCOPED_TRACE ("Character " + std::to_string (characterOn));
        set ("character_active", characterOn);
        set ("character_mid_gain", 6.0f);
        processor.setQualityMode (0);
        prepare();

        // Normal, Studio Mode, normal, Studio Mode: one stretch each.
        std::vector<float> output;
        std::vector<size_t> switches;

        for (const auto mode : { 0, 1, 0, 1 })
        {
            if (mode != processor.qualityMode.load())
            {
                processor.setQualityMode (mode);
                switches.push_back (output.size());
            }

            for (int b = 0; b < blocksPerStretch; ++b)
            {
                processSine (hz);
                output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            }
        }

        auto largestStep = [&] (size_t from, size_t to)
        {
            float largest = 0.0f;

            for (auto i = from + 1; i < to; ++i)
                largest = std::max (largest, std::abs (output[i] - output[i - 1]));

            return largest;
        };

        // Steady: the second half of every stretch, where each mode has long settled.
        const auto stretch = (size_t) (blocksPerStretch * blockSize);
        float steadyStep = 0.0f, steadyPeak = 0.0f;

        for (size_t s = 0; s < 4; ++s)
        {
            steadyStep = std::max (steadyStep, largestStep (s * stretch + stretch / 2, (s + 1) * stretch));

            for (auto i = s * stretch + stretch / 2; i < (s + 1) * stretch; ++i)
                steadyPeak = std::max (steadyPeak, std::abs (output[i]));
        }

        ASSERT_GT (steadyPeak, 0.05f);

        for (const auto at : switches)
        {
            SCOPED_TRACE ("switch at sample " + std::to_string (at));
            EXPECT_LT (largestStep (at - 32, at + 4096) / steadyStep, 2.0f) << "step ratio";

            // Every stretch of 64 samples keeps its voice, while the new path fills too.
            for (auto start = at; start < at + 4096; start += 32)
            {
                float peak = 0.0f;

                for (auto i = start; i < start + 64; ++i)
                    peak = std::max (peak, std::abs (output[i]));

                ASSERT_GT (peak, 0.3f * steadyPeak) << "a gap from sample " << start;
            }
        }
    }
}

// A setting changed in one mode is what the other mode plays from the switch on: Studio
// Mode does not play the curve of the last time it was on, and the normal equaliser,
// which rests while Studio Mode plays, does not play the curve it rested with.
TEST_F (StudioModeTest, SwitchingPlaysTheSettingsOfThatMoment)
{
    set ("character_mid_gain", 12.0f);
    processor.setQualityMode (0);
    prepare();
    const auto boostedDb = sineGainDb (1000.0);
    ASSERT_GT (boostedDb, 10.0);

    struct Switch { int from, to; };

    for (const auto [from, to] : { Switch { 1, 0 }, Switch { 0, 1 } })
    {
        SCOPED_TRACE ("from quality mode " + std::to_string (from));
        // The mode switched to has played before, with other settings.
        set ("character_mid_gain", 0.0f);
        processor.setQualityMode (to);
        prepare();
        sineGainDb (1000.0);
        processor.setQualityMode (from);
        sineGainDb (1000.0);

        // No message loop runs, and the mode switched from plays the change only as
        // far as its own path lets it: what follows is what the switch itself does.
        set ("character_mid_gain", 12.0f);

        for (int b = 0; b < 4; ++b)
            processSine (1000.0);

        processor.setQualityMode (to);

        for (int b = 0; b < 8; ++b)   // the crossfade and the delay pass
            processSine (1000.0);

        std::vector<float> output;

        for (int b = 0; b < 8; ++b)
        {
            processSine (1000.0);
            output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        const auto switchedDb = testsupport::toDb (testsupport::toneAmplitude (output.data(), (int) output.size(), 1000.0, rate) / 0.1);
        EXPECT_NEAR (switchedDb, boostedDb, 0.2);
    }
}

//==============================================================================
// Both modes shape the low end alike, down to where the low cut takes over, and both
// block DC.
TEST_F (StudioModeTest, BothModesShareTheLowEndAndBlockDc)
{
    for (const auto lowCut : { 0.0f, 0.15f })
    {
        SCOPED_TRACE ("low cut " + std::to_string (lowCut));
        set ("character_low_cut", lowCut);

        for (const auto hz : { 30.0, 40.0, 60.0, 100.0, 1000.0, 10000.0, 20000.0 })
        {
            processor.setQualityMode (0);
            prepare();
            const auto normalDb = sineGainDb (hz);
            processor.setQualityMode (1);
            prepare();
            EXPECT_NEAR (sineGainDb (hz), normalDb, 0.5) << hz << " Hz";
        }

        for (const auto mode : { 0, 1 })
        {
            processor.setQualityMode (mode);
            prepare();
            double sum = 0.0;
            int count = 0;

            for (int b = 0; b < (int) rate / blockSize; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    std::fill (block.getWritePointer (ch), block.getWritePointer (ch) + blockSize, 0.25f);

                processor.processBlock (block, midi);

                if (b >= (int) rate / blockSize / 2)
                    for (int i = 0; i < blockSize; ++i, ++count)
                        sum += block.getSample (0, i);
            }

            EXPECT_LT (std::abs (sum / count), 1.0e-3) << "DC left in quality mode " << mode;
        }
    }
}
