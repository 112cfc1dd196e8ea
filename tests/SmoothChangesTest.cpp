/*
 * Drives the processor and two effect units through parameter changes and checks the audio they
 * give back. ParameterJump passes each JumpCase's setup, parameter id and two values to
 * stepratio::measure and bounds the value it returns. SwitchOnInSilence plays a sine, switches a
 * unit off, then on again during silence, and listens to the tail. runInBlocks sends the same
 * noise and the same timed setter calls through a CharacterEq or AirExciter in two block patterns,
 * and firstDifference compares the results sample by sample. renderStudioOffline renders in
 * quality mode 1 without realtime and counts allocations; every path that sets mode 1 later sets
 * mode 0 again.
 */
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "engine/effects/AirExciter.h"
#include "engine/effects/CharacterEq.h"
#include "support/AllocationCounter.h"
#include "support/AudioProbe.h"
#include "support/StepRatio.h"

#include <cmath>

// Changes a performer makes while the voice runs: the gains, the mute, the Character
// equaliser and Air+ move without a click, a unit switched back on starts clean, and
// an offline Studio Mode render places an equaliser change where it was written.

namespace
{
    using Setup = stepratio::Setup;

    // All parameter writes in this file go through this one helper, whether they come from setups
    // or from test bodies.
    void set (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        stepratio::setParameter (processor, id, value);
    }

    // Each Setup runs on a fresh processor before measuring. asItComes leaves every parameter at
    // its default.
    const Setup asItComes = [] (ZorvikAudioProcessor&) {};
    // The mid band is raised so that switching the Character unit on or off changes what is heard.
    const Setup midBoosted = [] (ZorvikAudioProcessor& p) { set (p, "character_mid_gain", 6.0f); };
    // All three bands sit at 12, so the curve switches in EqCurve and EqCurveUndriven act on
    // boosted bands.
    const Setup bandsBoosted = [] (ZorvikAudioProcessor& p)
    {
        for (auto* id : { "character_low_gain", "character_mid_gain", "character_high_gain" })
            set (p, id, 12.0f);
    };
    // Air+ at 100 gives the vintage switch something to change.
    const Setup airOn = [] (ZorvikAudioProcessor& p) { set (p, "character_air_gain", 100.0f); };
    const Setup compressing = [] (ZorvikAudioProcessor& p) { set (p, "control_compressor_macro", 80.0f); };
    // Quality mode 1 is the Studio Mode this file's comments name. It is set before the gain is
    // raised, and ParameterJump resets it afterwards.
    const Setup studioMidBoosted = [] (ZorvikAudioProcessor& p)
    {
        p.setQualityMode (1);
        set (p, "character_mid_gain", 6.0f);
    };

    // One row of the ParameterJump table. The name becomes the gtest case name.
    struct JumpCase
    {
        const char* name;
        const char* id;
        // The two values handed to stepratio::measure for the parameter id. The AirFromRest rows
        // put 100 first and 0 second, the reverse order of AirAmount.
        float first, second;
        Setup setup;
    };

    // Lets gtest print a failing case as its id and its two values, not as raw bytes.
    void PrintTo (const JumpCase& c, std::ostream* os)  { *os << c.id << " " << c.first << " <-> " << c.second; }

    class ParameterJump : public ::testing::TestWithParam<JumpCase> {};

    // Each case builds its processors inside stepratio::measure. This test only bounds the number
    // that comes back.
    TEST_P (ParameterJump, MovesWithoutAStep)
    {
        const auto& c = GetParam();
        const auto ratio = stepratio::measure (c.setup, c.id, c.first, c.second);
        // Stored as the stepRatio property in gtest's XML report, so the value can be read even
        // when the test passes.
        RecordProperty ("stepRatio", std::to_string (ratio));
        // A returned value of exactly 2.0 still passes.
        EXPECT_LE (ratio, 2.0f) << c.id << " " << c.first << " <-> " << c.second;

        // The mode is a saved setting: later tests in this process start from normal.
        ZorvikAudioProcessor().setQualityMode (0);
    }

    // The last argument names each instance after its name field, for example
    // ParameterJump.MovesWithoutAStep/GainsMuteAndCharacter_AirFromRest.
    INSTANTIATE_TEST_SUITE_P (GainsMuteAndCharacter, ParameterJump, ::testing::Values (
        JumpCase { "InputGain",         "global_input_gain_db",  -12.0f, 12.0f, asItComes },
        JumpCase { "OutputGain",        "global_output_gain_db", -12.0f, 12.0f, asItComes },
        JumpCase { "OutputGainOneDb",   "global_output_gain_db",   0.0f,  1.0f, asItComes },
        JumpCase { "VoiceMute",         "global_voice_mute",       0.0f,  1.0f, asItComes },
        JumpCase { "ControlGain",       "control_gain_db",       -24.0f, 24.0f, asItComes },
        JumpCase { "CharacterGain",     "character_gain_db",     -24.0f, 24.0f, asItComes },
        JumpCase { "CharacterLow",      "character_low_gain",    -12.0f, 12.0f, asItComes },
        JumpCase { "CharacterMid",      "character_mid_gain",    -12.0f, 12.0f, asItComes },
        JumpCase { "CharacterHigh",     "character_high_gain",   -12.0f, 12.0f, asItComes },
        JumpCase { "CharacterLowCut",   "character_low_cut",       0.0f,  1.0f, asItComes },
        JumpCase { "CharacterHighCut",  "character_high_cut",      0.0f,  1.0f, asItComes },
        JumpCase { "EqCurve",           "character_eq_curve",      0.0f,  7.0f, bandsBoosted },
        JumpCase { "EqCurveUndriven",   "character_eq_curve",      2.0f,  4.0f, bandsBoosted },
        JumpCase { "CharacterActive",   "character_active",        0.0f,  1.0f, midBoosted },
        JumpCase { "CharacterActiveStudio", "character_active",    0.0f,  1.0f, studioMidBoosted },
        JumpCase { "ControlActive",     "control_active",          0.0f,  1.0f, compressing },
        JumpCase { "AirAmount",         "character_air_gain",      0.0f, 100.0f, asItComes },
        JumpCase { "AirVintage",        "character_air_vintage",   0.0f,  1.0f, airOn },
        // Air+ that has never played since prepare, turned up from 0.
        JumpCase { "AirFromRest",        "character_air_gain",    100.0f, 0.0f, asItComes },
        JumpCase { "AirFromRestALittle", "character_air_gain",     20.0f, 0.0f, asItComes },
        JumpCase { "AirFromRestVintage", "character_air_gain",    100.0f, 0.0f, [] (ZorvikAudioProcessor& p)
                                                                               { set (p, "character_air_vintage", 1.0f); } },
        JumpCase { "AirFromRestStudio",  "character_air_gain",    100.0f, 0.0f, [] (ZorvikAudioProcessor& p)
                                                                               { p.setQualityMode (1); } }),
        [] (const auto& test) { return std::string (test.param.name); });

    //==============================================================================
    // A unit switched off while the voice runs and switched on again in silence must
    // not release what it held from before.
    struct SwitchOnCase
    {
        // Unlike JumpCase, the printed form shows only the id, so two rows with the same id print
        // alike. The name field still tells them apart in the test's name.
        const char* name;
        const char* id;
        // on is written before prepare and again at block 262; off is written at block 75. For
        // AirModern, on is 0 and off is 1, because those rows flip the vintage switch rather than
        // an enable.
        float on, off;
        Setup setup;
    };

    // Tells gtest how to print a SwitchOnCase in failure messages.
    void PrintTo (const SwitchOnCase& c, std::ostream* os)  { *os << c.id; }

    class SwitchOnInSilence : public ::testing::TestWithParam<SwitchOnCase> {};

    // The whole run is 375 blocks of 128 samples at 48 kHz, which is 48000 samples or 1 s. Only
    // the last 113 blocks are judged, about 0.3 s.
    TEST_P (SwitchOnInSilence, StaysSilent)
    {
        const auto& c = GetParam();
        constexpr double rate = 48000.0;
        constexpr int blockSize = 128;

        ZorvikAudioProcessor processor;
        set (processor, "atmosphere_active", 0.0f);   // nothing else rings on
        c.setup (processor);
        set (processor, c.id, c.on);
        // Every parameter, including the case's on value, is written before prepareToPlay is
        // called.
        processor.prepareToPlay (rate, blockSize);

        juce::MidiBuffer midi;
        // A 1500 Hz sine has a 32-sample period, so a 128-sample block holds exactly four cycles.
        // Copying the same block again and again therefore gives one continuous tone with no seam.
        const auto voice = audioprobe::sine (rate, 1500.0, 0.5f, blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        auto loudest = 0.0f;

        // 0.4 s of voice, switched off after 0.2 s, then 0.5 s of silence; switched on
        // again, then 0.3 s more of silence, where the output is heard.
        for (int n = 0; n < 375; ++n)
        {
            // Block 75 starts at sample 9600, which is 0.2 s in, while the voice is still playing.
            if (n == 75)
                set (processor, c.id, c.off);
            // Block 262 starts at sample 33536, about 0.7 s, long after the voice ended at sample
            // 19200.
            if (n == 262)
                set (processor, c.id, c.on);

            // The first 150 blocks carry the voice, 19200 samples or 0.4 s. After that every block
            // is cleared, so anything heard comes from what the units held.
            if (n < 150)
                block.makeCopyOf (voice, true);
            else
                block.clear();

            processor.processBlock (block, midi);

            // The two-argument getMagnitude takes the peak over both channels.
            if (n >= 262)
                loudest = juce::jmax (loudest, block.getMagnitude (0, blockSize));
        }

        RecordProperty ("peakDb", std::to_string (audioprobe::toDb (loudest)));
        // The loudest sample after switching back on, converted by audioprobe::toDb, must stay
        // below -90.
        EXPECT_LT (audioprobe::toDb (loudest), -90.0) << c.id;
    }

    // For ControlActive, the de-esser is set to 100 so the Control unit has something to hold when
    // it is switched off.
    INSTANTIATE_TEST_SUITE_P (CharacterAndControl, SwitchOnInSilence, ::testing::Values (
        SwitchOnCase { "CharacterActive", "character_active",      1.0f,   0.0f, midBoosted },
        SwitchOnCase { "AirAmount",       "character_air_gain",    100.0f, 0.0f, asItComes },
        SwitchOnCase { "AirModern",       "character_air_vintage", 0.0f,   1.0f, airOn },
        SwitchOnCase { "ControlActive",   "control_active",        1.0f,   0.0f, [] (ZorvikAudioProcessor& p)
                                                                                  { set (p, "control_deesser_amount", 100.0f); } }),
        [] (const auto& test) { return std::string (test.param.name); });

    // The outer loop runs over samples and the inner one over channels, so the result is the
    // earliest index at which any channel differs. b is read at every index of a, so it must have
    // at least as many channels and samples as a.
    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The comparison is exact float equality with no tolerance, so one changed bit counts.
        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return i;

        // -1 means every sample of every channel matched.
        return -1;
    }

    //==============================================================================
    // The glides and fades run sample by sample, so how the host cuts the audio into
    // blocks changes nothing: the same changes at the same samples give the same output
    // in 512-sample blocks and in an uneven pattern (two curves within one fade, too).
    struct TimedChange { int at; std::function<void()> apply; };

    // unit.process writes into views of one noise buffer, so the buffer that comes back is the
    // unit's output. Each change runs when a block starts at its at sample. changes must be sorted
    // by at, or later entries never run.
    template <typename Unit>
    juce::AudioBuffer<float> runInBlocks (Unit& unit, const std::vector<TimedChange>& changes, std::vector<int> pattern)
    {
        // Two channels of 48000 samples, 1 s at 48 kHz.
        auto audio = audioprobe::noise (2, 48000, 0.3f, 3);
        // next is the next change to apply. part steps through the block pattern.
        size_t next = 0, part = 0;

        for (int start = 0; start < audio.getNumSamples();)
        {
            // All changes at the same sample run before the block that starts there.
            while (next < changes.size() && changes[next].at == start)
                changes[next++].apply();

            // The pattern repeats, and the final block is cut to the samples left. With the uneven
            // pattern, blocks start at 0, 1, 334, 398, 405, 905, 1034 and so on.
            auto length = juce::jmin (pattern[part++ % pattern.size()], audio.getNumSamples() - start);

            // A block is shortened so it ends just where the next change falls. The change then
            // lands on a block start whatever the pattern. The pattern index still moves on, so
            // the next block takes the next length.
            if (next < changes.size())
                length = juce::jmin (length, changes[next].at - start);

            // The view refers to audio's own channel data from start, so no copy is made.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, length);
            unit.process (block);
            start += length;
        }

        return audio;
    }

    // Each run builds and prepares a fresh unit, so only the block pattern differs between the two
    // runs.
    TEST (SmoothChanges, DoNotDependOnTheBlockSize)
    {
        // The uneven pattern includes 1-sample and 7-sample blocks.
        const std::vector<int> even { 512 }, uneven { 1, 333, 64, 7, 500, 129 };

        // The change at 9200 comes 200 samples after the one at 9000, so the second curve switch
        // arrives inside the first one's fade.
        const auto eqRun = [] (const std::vector<int>& pattern)
        {
            CharacterEq eq;
            eq.prepare (48000.0);
            // The lambdas capture eq by reference and run inside runInBlocks while eq is still
            // alive.
            return runInBlocks (eq, { { 4000,  [&] { eq.setLowGain (9.0f); eq.setHighCut (0.3f); } },
                                      { 9000,  [&] { eq.setCurve (7); eq.setMidGain (-8.0f); } },
                                      { 9200,  [&] { eq.setCurve (3); } },
                                      { 20000, [&] { eq.setLowCut (0.6f); eq.setHighCut (1.0f); } } }, pattern);
        };

        // Air+ is switched on at 3000, flipped to vintage and back 100 samples apart, and turned
        // off at 30000.
        const auto airRun = [] (const std::vector<int>& pattern)
        {
            AirExciter air;
            air.prepare (48000.0);
            // Each lambda captures air by reference and runs while air is in scope.
            return runInBlocks (air, { { 3000,  [&] { air.setAmount (100.0f); } },
                                       { 9000,  [&] { air.setVintage (true); } },
                                       { 9100,  [&] { air.setVintage (false); air.setAmount (30.0f); } },
                                       { 30000, [&] { air.setAmount (0.0f); } } }, pattern);
        };

        // Either call returns -1 only if the 512-sample and uneven renders match exactly.
        EXPECT_EQ (firstDifference (eqRun (even), eqRun (uneven)), -1);
        EXPECT_EQ (firstDifference (airRun (even), airRun (uneven)), -1);
    }

    //==============================================================================
    // Studio Mode rendered offline: the equaliser's design follows the automation on
    // the audio thread, so a render does not depend on how fast it runs.
    juce::AudioBuffer<float> renderStudioOffline (int changeAtBlock, size_t& allocations)
    {
        // renderStudioOffline renders 200 blocks of noise through a processor in Studio Mode with
        // non-realtime processing. When n reaches changeAtBlock, the low band is raised by 12; -1
        // never matches, so that run has no change. Allocations made inside processBlock are added
        // to the caller's counter.
        constexpr double rate = 48000.0;
        constexpr int blockSize = 512;
        // 200 blocks of 512 samples come to 102400 samples, about 2.1 s at 48 kHz.
        constexpr int numBlocks = 200;

        ZorvikAudioProcessor processor;
        // Quality mode and non-realtime are both set before prepareToPlay.
        processor.setQualityMode (1);
        processor.setNonRealtime (true);
        processor.prepareToPlay (rate, blockSize);

        // The noise buffer is processed in place, block by block, and returned as the render.
        auto output = audioprobe::noise (2, blockSize * numBlocks, 0.1f, 7);
        juce::MidiBuffer midi;

        for (int n = 0; n < numBlocks; ++n)
        {
            // The write happens before that block is processed. The test expects the change to be
            // heard inside this block.
            if (n == changeAtBlock)
                set (processor, "character_low_gain", 12.0f);

            // A view onto block n of the output buffer, without a copy.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, n * blockSize, blockSize);
            // Only processBlock falls inside the counting scope. Parameter writes and block setup
            // are left out.
            const testsupport::ScopedAllocationCount count;
            processor.processBlock (block, midi);
            allocations += count.get();
        }

        // Mode 1 is a saved setting, so it is set back to 0 before the next test builds a
        // processor.
        processor.setQualityMode (0);
        return output;
    }

    // Runs three renders: flat, and two identical ones with a change at block 60. It checks that
    // they are repeatable, allocate nothing, and show the change inside the block where it was
    // written.
    TEST (StudioModeOffline, RendersAlikeAndPlacesTheChangeWhereItWasWritten)
    {
        // Block 60 starts at sample 30720.
        constexpr int changeAtBlock = 60;
        size_t allocations = 0;
        // The same allocation total is passed to all three renders, so a single allocation in any
        // of them fails the check below.
        const auto flat = renderStudioOffline (-1, allocations);
        const auto first = renderStudioOffline (changeAtBlock, allocations);
        const auto second = renderStudioOffline (changeAtBlock, allocations);

        // Two renders of the same automation must match bit for bit.
        EXPECT_EQ (firstDifference (first, second), -1);
        EXPECT_EQ (allocations, 0u) << "the design on the audio thread allocates nothing";

        // 60 × 512 = 30720, the first sample of the block where the gain was written.
        const auto written = changeAtBlock * 512;
        const auto heard = firstDifference (flat, first);
        RecordProperty ("heardAt", heard);
        // The first difference must fall in [30720, 31232), inside block 60. If the renders never
        // differed, firstDifference would give -1 and fail the first check.
        EXPECT_GE (heard, written);
        EXPECT_LT (heard, written + 512);
    }
} // namespace
