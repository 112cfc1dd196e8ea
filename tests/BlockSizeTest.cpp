/*
 * Renders every case in blocks of 480 as the reference, then renders it again in blocks of 1, 64
 * and 1024 and in an uneven seeded run, and requires every render to match the reference to the
 * bit. Every render builds a fresh processor, applies the case's settings, and prepares it for the
 * largest block. It then cuts the input into blocks that always end on the sample of the next
 * parameter change or bypass switch, so every pattern applies each change at the same sample.
 * Cases cover each module alone, each Stage effect alone, gains and bypass, everything on at once,
 * offline, Studio Mode, 44.1 and 96 kHz, and a pause of true silence.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "support/AudioProbe.h"
#include "support/SpeechLike.h"

#include <vector>

// The host decides where its blocks begin and end; the voice that comes out must not
// notice. One input with the same changes on the same samples, cut into blocks of 1,
// 64, 480 and 1024 samples and into an uneven run of sizes, must give the same output
// to the bit, live and offline. A difference of one rounding is not small here: a
// pitch shifter's splice or a gate's threshold downstream turns it into an audible one.

namespace
{
    // Passed to prepareToPlay, and no block in any pattern is longer than this.
    constexpr int largestBlock = 1024;

    struct Setting
    {
        const char* id;
        float value;
    };

    /** A parameter set on a sample; a null id switches the host's bypass to the value. */
    struct Move
    {
        double seconds;
        const char* id;
        float value;
    };

    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        std::vector<Move> moves;
        // Sets non-realtime processing before prepareToPlay.
        bool offline = false;
        // Selects quality mode 1 instead of 0 for the render.
        bool studioMode = false;
        double sampleRate = 48000.0;
        double pauseSeconds = 0.0;   // silence, to the bit, from 1 s on: the render is that much longer
    };

    // Start of the pause in seconds, for the cases that have one.
    constexpr double pauseStart = 1.0;

    /** Speech on the left, the same a little quieter and later on the right, with a
        low bed of noise of its own on each side, after a stretch of near silence that
        keeps the gate shut; then, for a case that asks for one, a pause of true
        silence, long enough for the tails to come to rest. */
    juce::AudioBuffer<float> input (double sampleRate, int numSamples, double pauseSeconds)
    {
        // The speech source is mono and is read from channel 0 only.
        const auto speech = testsupport::speechLike (sampleRate, numSamples);
        juce::AudioBuffer<float> signal (2, numSamples);
        juce::Random random (5);
        // The first 0.3 s has only the noise bed; the right side starts 14 samples later than
        // that, at 0.8 of the level.
        const auto quiet = (int) (0.3 * sampleRate);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto left = i < quiet ? 0.0f : speech.getSample (0, i);
            const auto right = i < quiet + 14 ? 0.0f : 0.8f * speech.getSample (0, i - 14);
            // Each side draws its own noise from one seeded stream, so every render gets the same
            // input.
            signal.setSample (0, i, left + 0.001f * (random.nextFloat() * 2.0f - 1.0f));
            signal.setSample (1, i, right + 0.001f * (random.nextFloat() * 2.0f - 1.0f));
        }

        const auto pauseFrom = (int) (pauseStart * sampleRate);
        // Clipped to the buffer's end. At 48 kHz with a 5 s pause in an 8.2 s render, samples
        // 48000 to 287999 are cleared.
        const auto pauseLength = juce::jmin ((int) (pauseSeconds * sampleRate), numSamples - pauseFrom);

        if (pauseLength > 0)
            signal.clear (pauseFrom, pauseLength);

        return signal;
    }

    std::vector<int> sizes (int size)     { return { size }; }

    /** Sizes from 1 to the largest block, in an order that never repeats a pattern. */
    std::vector<int> uneven()
    {
        std::vector<int> result;
        juce::Random random (1024);

        // nextInt (1024) gives 0 to 1023, so each size falls between 1 and largestBlock; 997 sizes
        // are drawn from one fixed seed.
        for (int i = 0; i < 997; ++i)
            result.push_back (1 + random.nextInt (largestBlock));

        return result;
    }

    // Rounds to the nearest sample: 2.701 s at 48 kHz is sample 129648, so the bypass at 2.7 s
    // lasts 48 samples.
    int sampleOf (double seconds, double sampleRate)   { return (int) std::lround (seconds * sampleRate); }

    juce::AudioBuffer<float> render (const Case& c, const std::vector<int>& blockSizes, double seconds)
    {
        ZorvikAudioProcessor processor;
        // Setting the mode first means the settings and prepareToPlay see it.
        processor.setQualityMode (c.studioMode ? 1 : 0);

        for (const auto& s : c.settings)
            audioprobe::setPlain (processor, s.id, s.value);

        processor.setNonRealtime (c.offline);
        processor.prepareToPlay (c.sampleRate, largestBlock);

        auto output = input (c.sampleRate, sampleOf (seconds + c.pauseSeconds, c.sampleRate), c.pauseSeconds);
        juce::MidiBuffer midi;
        bool bypassed = false;
        size_t nextMove = 0, nextSize = 0;

        for (int start = 0; start < output.getNumSamples();)
        {
            // Every move due at or before this block's first sample is applied before the block.
            // Moves must be listed in time order, or a later-listed earlier move waits behind the
            // one before it.
            for (; nextMove < c.moves.size() && sampleOf (c.moves[nextMove].seconds, c.sampleRate) <= start; ++nextMove)
            {
                const auto& move = c.moves[nextMove];

                // A null id only flips the local bypass flag, which chooses between processBlock
                // and processBlockBypassed from this block on.
                if (move.id == nullptr)
                    bypassed = move.value > 0.5f;
                else
                    audioprobe::setPlain (processor, move.id, move.value);
            }

            // The pattern repeats from its start when it runs out; a single-size pattern always
            // gives that size.
            auto length = juce::jmin (blockSizes[nextSize++ % blockSizes.size()], output.getNumSamples() - start);

            // The block is cut short at the next move's sample, so every pattern makes the change
            // on exactly that sample. Because due moves were applied just above, the length stays
            // positive.
            if (nextMove < c.moves.size())
                length = juce::jmin (length, sampleOf (c.moves[nextMove].seconds, c.sampleRate) - start);

            // The block points into the output buffer at start, so the render is processed in
            // place.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);

            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);

            start += length;
        }

        // Sets the quality mode back to 0 once the render is done.
        processor.setQualityMode (0);
        return output;
    }

    /** Where two renders first differ bit for bit (-1: nowhere), and how much at most.
        A zero of the other sign is a difference too. */
    struct Difference
    {
        int firstSample = -1;
        float largest = 0.0f;
    };

    // Walks both channels sample by sample; both renders of a case have the same length.
    Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        Difference d;

        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto x = a.getSample (ch, i), y = b.getSample (ch, i);

                // Compares the bits, not the values, so +0 against -0 counts as a difference, as
                // the comment above requires.
                if (std::memcmp (&x, &y, sizeof (float)) != 0)
                {
                    if (d.firstSample < 0)
                        d.firstSample = i;

                    d.largest = juce::jmax (d.largest, std::abs (x - y));
                }
            }

        return d;
    }

    using namespace ParamIDs;

    /** Every module off but the one given (none: only the Stage effects play). */
    std::vector<Setting> onlyModule (const char* active)
    {
        // Settings are applied in order, so the switch pushed on afterwards overrides its own
        // entry here.
        std::vector<Setting> settings { { control_active, 0.0f }, { character_active, 0.0f }, { atmosphere_active, 0.0f },
                                        { power_active, 0.0f }, { motion_active, 0.0f } };
        if (active != nullptr)
            settings.push_back ({ active, 1.0f });

        return settings;
    }

    // Joins two setting lists, a first, so the entries of b are applied later and override a's.
    std::vector<Setting> operator+ (std::vector<Setting> a, const std::vector<Setting>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // All eight Stage effects on together, with non-zero amounts in every module.
    const std::vector<Setting> everything {
        { control_gate_amount, 40.0f }, { control_compressor_macro, 60.0f }, { control_deesser_amount, 50.0f },
        { character_eq_curve, 3.0f }, { character_air_gain, 50.0f }, { character_low_gain, 3.0f },
        { power_amount, 50.0f }, { power_preset_type, 1.0f }, { motion_amount, 50.0f }, { motion_preset_type, 2.0f },
        { atmosphere_reverb_amount, 40.0f }, { atmosphere_delay_amount, 30.0f }, { atmosphere_reverb_curve, 4.0f },
        { stage_megaphone_on, 1.0f }, { stage_super_reverb_on, 1.0f }, { stage_pitch_stereo_on, 1.0f },
        { stage_chipmunk_on, 1.0f }, { stage_telephone_on, 1.0f }, { stage_spooky_on, 1.0f },
        { stage_male_to_female_on, 1.0f }, { stage_female_to_male_on, 1.0f },
        { stage_megaphone_amount, 50.0f }, { stage_chipmunk_amount, 40.0f }, { stage_spooky_amount, 50.0f },
    };

    // In time order, as render requires, with one move every 0.1 s; these switch modules, mute and
    // then unmute, and move Power before and after Atmosphere.
    const std::vector<Move> everythingMoves {
        { 0.5, control_compressor_macro, 80.0f }, { 0.6, control_deesser_freq, 8000.0f }, { 0.7, character_mid_gain, 4.0f },
        { 0.8, character_high_cut, 0.6f }, { 0.9, power_amount, 80.0f }, { 1.0, power_post_atmosphere, 1.0f },
        { 1.1, motion_preset_type, 1.0f }, { 1.2, atmosphere_reverb_decay, 2.0f }, { 1.3, atmosphere_bpm, 140.0f },
        { 1.4, stage_chipmunk_on, 0.0f }, { 1.5, power_preset_type, 3.0f }, { 1.6, global_voice_mute, 1.0f },
        { 1.7, global_voice_mute, 0.0f }, { 1.8, global_output_gain_db, -4.0f }, { 1.9, global_input_gain_db, 3.0f },
        { 2.0, motion_active, 0.0f }, { 2.1, power_post_atmosphere, 0.0f }, { 2.2, stage_chipmunk_on, 1.0f },
        { 2.3, character_active, 0.0f }, { 2.4, motion_active, 1.0f }, { 2.5, character_active, 1.0f },
        { 2.6, control_active, 0.0f }, { 2.8, control_active, 1.0f }, { 2.9, power_active, 0.0f },
    };

    std::vector<Case> cases()
    {
        // Kept as a named copy so a 44.1 kHz variant can be made from it after the list is built.
        const Case control { "Control", onlyModule (control_active) + std::vector<Setting> { { control_gate_amount, 50.0f }, { control_compressor_macro, 60.0f }, { control_deesser_amount, 60.0f } },
              { { 0.5, control_gate_amount, 90.0f }, { 0.7, control_compressor_macro, 30.0f }, { 0.9, control_deesser_freq, 3500.0f },
                { 1.1, control_compressor_curve, 2.0f }, { 1.3, control_gain_db, 4.0f }, { 1.5, control_color_amount, 30.0f },
                { 1.7, control_active, 0.0f }, { 2.0, control_active, 1.0f }, { 2.3, control_deesser_listen, 1.0f },
                { 2.5, control_deesser_listen, 0.0f }, { 2.7, control_compressor_curve, 5.0f }, { 2.9, global_input_gain_db, 4.0f } } };

        // Aggregate initialisation fills offline, studioMode, sampleRate and pauseSeconds in that
        // order; entries that leave them out keep the defaults.
        std::vector<Case> result {
            control,
            { "Character", onlyModule (character_active) + std::vector<Setting> { { character_eq_curve, 1.0f }, { character_low_gain, 2.0f }, { character_air_gain, 40.0f } },
              { { 0.5, character_low_gain, 5.0f }, { 0.6, character_mid_gain, -3.0f }, { 0.7, character_high_gain, 4.0f },
                { 0.8, character_air_gain, 80.0f }, { 0.9, character_air_vintage, 1.0f }, { 1.0, character_low_cut, 0.5f },
                { 1.1, character_high_cut, 0.4f }, { 1.2, character_eq_curve, 5.0f }, { 1.3, character_gain_db, 3.0f },
                { 1.5, character_active, 0.0f }, { 1.8, character_active, 1.0f }, { 2.1, character_eq_curve, 7.0f },
                { 2.3, character_air_vintage, 0.0f } } },
            { "Atmosphere", onlyModule (atmosphere_active) + std::vector<Setting> { { atmosphere_reverb_amount, 50.0f }, { atmosphere_delay_amount, 40.0f }, { atmosphere_reverb_curve, 2.0f } },
              { { 0.5, atmosphere_reverb_decay, 2.5f }, { 0.6, atmosphere_bpm, 96.0f }, { 0.7, atmosphere_reverb_curve, 9.0f },
                { 0.8, atmosphere_delay_rate, 3.0f }, { 0.9, atmosphere_delay_stereo, 1.0f }, { 1.0, atmosphere_reverb_ducking, 60.0f },
                { 1.1, atmosphere_delay_ducking, 50.0f }, { 1.2, atmosphere_low_cut, 0.3f }, { 1.3, atmosphere_high_cut, 0.5f },
                { 1.4, atmosphere_reverb_on, 0.0f }, { 1.6, atmosphere_delay_on, 0.0f }, { 1.8, atmosphere_reverb_on, 1.0f },
                { 2.0, atmosphere_delay_on, 1.0f }, { 2.2, atmosphere_gain_db, 4.0f }, { 2.4, atmosphere_active, 0.0f },
                { 2.7, atmosphere_active, 1.0f } } },
            { "Stage effects in turn", onlyModule (nullptr) + std::vector<Setting> { { stage_megaphone_on, 1.0f }, { stage_pitch_stereo_on, 1.0f } },
              { { 0.4, stage_telephone_on, 1.0f }, { 0.6, stage_megaphone_on, 0.0f }, { 0.8, stage_super_reverb_on, 1.0f },
                { 1.0, stage_chipmunk_on, 1.0f }, { 1.2, stage_spooky_on, 1.0f }, { 1.4, stage_male_to_female_on, 1.0f },
                { 1.6, stage_female_to_male_on, 1.0f }, { 1.8, stage_chipmunk_amount, 30.0f }, { 2.0, stage_spooky_amount, 60.0f },
                { 2.2, stage_telephone_on, 0.0f }, { 2.4, stage_pitch_stereo_amount, 40.0f }, { 2.6, stage_super_reverb_on, 0.0f },
                { 2.8, stage_male_to_female_on, 0.0f }, { 2.9, stage_megaphone_on, 1.0f } } },
            { "Gains, mute and the host's bypass", { { control_compressor_macro, 50.0f }, { atmosphere_reverb_amount, 30.0f } },
              { { 0.5, global_input_gain_db, 6.0f }, { 0.8, global_output_gain_db, -8.0f }, { 1.1, global_voice_mute, 1.0f },
                { 1.4, global_voice_mute, 0.0f }, { 1.7, nullptr, 1.0f }, { 2.1, nullptr, 0.0f }, { 2.3, global_output_gain_db, 3.0f },
                { 2.5, global_input_gain_db, -10.0f }, { 2.7, nullptr, 1.0f }, { 2.701, nullptr, 0.0f } } },
            { "Everything on", everything, everythingMoves },
            { "Everything on, offline", everything, everythingMoves, true },
            { "Everything on, Studio Mode offline", everything, everythingMoves, true, true },
            { "Everything on at 96 kHz", everything, everythingMoves, false, false, 96000.0 },
            // Offline, Studio Mode designs each change when the fade to the one before
            // has ended: changes closer than that fade wait for it.
            { "Character in Studio Mode offline, moved faster than its fades", onlyModule (character_active) + std::vector<Setting> { { character_eq_curve, 2.0f }, { character_mid_gain, 2.0f } },
              { { 0.5, character_low_gain, 5.0f }, { 0.52, character_mid_gain, -4.0f }, { 0.53, character_high_gain, 3.0f },
                { 0.56, character_high_cut, 0.5f }, { 0.61, character_eq_curve, 6.0f }, { 0.62, character_low_gain, -3.0f },
                { 1.3, character_high_gain, -2.0f }, { 1.32, character_low_cut, 0.4f } }, true, true },
            // The echo comes to rest in a pause; its tempo changes while it rests and
            // again while it rings.
            { "Atmosphere's echo coming to rest in a pause", onlyModule (atmosphere_active) + std::vector<Setting> { { atmosphere_reverb_on, 0.0f }, { atmosphere_delay_amount, 50.0f }, { atmosphere_bpm, 240.0f }, { atmosphere_delay_rate, 3.0f } },
              { { 5.2, atmosphere_bpm, 100.0f }, { 6.3, atmosphere_bpm, 180.0f }, { 6.31, atmosphere_bpm, 120.0f } }, false, false, 48000.0, 5.0 },
        };

        // Same settings and moves as Control; only the sample rate changes.
        auto controlAt44k = control;
        controlAt44k.name = "Control at 44.1 kHz";
        controlAt44k.sampleRate = 44100.0;
        result.push_back (controlAt44k);

        // Each Texture and Motion type moved, switched, and left for a type that is
        // picked again while the crossfade to it still runs.
        const char* textures[] { "Texture type 0", "Texture type 1", "Texture type 2", "Texture type 3", "Texture type 4", "Texture type 5" };

        // The last two moves are 5 ms apart: type 4, for example, goes to type 5 and then to type
        // 1 while the first crossfade is still running.
        for (int type = 0; type < 6; ++type)
            result.push_back ({ textures[type], onlyModule (power_active) + std::vector<Setting> { { power_preset_type, (float) type }, { power_amount, 60.0f } },
                                { { 0.8, power_amount, 100.0f }, { 1.2, power_post_atmosphere, 1.0f }, { 1.6, power_active, 0.0f },
                                  { 1.9, power_active, 1.0f }, { 2.2, power_gain_db, 5.0f }, { 2.5, power_amount, 20.0f },
                                  { 2.7, power_preset_type, (float) ((type + 1) % 6) }, { 2.705, power_preset_type, (float) ((type + 3) % 6) } } });

        const char* motions[] { "Motion type 0", "Motion type 1", "Motion type 2", "Motion type 3" };

        // As with Texture, two type changes 5 ms apart, to type + 1 and then to type + 2, modulo
        // 4.
        for (int type = 0; type < 4; ++type)
            result.push_back ({ motions[type], onlyModule (motion_active) + std::vector<Setting> { { motion_preset_type, (float) type }, { motion_amount, 70.0f } },
                                { { 0.8, motion_amount, 30.0f }, { 1.2, motion_gain_db, 4.0f }, { 1.6, motion_active, 0.0f },
                                  { 1.9, motion_active, 1.0f }, { 2.2, motion_amount, 100.0f },
                                  { 2.5, motion_preset_type, (float) ((type + 1) % 4) }, { 2.505, motion_preset_type, (float) ((type + 2) % 4) } } });

        struct Stage { const char* name; const char* on; const char* amount; };
        const Stage stages[] {
            { "Megaphone", stage_megaphone_on, stage_megaphone_amount }, { "Telephone", stage_telephone_on, stage_telephone_amount },
            { "Super Reverb", stage_super_reverb_on, stage_super_reverb_amount }, { "Pitch Stereo", stage_pitch_stereo_on, stage_pitch_stereo_amount },
            { "Chipmunk", stage_chipmunk_on, stage_chipmunk_amount }, { "Spooky", stage_spooky_on, stage_spooky_amount },
            { "Male to Female", stage_male_to_female_on, stage_male_to_female_amount },
            { "Female to Male", stage_female_to_male_on, stage_female_to_male_amount },
        };

        // Each Stage effect plays alone at 60, then has its amount moved, is switched off and on
        // again, and is set to 90.
        for (const auto& stage : stages)
            result.push_back ({ stage.name, onlyModule (nullptr) + std::vector<Setting> { { stage.on, 1.0f }, { stage.amount, 60.0f } },
                                { { 0.8, stage.amount, 20.0f }, { 1.2, stage.on, 0.0f }, { 1.8, stage.on, 1.0f }, { 2.4, stage.amount, 90.0f } } });

        return result;
    }
} // namespace

TEST (BlockSize, OutputIsTheSameToTheBitWhateverTheHostsBlocks)
{
    constexpr double seconds = 3.2;
    // Index 0, blocks of 480, is the reference, and names holds one label for each pattern in the
    // same order.
    const std::vector<int> patterns[] { sizes (480), sizes (1), sizes (64), sizes (1024), uneven() };
    const char* names[] { "480", "1", "64", "1024", "uneven" };

    for (const auto& c : cases())
    {
        const auto reference = render (c, patterns[0], seconds);
        // A near-silent reference would match anything, so its peak must exceed 0.01 first.
        ASSERT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.01f) << c.name;

        for (size_t p = 1; p < std::size (patterns); ++p)
        {
            // Every other pattern renders the same case again from scratch and is compared with
            // the reference.
            const auto d = compare (reference, render (c, patterns[p], seconds));
            EXPECT_EQ (d.firstSample, -1) << c.name << ", blocks of " << names[p] << ": from sample " << d.firstSample
                                          << ", up to " << d.largest;
        }
    }
}
