/*
 * Drives the processor through parameter changes under a steady input and checks its output in
 * four ways. Each row of a table of jumps applies its setup and then goes to stepratio::measure,
 * whose ratio must not exceed 2. Runs of fast type picks are measured by their largest
 * sample-to-sample step and compared with the same types held steady. Units are switched off,
 * flushed with silence and switched on again, and must then stay below -90 dBFS. A full chain run
 * in 512-sample blocks and in an uneven block pattern must agree to within -80 dB of the output
 * peak.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "support/AudioProbe.h"
#include "support/StepRatio.h"

// What a performer hears when Texture, Motion, Atmosphere or a Stage effect changes
// under a held note: every amount and gain glides, every switch and type crossfades,
// a unit that comes back after a pause starts clean, and none of it depends on how
// the host cuts the audio into blocks.

namespace
{
    // One parameter id and the plain value to hand to audioprobe::setPlain.
    struct Setting
    {
        const char* id;
        float value;
    };

    using Settings = std::vector<Setting>;

    // Sets each entry through audioprobe::setPlain in list order, and an empty list changes
    // nothing. The tests call it before prepareToPlay to build a setup, and also between blocks to
    // flip switches while audio runs.
    void apply (ZorvikAudioProcessor& processor, const Settings& settings)
    {
        for (const auto& s : settings)
            audioprobe::setPlain (processor, s.id, s.value);
    }

    // One row of the jump table: the parameter that moves between first and second, plus the
    // settings applied before measuring. The same id appears in several rows with different
    // setups, so failures are labelled with describe rather than with the id alone.
    struct Jump
    {
        const char* id;
        float first, second;
        Settings setup;   // what must be on for the parameter to be heard
    };

    // Built once, on the first call, as a function-local static and returned by reference, so the
    // first test walks it without copying. Rows with an empty setup rely on the processor's
    // default settings.
    const std::vector<Jump>& parameterJumps()
    {
        using namespace ParamIDs;

        // Values are plain parameter units. Switches use 0 and 1, amounts run from 0 to 100 and
        // gains are in dB. First need not be below second: the high-cut rows go from 0.75 to 0 and
        // from 1 to 0.25.
        static const std::vector<Jump> jumps {
            // Module gains.
            { power_gain_db,  -24.0f, 24.0f, {} },
            { motion_gain_db, -24.0f, 24.0f, {} },
            { atmosphere_gain_db, -24.0f, 24.0f, {} },
            { atmosphere_active, 0.0f, 1.0f, { { atmosphere_gain_db, 12.0f }, { atmosphere_reverb_amount, 100.0f } } },

            // Texture.
            { power_amount, 0.0f, 100.0f, { { power_preset_type, 4.0f } } },
            { power_amount, 0.0f, 100.0f, { { power_preset_type, 1.0f } } },
            { power_amount, 0.0f, 100.0f, { { power_preset_type, 2.0f } } },
            { power_active, 0.0f, 1.0f, { { power_preset_type, 4.0f }, { power_amount, 100.0f }, { power_gain_db, 6.0f } } },
            { power_active, 0.0f, 1.0f, { { power_preset_type, 1.0f }, { power_amount, 100.0f } } },
            { power_preset_type, 0.0f, 4.0f, { { power_amount, 100.0f } } },
            { power_preset_type, 1.0f, 2.0f, { { power_amount, 100.0f } } },
            { power_preset_type, 5.0f, 1.0f, { { power_amount, 100.0f } } },
            { power_post_atmosphere, 0.0f, 1.0f, { { power_preset_type, 4.0f }, { power_amount, 100.0f }, { power_gain_db, 6.0f } } },

            // Motion.
            { motion_amount, 0.0f, 100.0f, { { motion_preset_type, 0.0f } } },
            { motion_amount, 0.0f, 100.0f, { { motion_preset_type, 1.0f } } },
            { motion_amount, 0.0f, 100.0f, { { motion_preset_type, 2.0f } } },
            { motion_amount, 0.0f, 100.0f, { { motion_preset_type, 3.0f } } },
            { motion_active, 0.0f, 1.0f, { { motion_preset_type, 3.0f }, { motion_amount, 100.0f }, { motion_gain_db, 6.0f } } },
            { motion_preset_type, 0.0f, 3.0f, { { motion_amount, 100.0f } } },
            { motion_preset_type, 1.0f, 2.0f, { { motion_amount, 100.0f } } },

            // Atmosphere sends.
            { atmosphere_reverb_amount, 0.0f, 100.0f, {} },
            { atmosphere_delay_amount, 0.0f, 100.0f, {} },
            { atmosphere_reverb_ducking, 0.0f, 100.0f, { { atmosphere_reverb_amount, 100.0f } } },
            { atmosphere_delay_ducking, 0.0f, 100.0f, { { atmosphere_delay_amount, 100.0f } } },

            // The wet cuts, the reverb's curve and the echo's timing, with the wet signal loud.
            { atmosphere_high_cut, 0.75f, 0.0f, { { atmosphere_reverb_amount, 100.0f } } },
            { atmosphere_high_cut, 1.0f, 0.25f, { { atmosphere_delay_amount, 100.0f }, { atmosphere_bpm, 240.0f }, { atmosphere_delay_rate, 3.0f } } },
            { atmosphere_low_cut, 0.5f, 0.0f, { { atmosphere_reverb_amount, 100.0f } } },
            { atmosphere_low_cut, 0.8f, 0.0f, { { atmosphere_delay_amount, 100.0f }, { atmosphere_bpm, 240.0f }, { atmosphere_delay_rate, 3.0f } } },
            { atmosphere_reverb_curve, 0.0f, 6.0f, { { atmosphere_reverb_amount, 100.0f } } },
            { atmosphere_reverb_curve, 11.0f, 13.0f, { { atmosphere_reverb_amount, 100.0f } } },
            { atmosphere_bpm, 130.0f, 150.0f, { { atmosphere_delay_amount, 100.0f }, { atmosphere_delay_rate, 3.0f } } },
            { atmosphere_bpm, 120.0f, 121.0f, { { atmosphere_delay_amount, 100.0f }, { atmosphere_delay_rate, 3.0f } } },
            { atmosphere_delay_rate, 2.0f, 3.0f, { { atmosphere_delay_amount, 100.0f }, { atmosphere_bpm, 240.0f } } },
            { atmosphere_delay_on, 0.0f, 1.0f, { { atmosphere_delay_amount, 100.0f }, { atmosphere_bpm, 240.0f }, { atmosphere_delay_rate, 3.0f } } },
            { atmosphere_delay_stereo, 0.0f, 1.0f, { { atmosphere_delay_amount, 100.0f }, { atmosphere_bpm, 240.0f }, { atmosphere_delay_rate, 3.0f } } },
            { atmosphere_reverb_on, 0.0f, 1.0f, { { atmosphere_reverb_amount, 100.0f } } },

            // The compressor's curves, pressing hard.
            { control_compressor_curve, 0.0f, 6.0f, { { control_compressor_macro, 80.0f } } },
            { control_compressor_curve, 2.0f, 5.0f, { { control_compressor_macro, 80.0f } } },

            // Stage amounts, each with its switch on.
            { stage_megaphone_amount, 0.0f, 100.0f, { { stage_megaphone_on, 1.0f } } },
            { stage_telephone_amount, 0.0f, 100.0f, { { stage_telephone_on, 1.0f } } },
            { stage_super_reverb_amount, 0.0f, 100.0f, { { stage_super_reverb_on, 1.0f } } },
            { stage_pitch_stereo_amount, 0.0f, 100.0f, { { stage_pitch_stereo_on, 1.0f } } },
            { stage_chipmunk_amount, 0.0f, 100.0f, { { stage_chipmunk_on, 1.0f } } },
            { stage_spooky_amount, 0.0f, 100.0f, { { stage_spooky_on, 1.0f } } },
            { stage_male_to_female_amount, 0.0f, 100.0f, { { stage_male_to_female_on, 1.0f } } },
            { stage_female_to_male_amount, 0.0f, 100.0f, { { stage_female_to_male_on, 1.0f } } },

            // Stage switches at full amount.
            { stage_megaphone_on, 0.0f, 1.0f, {} },
            { stage_telephone_on, 0.0f, 1.0f, {} },
            { stage_super_reverb_on, 0.0f, 1.0f, {} },
            { stage_pitch_stereo_on, 0.0f, 1.0f, {} },
            { stage_chipmunk_on, 0.0f, 1.0f, {} },
            { stage_spooky_on, 0.0f, 1.0f, {} },
            { stage_male_to_female_on, 0.0f, 1.0f, {} },
            { stage_female_to_male_on, 0.0f, 1.0f, {} },
        };

        return jumps;
    }

    // Joins the jump's id text and its two values with " <-> ", then appends ", id value" for each
    // setup entry. The result goes into failure messages and the printed log.
    juce::String describe (const Jump& jump)
    {
        auto text = juce::String (jump.id) + " " + juce::String (jump.first) + " <-> " + juce::String (jump.second);

        for (const auto& s : jump.setup)
            text << ", " << s.id << " " << s.value;

        return text;
    }

    /** A voice-like signal: two tones a little apart on each side and some noise. */
    juce::AudioBuffer<float> voiceLike (double rate, int numSamples)
    {
        // Stereo buffer of numSamples. The fixed Random seed of 11 gives the same noise on every
        // call, so both runs of the block-size test get identical input.
        juce::AudioBuffer<float> signal (2, numSamples);
        juce::Random random (11);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                // Time in seconds of sample i, which drives both sine terms.
                const auto t = (double) i / rate;
                // The peak can be at most 0.2 + 0.1 + 0.02 = 0.32, well inside ±1. Both channels
                // share the 196 Hz tone, while the second tone is 1230 Hz on channel 0 and 870 Hz
                // on channel 1, which gives the sides different content.
                signal.setSample (ch, i, (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 196.0 * t)
                                                  + 0.1 * std::sin (juce::MathConstants<double>::twoPi * (ch == 0 ? 1230.0 : 870.0) * t))
                                             + 0.02f * (random.nextFloat() * 2.0f - 1.0f));
            }

        return signal;
    }
} // namespace

//==============================================================================
TEST (EffectChanges, EveryJumpBetweenExtremesGlidesOrCrossfades)
{
    // A unit that starts from clear lines waits for them to fill before it fades in,
    // so the window reaches well past the usual 20 ms after each jump.
    stepratio::Settings settings;
    // Only the post-jump window is changed; every other field keeps its stepratio::Settings
    // default.
    settings.samplesAfterJump = 3360;

    for (const auto& jump : parameterJumps())
    {
        // The lambda applies the row's setup to the processor that stepratio::measure hands it.
        // Measure then moves jump.id between first and second and returns a ratio, which passes at
        // 2 or below.
        const auto ratio = stepratio::measure ([&jump] (ZorvikAudioProcessor& p) { apply (p, jump.setup); },
                                               jump.id, jump.first, jump.second, settings);
        EXPECT_LE (ratio, 2.0f) << describe (jump);
        // Every ratio is printed, passing or not, so the margin of each row shows in the log.
        std::cout << "step ratio " << ratio << "  " << describe (jump) << std::endl;
    }
}

TEST (EffectChanges, ATypePickedDuringATypeFadeWaitsForIt)
{
    // Three types picked a couple of blocks apart, again and again: the third pick
    // comes while the fade to the second one still runs. Each run of picks must move
    // as smoothly as a single change, measured against the steady sound of each type.
    using namespace ParamIDs;

    // Picks are the type values set one after another within a run. The setup is applied before
    // the starting type is set.
    struct Case { const char* id; std::vector<float> picks; Settings setup; };

    const Case cases[] = {
        { power_preset_type, { 0.0f, 1.0f, 2.0f }, { { power_amount, 100.0f } } },
        { power_preset_type, { 4.0f, 1.0f, 5.0f }, { { power_amount, 100.0f } } },
        { power_preset_type, { 3.0f, 0.0f, 3.0f }, { { power_amount, 100.0f } } },
        { motion_preset_type, { 0.0f, 2.0f, 3.0f }, { { motion_amount, 100.0f } } },
        { motion_preset_type, { 3.0f, 1.0f, 0.0f }, { { motion_amount, 100.0f } } },
    };

    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    constexpr int blocksBetweenPicks = 2;
    constexpr int blocksBetweenRuns = 60;
    constexpr int numRuns = 6;
    // 60 × 7 × 128 = 53760 samples: one 60-block lead-in (run 0), then one 60-block stretch for
    // each of the 6 runs.
    constexpr int total = blocksBetweenRuns * (numRuns + 1) * blockSize;

    // The largest sample step from the first pick of each run to 4000 samples later.
    const auto largestStep = [&] (const Case& c, int heldPick)
    {
        // A fresh processor on every call, so the held and the picked measurements start from the
        // same state.
        ZorvikAudioProcessor processor;
        apply (processor, c.setup);
        // A heldPick of 0 or more fixes that type for the whole signal, and the schedule below
        // then sets nothing. A heldPick of -1 starts on the first pick and enables the schedule.
        audioprobe::setPlain (processor, c.id, c.picks[heldPick >= 0 ? (size_t) heldPick : 0]);
        processor.prepareToPlay (rate, blockSize);

        // The tone buffer is processed in place, so after the loop it holds the processor's
        // output.
        auto output = audioprobe::sine (rate, 440.0, 0.125f, total);
        juce::MidiBuffer midi;
        float largest = 0.0f;

        for (int n = 0; n * blockSize < total; ++n)
        {
            // Block n falls in run n / 60 at offset n % 60. For example, block 125 is run 2 at
            // offset 5.
            const auto run = n / blocksBetweenRuns;
            const auto inRun = n % blocksBetweenRuns;

            // Picks fire only in the picked case and never in run 0, which lets the start type
            // settle. They come at offsets 0, 2 and 4 for three picks. Offset 6 gives 6 / 2 = 3,
            // past the end of the list, so nothing more is set.
            if (heldPick < 0 && run > 0 && inRun % blocksBetweenPicks == 0 && inRun / blocksBetweenPicks < (int) c.picks.size())
            {
                // Runs alternate in direction, so each one starts from where the last ended.
                const auto k = (size_t) (inRun / blocksBetweenPicks);
                // Odd runs step forward and even runs backward. With picks {0, 1, 2}, run 1 sets
                // 0, 1, 2 and run 2 sets 2, 1, 0, so each run opens on the value already in place.
                audioprobe::setPlain (processor, c.id, c.picks[run % 2 == 1 ? k : c.picks.size() - 1 - k]);
            }

            // A non-owning view of output's channels from sample n × 128, 128 samples long. 53760
            // / 128 = 420, so every block is full.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, n * blockSize, blockSize);
            processor.processBlock (block, midi);
        }

        // Each run's window starts at that run's first block and spans 4000 samples, about 31
        // blocks. That covers all three picks, the last of which comes at offset 4 (sample 512).
        // The start index is at least 7680, so i - 1 is always valid.
        for (int run = 1; run <= numRuns; ++run)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = run * blocksBetweenRuns * blockSize; i < run * blocksBetweenRuns * blockSize + 4000; ++i)
                    largest = juce::jmax (largest, std::abs (output.getSample (ch, i) - output.getSample (ch, i - 1)));

        return largest;
    };

    for (const auto& c : cases)
    {
        // Starts tiny instead of zero, so the division below never divides by zero even if every
        // held type is silent.
        auto steady = 1.0e-9f;

        // The reference is the largest step of any single held type, taken over the same windows,
        // where no parameter changes.
        for (int k = 0; k < (int) c.picks.size(); ++k)
            steady = juce::jmax (steady, largestStep (c, k));

        // The picked runs' largest step over the steady reference. A run of picks passes when it
        // is no rougher than twice any single type.
        const auto ratio = largestStep (c, -1) / steady;
        juce::String picks;

        for (auto pick : c.picks)
            picks << pick << " ";

        EXPECT_LE (ratio, 2.0f) << c.id << " " << picks;
        std::cout << "step ratio " << ratio << "  " << c.id << " picks " << picks << std::endl;
    }
}

TEST (EffectChanges, AUnitSwitchedOnInSilenceGivesSilence)
{
    // Switched off while the voice sounds, then on again once everything is silent:
    // nothing the unit held from before may come out.
    using namespace ParamIDs;

    // A label for the output, the settings that enable the unit, and the settings that disable it.
    struct Case { const char* what; Settings on; Settings off; };

    const Case cases[] = {
        { "Stage Megaphone",  { { stage_megaphone_on, 1.0f } }, { { stage_megaphone_on, 0.0f } } },
        { "Stage Telephone",  { { stage_telephone_on, 1.0f } }, { { stage_telephone_on, 0.0f } } },
        { "Stage Pitch Stereo", { { stage_pitch_stereo_on, 1.0f } }, { { stage_pitch_stereo_on, 0.0f } } },
        { "Stage Chipmunk",   { { stage_chipmunk_on, 1.0f } }, { { stage_chipmunk_on, 0.0f } } },
        { "Stage Female to Male", { { stage_female_to_male_on, 1.0f } }, { { stage_female_to_male_on, 0.0f } } },
        { "Texture Telephone", { { power_preset_type, 1.0f }, { power_amount, 100.0f }, { power_active, 1.0f } },
                               { { power_active, 0.0f } } },
        { "Texture Telephone by its amount", { { power_preset_type, 1.0f }, { power_amount, 100.0f } },
                                             { { power_amount, 0.0f } } },
        { "Texture Stage Width", { { power_preset_type, 2.0f }, { power_amount, 100.0f }, { power_active, 1.0f } },
                                 { { power_active, 0.0f } } },
        { "Motion Twin Voice", { { motion_preset_type, 0.0f }, { motion_amount, 100.0f }, { motion_active, 1.0f } },
                               { { motion_active, 0.0f } } },
        { "Motion Wild Motion by its amount", { { motion_preset_type, 1.0f }, { motion_amount, 100.0f } },
                                              { { motion_amount, 0.0f } } },
        { "Motion Shimmer", { { motion_preset_type, 2.0f }, { motion_amount, 100.0f }, { motion_active, 1.0f } },
                            { { motion_active, 0.0f } } },
        { "Motion Sweep", { { motion_preset_type, 3.0f }, { motion_amount, 100.0f }, { motion_active, 1.0f } },
                          { { motion_active, 0.0f } } },
    };

    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    // 24000 samples is half a second at 48 kHz. The same buffer is copied in for each loud pass.
    const auto loud = voiceLike (rate, 24000);

    for (const auto& c : cases)
    {
        ZorvikAudioProcessor processor;
        apply (processor, c.on);
        processor.prepareToPlay (rate, blockSize);

        // Copies loud, so the source survives being processed in place.
        auto block = loud;
        // Half a second of signal with the unit on fills whatever internal state it keeps.
        audioprobe::runThrough (processor, block, blockSize);

        // Off mid-signal: the last loud block still sounds when the switch goes.
        apply (processor, c.off);
        block = loud;
        audioprobe::runThrough (processor, block, blockSize);

        // Half a second of zeros with the unit off, during which any tail from the loud signal has
        // time to ring out.
        juce::AudioBuffer<float> silence (2, 24000);
        silence.clear();
        audioprobe::runThrough (processor, silence, blockSize);

        apply (processor, c.on);
        // Cleared again because the previous pass wrote the processor's output into silence. Only
        // this last pass, with the unit back on, is measured.
        silence.clear();
        audioprobe::runThrough (processor, silence, blockSize);

        // Peak over both channels of the final pass. -90 dB is a gain of about 3.2e-5.
        const auto peak = juce::jmax (silence.getMagnitude (0, 0, silence.getNumSamples()),
                                      silence.getMagnitude (1, 0, silence.getNumSamples()));
        EXPECT_LT (peak, juce::Decibels::decibelsToGain (-90.0f))
            << c.what << ": " << juce::Decibels::gainToDecibels (peak) << " dBFS";
        std::cout << "switched on in silence: " << c.what << ": " << juce::Decibels::gainToDecibels (peak) << " dBFS" << std::endl;
    }
}

TEST (EffectChanges, OutputDoesNotDependOnTheHostsBlockSizes)
{
    // Every voice effect on, each Motion type in turn: 512-sample blocks against an
    // uneven pattern of block sizes must give the same audio.
    using namespace ParamIDs;

    // Every module and Stage effect on at middle settings, so the comparison covers every path.
    // The Motion type is set separately in each loop.
    const Settings everything {
        { control_active, 1.0f }, { character_active, 1.0f }, { power_active, 1.0f }, { motion_active, 1.0f },
        { atmosphere_active, 1.0f }, { atmosphere_reverb_on, 1.0f }, { atmosphere_delay_on, 1.0f },
        { control_gate_amount, 50.0f }, { control_compressor_macro, 50.0f }, { control_color_amount, 50.0f },
        { character_low_gain, 3.0f }, { character_mid_gain, -2.0f }, { character_high_gain, 4.0f },
        { character_air_gain, 50.0f },
        { power_preset_type, 4.0f }, { power_amount, 50.0f }, { motion_amount, 70.0f },
        { atmosphere_reverb_amount, 40.0f }, { atmosphere_reverb_ducking, 30.0f },
        { atmosphere_delay_amount, 40.0f }, { atmosphere_delay_ducking, 30.0f }, { atmosphere_reverb_decay, 3.0f },
        { stage_megaphone_on, 1.0f }, { stage_megaphone_amount, 30.0f },
        { stage_telephone_on, 1.0f }, { stage_telephone_amount, 30.0f },
        { stage_super_reverb_on, 1.0f }, { stage_super_reverb_amount, 30.0f },
        { stage_pitch_stereo_on, 1.0f }, { stage_pitch_stereo_amount, 50.0f },
        { stage_chipmunk_on, 1.0f }, { stage_chipmunk_amount, 30.0f },
        { stage_spooky_on, 1.0f }, { stage_spooky_amount, 30.0f },
        { stage_male_to_female_on, 1.0f }, { stage_male_to_female_amount, 30.0f },
        { stage_female_to_male_on, 1.0f }, { stage_female_to_male_amount, 30.0f },
    };

    // Cycled sizes that sum to 1034. A size of 1 gives single-sample blocks, and no size exceeds
    // the 512 passed to prepareToPlay.
    const int pattern[] { 1, 333, 64, 7, 500, 129 };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int type = 0; type < 4; ++type)
        {
            // One second of input at each rate. Both runs start from copies of it and are
            // processed in place.
            const auto input = voiceLike (rate, (int) rate);
            juce::AudioBuffer<float> outputs[2] { input, input };

            for (int run = 0; run < 2; ++run)
            {
                // Each run builds its own processor with identical settings, so the only
                // difference between runs is how the audio is sliced.
                ZorvikAudioProcessor processor;
                apply (processor, everything);
                audioprobe::setPlain (processor, motion_preset_type, (float) type);
                processor.prepareToPlay (rate, 512);

                auto& output = outputs[run];
                juce::MidiBuffer midi;

                for (int start = 0, k = 0; start < output.getNumSamples(); ++k)
                {
                    // Run 0 uses 512 throughout and run 1 cycles through pattern. The final block
                    // is trimmed to what remains: at 44100 Hz, 86 full blocks cover 44032 samples,
                    // so run 0's last block is 68.
                    const auto length = juce::jmin (run == 0 ? 512 : pattern[k % 6], output.getNumSamples() - start);
                    juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
                    processor.processBlock (block, midi);
                    start += length;
                }
            }

            // Worst sample-wise difference between the runs, and the peak of the 512-block run
            // used to scale it.
            float worst = 0.0f, peak = 0.0f;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    worst = juce::jmax (worst, std::abs (outputs[0].getSample (ch, i) - outputs[1].getSample (ch, i)));
                    peak = juce::jmax (peak, std::abs (outputs[0].getSample (ch, i)));
                }

            // A near-silent output would make the ratio meaningless. A failure here ends the whole
            // test, not just this rate and type.
            ASSERT_GT (peak, 0.01f);
            // The difference relative to the peak in dB, floored at -200 when the runs match
            // exactly. -80 dB is a ratio of 1e-4.
            const auto db = juce::Decibels::gainToDecibels (worst / peak, -200.0f);
            EXPECT_LT (db, -80.0f) << rate << " Hz, Motion type " << type;
            std::cout << "block sizes: " << rate << " Hz, Motion type " << type << ": " << db << " dB" << std::endl;
        }
    }
}
