#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/effects/CharacterEq.h"
#include "engine/effects/MacroCompressor.h"
#include "engine/effects/TextureSaturator.h"
#include "support/AudioProbe.h"
#include "support/SpeechLike.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The drive curves bend a voice whose glottal pulses lean one way into an offset that
// rises and falls with its syllables, and the gains after them make it larger. Through
// the whole processor, offline, no setting of the voice modules, nor a run of random
// moves with every module on, may leave the output's mean over any second away from
// zero, while the voice speaks or in the silence after it.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    using Settings = std::vector<std::pair<const char*, float>>;

    int samplesFor (double seconds)   { return (int) (seconds * rate); }

    /** The speech-like voice with its glottal pulses leaning one way, its peaks near
        full scale. */
    juce::AudioBuffer<float> lopsidedSpeech (int numSamples)
    {
        auto voice = testsupport::speechLike (rate, numSamples);
        voice.applyGain (1.5f);
        testsupport::addLopsidedPulses (voice, rate, 0.25f);
        return voice;
    }

    /** Whole syllables of speech, then silence. */
    juce::AudioBuffer<float> speechThenSilence (int syllables, double silenceSeconds)
    {
        const auto voice = lopsidedSpeech (samplesFor (syllables * 0.26));
        juce::AudioBuffer<float> signal (2, voice.getNumSamples() + samplesFor (silenceSeconds));
        signal.clear();

        for (int ch = 0; ch < 2; ++ch)
            signal.copyFrom (ch, 0, voice, ch, 0, voice.getNumSamples());

        return signal;
    }

    std::unique_ptr<ZorvikAudioProcessor> offlineProcessor (const Settings& settings)
    {
        auto processor = std::make_unique<ZorvikAudioProcessor>();

        for (const auto& [id, value] : settings)
            audioprobe::setPlain (*processor, id, value);

        processor->setNonRealtime (true);
        processor->prepareToPlay (rate, blockSize);
        return processor;
    }
} // namespace

TEST (ModuleOffset, NoSettingLeavesAnOffsetOverAnySecond)
{
    using namespace ParamIDs;
    struct Case { const char* name; Settings settings; };
    const Case cases[] = {
        { "Amber Glow", { { character_eq_curve, 7.0f } } },
        { "Heritage", { { character_eq_curve, 5.0f } } },
        { "Amber Glow with Character Low +6 dB", { { character_eq_curve, 7.0f }, { character_low_gain, 6.0f } } },
        { "every Character setting up but its gain",
          { { character_eq_curve, 7.0f }, { character_low_gain, 12.0f }, { character_mid_gain, 12.0f },
            { character_high_gain, 12.0f }, { character_air_gain, 100.0f }, { character_air_vintage, 1.0f } } },
        { "every Control setting up but its gain",
          { { control_gate_amount, 100.0f }, { control_compressor_macro, 100.0f }, { control_color_amount, 100.0f },
            { control_compressor_curve, 6.0f }, { control_deesser_amount, 100.0f }, { control_deesser_freq, 12000.0f } } },
        { "Control's Color alone, Control Gain +24 dB", { { character_active, 0.0f }, { control_gain_db, 24.0f } } },
        { "Amber Glow with Control Gain +18 dB and the compressor at 98 %",
          { { character_eq_curve, 7.0f }, { control_gain_db, 18.0f }, { control_compressor_macro, 98.0f } } },
        { "Grit Amp", { { power_preset_type, 4.0f }, { power_amount, 100.0f } } },
        { "Grit Amp after Atmosphere", { { power_preset_type, 4.0f }, { power_amount, 100.0f }, { power_post_atmosphere, 1.0f } } },
        // With their gains up the voice reaches the output limiter many decibels over its
        // ceiling, and the limiter takes its lopsided peaks down.
        { "Grit Amp with Power Gain +21 dB", { { power_preset_type, 4.0f }, { power_amount, 100.0f }, { power_gain_db, 21.0f } } },
        { "every Character setting up",
          { { character_eq_curve, 7.0f }, { character_low_gain, 12.0f }, { character_mid_gain, 12.0f },
            { character_high_gain, 12.0f }, { character_air_gain, 100.0f }, { character_air_vintage, 1.0f },
            { character_gain_db, 24.0f } } },
        { "every Control setting up",
          { { control_gate_amount, 100.0f }, { control_compressor_macro, 100.0f }, { control_color_amount, 100.0f },
            { control_compressor_curve, 6.0f }, { control_deesser_amount, 100.0f }, { control_deesser_freq, 12000.0f },
            { control_gain_db, 24.0f } } },
    };

    const auto input = speechThenSilence (46, 4.0);
    // The voice's own means stay well below the limit.
    ASSERT_LT (audioprobe::largestSecondMean (input, rate), 0.1e-3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = offlineProcessor (c.settings);
        auto output = input;
        audioprobe::runThrough (*processor, output, blockSize);

        const auto mean = audioprobe::largestSecondMean (output, rate);
        std::cout << c.name << ": largest mean over a second " << mean << "\n";
        EXPECT_LE (mean, 1.0e-3);
    }
}

TEST (ModuleOffset, RandomMovesWithEveryModuleOnLeaveNoOffset)
{
    using namespace ParamIDs;

    // Every module and Stage effect on; everything else a switch, a knob or a choice of
    // the voice chain moves to a random place every half second or so.
    Settings on { { control_active, 1.0f }, { character_active, 1.0f }, { atmosphere_active, 1.0f },
                  { power_active, 1.0f }, { motion_active, 1.0f } };

    for (const auto* id : { stage_megaphone_on, stage_telephone_on, stage_super_reverb_on, stage_pitch_stereo_on,
                            stage_chipmunk_on, stage_spooky_on, stage_male_to_female_on, stage_female_to_male_on })
        on.push_back ({ id, 1.0f });

    auto processor = offlineProcessor (on);

    std::vector<juce::RangedAudioParameter*> moving;

    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged != nullptr ? ranged->getParameterID() : juce::String();
        const auto isSwitch = std::any_of (on.begin(), on.end(), [&] (const auto& s) { return id == s.first; });

        if (ranged != nullptr && ! isSwitch && ! id.startsWith ("instrument") && id != global_voice_mute)
            moving.push_back (ranged);
    }

    ASSERT_GT (moving.size(), 40u);

    auto output = speechThenSilence (154, 5.0);
    const auto voiceEnd = output.getNumSamples() - samplesFor (5.0);
    juce::Random random (2026);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        if (start < voiceEnd && random.nextInt (48) == 0)
            for (int moves = 1 + random.nextInt (4); --moves >= 0;)
                moving[(size_t) random.nextInt ((int) moving.size())]->setValueNotifyingHost (random.nextFloat());

        const auto length = juce::jmin (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
        processor->processBlock (block, midi);
    }

    const auto mean = audioprobe::largestSecondMean (output, rate);
    std::cout << "random moves: largest mean over a second " << mean << "\n";
    EXPECT_LE (mean, 1.0e-3);
}

TEST (ModuleOffset, TakingItOutLeavesFortyHertzWhereTheCurveHasIt)
{
    // What takes the offset out must not reach what a voice has from 40 Hz up: a 40 Hz
    // sine through each drive, soft or hard, comes out within 0.3 dB of its curve's own
    // 40 Hz, worked out here from the curve on the sine that reaches it. The module
    // under test runs alone; everything around it passes the sine as it is, the output
    // gain keeping it below the limiter's ceiling.
    using namespace ParamIDs;
    using Curve = std::function<float (float)>;

    const auto equaliserDrive = [] (int curve)
    {
        CharacterEq eq;
        eq.prepare (rate);
        eq.setCurve (curve);
        const auto gain = (float) eq.getMagnitudeAt (40.0);
        const auto drive = CharacterEq::getCurveSettings (curve).drive;
        return Curve ([=] (float x) { return std::tanh (gain * x * drive) / drive; });
    };

    const auto color = [] (int curve)
    {
        auto compressor = std::make_shared<MacroCompressor>();
        compressor->setCurve (curve);
        return Curve ([=] (float x) { return compressor->saturate (x, 1.0f); });
    };

    const auto texture = [] (int variant, float share)
    {
        auto saturator = std::make_shared<TextureSaturator>();
        saturator->setType (variant);
        return Curve ([=] (float x) { return x + share * (saturator->shapeSample (x) - x); });
    };

    const Settings equaliserAlone { { control_active, 0.0f } };
    const Settings colorAlone { { character_active, 0.0f }, { control_compressor_macro, 0.0f } };
    const Settings textureAlone { { control_active, 0.0f }, { character_active, 0.0f }, { power_active, 1.0f } };

    const auto with = [] (Settings a, const Settings& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };

    struct Case { std::string name; Settings settings; Curve curve; };
    std::vector<Case> cases {
        { "Amber Glow", with (equaliserAlone, { { character_eq_curve, 7.0f } }), equaliserDrive (7) },
        { "Heritage", with (equaliserAlone, { { character_eq_curve, 5.0f } }), equaliserDrive (5) },
        { "Amber Glow after Control Gain +18 dB",
          { { character_eq_curve, 7.0f }, { control_color_amount, 0.0f }, { control_gain_db, 18.0f } },
          [eq = equaliserDrive (7)] (float x) { return eq (x * juce::Decibels::decibelsToGain (18.0f)); } },
    };

    for (int curve = 0; curve < MacroCompressor::numCurves; ++curve)
        cases.push_back ({ "Color, compressor curve " + std::to_string (curve),
                           with (colorAlone, { { control_compressor_curve, (float) curve } }), color (curve) });

    for (const auto type : { 0, 3, 4, 5 })
        for (const auto amount : { 50.0f, 100.0f })
            cases.push_back ({ "Texture type " + std::to_string (type) + " at " + std::to_string ((int) amount) + " %",
                               with (textureAlone, { { power_preset_type, (float) type }, { power_amount, amount } }),
                               texture (type == 0 ? 0 : type - 2, amount / 100.0f) });

    const auto measured = samplesFor (1.0);   // forty whole periods

    for (const auto& c : cases)
    {
        for (const auto amplitude : { 0.1f, 0.5f, 0.9f })
        {
            SCOPED_TRACE (c.name + ", amplitude " + std::to_string (amplitude));
            auto processor = offlineProcessor (with (c.settings, { { global_output_gain_db, -6.0f } }));
            auto output = audioprobe::sine (rate, 40.0, amplitude, samplesFor (2.0));
            audioprobe::runThrough (*processor, output, blockSize);
            const auto level = audioprobe::toneLevel (output.getReadPointer (0, output.getNumSamples() - measured),
                                                      measured, rate, 40.0);

            auto curved = audioprobe::sine (rate, 40.0, amplitude, measured, 1);

            for (int i = 0; i < measured; ++i)
                curved.setSample (0, i, c.curve (curved.getSample (0, i)) * juce::Decibels::decibelsToGain (-6.0f));

            const auto expected = audioprobe::toneLevel (curved.getReadPointer (0), measured, rate, 40.0);
            EXPECT_NEAR (audioprobe::toDb (level / expected), 0.0, 0.3);
        }
    }
}
