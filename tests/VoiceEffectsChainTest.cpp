/*
 * Tests the voice effects chain (Texture, Motion and the Stage effects) by rendering test audio
 * through a freshly prepared processor and comparing it with a reference render or with a measured
 * level, frequency or allocation count. Helpers in the anonymous namespace set parameters, build a
 * repeatable voice-like signal, render it in fixed-size blocks and compare buffers sample by
 * sample. Each test builds its own processors, so no state is shared between tests. Where settings
 * change mid-run, the tests apply them between blocks on a processor that is already prepared.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/effects/OutputLimiter.h"
#include "support/AllocationCounter.h"
#include "support/AudioProbe.h"

// Texture, Motion and the Stage effects as a host hears them: through the processor,
// driven by their parameters.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // One parameter assignment, as a parameter ID and the value handed to audioprobe::setPlain.
    struct Setting
    {
        const char* id;
        float value;
    };

    using Settings = std::vector<Setting>;

    // Settings are applied before prepareToPlay, so the processor is prepared with those values
    // already in place rather than changing them mid-stream.
    std::unique_ptr<ZorvikAudioProcessor> makeProcessor (const Settings& settings = {})
    {
        auto processor = std::make_unique<ZorvikAudioProcessor>();

        for (const auto& s : settings)
            audioprobe::setPlain (*processor, s.id, s.value);

        processor->prepareToPlay (rate, blockSize);
        return processor;
    }

    // Changes parameters on an already prepared processor, so that the next block processed hears
    // the new values.
    void apply (ZorvikAudioProcessor& processor, const Settings& settings)
    {
        for (const auto& s : settings)
            audioprobe::setPlain (processor, s.id, s.value);
    }

    /** A voice-like test signal: two tones and a little noise. */
    juce::AudioBuffer<float> testSignal (int numSamples, float level = 0.3f)
    {
        // Two channels. The 220 Hz tone is shared, while the second tone differs per channel (1370
        // Hz left, 990 Hz right), so stereo effects have distinct channels to work on. The peak is
        // at most level times (0.6 + 0.3 + 0.1), so 0.9 at a level of 0.9.
        juce::AudioBuffer<float> signal (2, numSamples);
        // The fixed seed makes every call return the same samples, which the bit-exact and
        // reference comparisons depend on.
        juce::Random random (17);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = (double) i / rate;
                signal.setSample (ch, i, level * (float) (0.6 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                                          + 0.3 * std::sin (juce::MathConstants<double>::twoPi * (ch == 0 ? 1370.0 : 990.0) * t))
                                             + level * 0.1f * (random.nextFloat() * 2.0f - 1.0f));
            }

        return signal;
    }

    juce::AudioBuffer<float> render (const Settings& settings, const juce::AudioBuffer<float>& input)
    {
        auto processor = makeProcessor (settings);
        // Copying keeps the caller's input untouched, so one input buffer can be rendered under
        // many settings.
        auto output = input;
        audioprobe::runThrough (*processor, output, blockSize);
        return output;
    }

    // Returns the largest absolute sample difference over a's channels and samples from start
    // onward. b must have at least as many channels and samples as a.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
    {
        float largest = 0.0f;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = start; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        return largest;
    }

    // Parallel to stageAmounts: index i of each array belongs to the same Stage effect, so the two
    // orders must stay matched.
    const char* const stageSwitches[] = { ParamIDs::stage_megaphone_on, ParamIDs::stage_telephone_on,
                                          ParamIDs::stage_super_reverb_on, ParamIDs::stage_pitch_stereo_on,
                                          ParamIDs::stage_chipmunk_on, ParamIDs::stage_spooky_on,
                                          ParamIDs::stage_male_to_female_on, ParamIDs::stage_female_to_male_on };

    const char* const stageAmounts[] = { ParamIDs::stage_megaphone_amount, ParamIDs::stage_telephone_amount,
                                         ParamIDs::stage_super_reverb_amount, ParamIDs::stage_pitch_stereo_amount,
                                         ParamIDs::stage_chipmunk_amount, ParamIDs::stage_spooky_amount,
                                         ParamIDs::stage_male_to_female_amount, ParamIDs::stage_female_to_male_amount };
} // namespace

//==============================================================================
TEST (VoiceEffectsChain, EveryEffectOffOrAtZeroAmountIsBitExact)
{
    // The reference has Texture and Motion at amount 0 and every Stage effect off;
    // each case below must not change a single sample of it.
    struct Case { juce::String what; Settings settings; };
    // Each case renders on a fresh processor through render, so no case inherits state from
    // another.
    std::vector<Case> cases;

    // Covers Texture types 0 to 5 and, below, Motion types 0 to 3.
    for (int type = 0; type <= 5; ++type)
        cases.push_back ({ "Texture type " + juce::String (type) + " at amount 0",
                           { { ParamIDs::power_preset_type, (float) type }, { ParamIDs::power_amount, 0.0f } } });

    // Full amount, a non-zero type and -12 dB of gain are all set here, so any leak past the off
    // switch would change samples.
    cases.push_back ({ "Texture off: neither its effect nor its gain",
                       { { ParamIDs::power_active, 0.0f }, { ParamIDs::power_preset_type, 4.0f },
                         { ParamIDs::power_amount, 100.0f }, { ParamIDs::power_gain_db, -12.0f } } });

    for (int type = 0; type <= 3; ++type)
        cases.push_back ({ "Motion type " + juce::String (type) + " at amount 0",
                           { { ParamIDs::motion_preset_type, (float) type }, { ParamIDs::motion_amount, 0.0f } } });

    cases.push_back ({ "Motion off: neither its effect nor its gain",
                       { { ParamIDs::motion_active, 0.0f }, { ParamIDs::motion_preset_type, 2.0f },
                         { ParamIDs::motion_amount, 100.0f }, { ParamIDs::motion_gain_db, -12.0f } } });

    Settings allOnAtZero;

    for (size_t i = 0; i < std::size (stageSwitches); ++i)
    {
        // Turns one effect on with its amount at 0. The pair is also appended to allOnAtZero, so
        // the final case has all eight pairs (16 settings) together.
        const Settings onAtZero { { stageSwitches[i], 1.0f }, { stageAmounts[i], 0.0f } };
        cases.push_back ({ juce::String (stageSwitches[i]) + " on at amount 0", onAtZero });
        allOnAtZero.insert (allOnAtZero.end(), onAtZero.begin(), onAtZero.end());
    }

    cases.push_back ({ "every Stage effect on at amount 0", allOnAtZero });

    // 24000 samples is half a second at 48 kHz.
    const auto input = testSignal (24000);
    const auto reference = render ({}, input);

    // Exact equality to 0 is required, not a tolerance.
    for (const auto& c : cases)
        EXPECT_EQ (largestDifference (render (c.settings, input), reference), 0.0f) << c.what;
}

TEST (VoiceEffectsChain, TextureGainAppliesWithTheModuleOn)
{
    // A low level of 0.1 keeps the boosted signal, at about 0.2, small.
    const auto input = testSignal (12000, 0.1f);
    const auto reference = render ({}, input);
    const auto louder = render ({ { ParamIDs::power_gain_db, 6.0f } }, input);

    // +6 dB gives a factor of 10^(6/20), about 1.995. Every sample of the louder render must match
    // the reference times that factor to within 1e-5.
    const auto expectedGain = std::pow (10.0f, 6.0f / 20.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (louder.getSample (ch, i), expectedGain * reference.getSample (ch, i), 1.0e-5f) << i;
}

TEST (VoiceEffectsChain, TextureCanRunAfterTheAtmosphere)
{
    // A quiet Atmosphere output makes the order audible: shaping first and then
    // turning down stays quiet; turning down first and then shaping lifts the quiet
    // signal by the drive.
    const Settings common { { ParamIDs::power_preset_type, 4.0f }, { ParamIDs::power_amount, 100.0f },
                            { ParamIDs::atmosphere_gain_db, -24.0f } };

    // The two settings lists differ only in power_post_atmosphere, so any difference between the
    // renders comes from the order alone.
    auto before = common, after = common;
    after.push_back ({ ParamIDs::power_post_atmosphere, 1.0f });

    const auto input = audioprobe::sine (rate, 220.0, 0.5f, 24000);
    const auto textureFirst = render (before, input);
    const auto textureLast = render (after, input);

    // The peak is taken on channel 0 over samples 12000 to 23999, the second half of the render.
    const auto peakFirst = textureFirst.getMagnitude (0, 12000, 12000);
    const auto peakLast = textureLast.getMagnitude (0, 12000, 12000);

    // -24 dB is a factor of about 0.063, so the expected peak is about 0.061, give or take 0.01.
    EXPECT_NEAR (peakFirst, 0.96f * std::pow (10.0f, -24.0f / 20.0f), 0.01f);
    EXPECT_GT (peakLast, 1.7f * peakFirst);
}

TEST (VoiceEffectsChain, StagePitchEffectsMoveASineToTheirInterval)
{
    // The two-head shifter puts a steady tone on a comb of frequencies spaced
    // |1 - ratio| / 40 ms apart; what comes out is the one nearest the target, at
    // most half a spacing away (for 440 Hz, 10 to 17 cents).
    struct Case { const char* switchID; float semitones; };

    const Case cases[] = { { ParamIDs::stage_chipmunk_on, 8.0f },
                           { ParamIDs::stage_male_to_female_on, 5.0f },
                           { ParamIDs::stage_female_to_male_on, -5.0f },
                           { ParamIDs::stage_spooky_on, -6.0f } };

    // 144000 samples is three seconds. The measurement below reads channel 0 from sample 72000,
    // the second half.
    const auto input = audioprobe::sine (rate, 440.0, 0.3f, 144000);

    for (const auto& c : cases)
    {
        const auto output = render ({ { c.switchID, 1.0f } }, input);

        // Worked example for Chipmunk (+8 semitones): the ratio is about 1.587 and the target
        // about 698.5 Hz. The search band is 558.8 to 873.1 Hz, and the tolerance is 0.587 / 0.08
        // + 0.2, about 7.5 Hz.
        const auto ratio = std::pow (2.0, c.semitones / 12.0);
        const auto target = 440.0 * ratio;
        const auto measured = audioprobe::strongestFrequency (output.getReadPointer (0) + 72000, rate, target * 0.8, target * 1.25);

        EXPECT_NEAR (measured, target, std::abs (1.0 - ratio) / (2.0 * 0.04) + 0.2)
            << c.switchID << ": " << audioprobe::centsBetween (measured, target) << " cents";
    }
}

TEST (VoiceEffectsChain, EffectsThatSatOutDoNotReplayOldAudio)
{
    // Loud audio with an effect running, then silence while it sits out, then the
    // effect again over silence. Compared with a run where the effect never ran,
    // nothing from the loud part may come back.
    struct Case { const char* what; Settings running; Settings sittingOut; };

    // In each case the sittingOut settings switch the effect out by another type, amount 0 or the
    // module switch, and reapplying running brings it back.
    const Case cases[] = {
        { "Shimmer, then Sweep, then Shimmer",
          { { ParamIDs::motion_preset_type, 2.0f }, { ParamIDs::motion_amount, 100.0f } },
          { { ParamIDs::motion_preset_type, 3.0f } } },
        { "Twin Voice, then Shimmer, then Twin Voice",
          { { ParamIDs::motion_preset_type, 0.0f }, { ParamIDs::motion_amount, 100.0f } },
          { { ParamIDs::motion_preset_type, 2.0f } } },
        { "Wild Motion, then amount 0, then Wild Motion",
          { { ParamIDs::motion_preset_type, 1.0f }, { ParamIDs::motion_amount, 100.0f } },
          { { ParamIDs::motion_amount, 0.0f } } },
        { "Shimmer, then Motion off, then Shimmer",
          { { ParamIDs::motion_preset_type, 2.0f }, { ParamIDs::motion_amount, 100.0f }, { ParamIDs::motion_active, 1.0f } },
          { { ParamIDs::motion_active, 0.0f } } },
        { "Stage Width, then Amber Drive, then Stage Width",
          { { ParamIDs::power_preset_type, 2.0f }, { ParamIDs::power_amount, 100.0f } },
          { { ParamIDs::power_preset_type, 0.0f } } },
        { "Pitch Stereo on, off, on",
          { { ParamIDs::stage_pitch_stereo_on, 1.0f } },
          { { ParamIDs::stage_pitch_stereo_on, 0.0f } } },
        { "Chipmunk on, off, on",
          { { ParamIDs::stage_chipmunk_on, 1.0f } },
          { { ParamIDs::stage_chipmunk_on, 0.0f } } },
    };

    const auto loud = testSignal (12000, 0.8f);
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();

    for (const auto& c : cases)
    {
        auto withEffect = makeProcessor (c.running);
        // The second processor starts with the effect already sat out, so it hears the same audio
        // and setting changes without the effect ever running.
        auto neverRan = makeProcessor (c.sittingOut);

        // Both processors get 12000 loud samples, then the sittingOut settings, then 24000 silent
        // samples. Applying sittingOut again to neverRan changes nothing but keeps the two
        // histories alike.
        for (auto* p : { withEffect.get(), neverRan.get() })
        {
            auto block = loud;
            audioprobe::runThrough (*p, block, blockSize);
            auto quiet = silence;
            apply (*p, c.sittingOut);
            audioprobe::runThrough (*p, quiet, blockSize);
        }

        // Only withEffect gets its effect back. Both then process silence, and any leftover loud
        // audio in withEffect would exceed the 1e-4 limit.
        apply (*withEffect, c.running);

        auto again = silence;
        auto reference = silence;
        audioprobe::runThrough (*withEffect, again, blockSize);
        audioprobe::runThrough (*neverRan, reference, blockSize);

        EXPECT_LT (largestDifference (again, reference), 1.0e-4f) << c.what;
    }
}

TEST (VoiceEffectsChain, EverythingAtOnceStaysUnderTheLimiterCeiling)
{
    // Input gain and module gains are pushed to their boosts here. The Stage effects below are
    // switched on at whatever amounts the processor starts with.
    Settings everything { { ParamIDs::global_input_gain_db, 12.0f },
                          { ParamIDs::power_preset_type, 4.0f }, { ParamIDs::power_amount, 100.0f }, { ParamIDs::power_gain_db, 24.0f },
                          { ParamIDs::motion_preset_type, 1.0f }, { ParamIDs::motion_amount, 100.0f }, { ParamIDs::motion_gain_db, 24.0f } };

    for (const auto* id : stageSwitches)
        everything.push_back ({ id, 1.0f });

    // One second of a signal peaking near 0.9, so the input alone is close to full scale before
    // any gain is applied.
    const auto output = render (everything, testSignal (48000, 0.9f));
    // Converts the limiter's ceiling from dB to a linear gain. The check allows 1e-4 above it and
    // covers every sample, including the start of the render.
    const auto ceiling = juce::Decibels::decibelsToGain (OutputLimiter::ceilingDb);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE (output.getMagnitude (ch, 0, output.getNumSamples()), ceiling + 1.0e-4f) << "channel " << ch;
}

TEST (VoiceEffectsChain, TextureMotionAndStageAllocateNothingWhileProcessing)
{
    if (! testsupport::countsMallocCalls())
        GTEST_SKIP() << "only operator new is counted in this build";

    auto processor = makeProcessor();
    const auto input = testSignal (blockSize * 4);
    juce::MidiBuffer midi;

    // 6 Texture steps, 4 Motion steps, then 8 steps switching Stage effects on one at a time and 8
    // switching them off, 26 in all.
    std::vector<Settings> steps;

    for (int type = 0; type <= 5; ++type)
        steps.push_back ({ { ParamIDs::power_preset_type, (float) type }, { ParamIDs::power_amount, 70.0f },
                           { ParamIDs::power_post_atmosphere, (float) (type % 2) } });

    for (int type = 0; type <= 3; ++type)
        steps.push_back ({ { ParamIDs::motion_preset_type, (float) type }, { ParamIDs::motion_amount, 60.0f } });

    for (const auto* id : stageSwitches)
        steps.push_back ({ { id, 1.0f } });

    for (const auto* id : stageSwitches)
        steps.push_back ({ { id, 0.0f } });

    for (const auto& step : steps)
    {
        apply (*processor, step);

        // Each step is followed by four blocks of processing, so changes that take effect over
        // several blocks are also checked.
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            // The block buffer is allocated before the counter exists, so only allocations made
            // inside processBlock are counted.
            juce::AudioBuffer<float> block (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, blockSize);

            testsupport::ScopedAllocationCount count;
            processor->processBlock (block, midi);
            // ASSERT ends the test at the first block that allocates. The message names the first
            // setting of the step that caused it.
            ASSERT_EQ (count.get(), 0u) << "after setting " << step.front().id;
        }
    }
}
