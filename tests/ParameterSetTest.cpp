#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"

// The parameter set is the contract with hosts, presets and bindings: a host that
// saved a project must find every parameter at the same index with the same range.

namespace
{
    enum class Kind { real, choice, boolean };

    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        Kind kind;
        float start, end, defaultValue;
    };

    const ExpectedParameter expectedParameters[] = {
        { "control_gate_amount", "Control Gate", Kind::real, 0.0f, 100.0f, 0.0f },
        { "control_compressor_macro", "Control Compressor", Kind::real, 0.0f, 100.0f, 0.0f },
        { "control_color_amount", "Control Color", Kind::real, 0.0f, 100.0f, 100.0f },
        { "control_compressor_curve", "Control Compressor Curve", Kind::choice, 0.0f, 6.0f, 0.0f },
        { "control_deesser_amount", "Control De-esser", Kind::real, 0.0f, 100.0f, 0.0f },
        { "control_deesser_freq", "Control De-esser Frequency", Kind::real, 2000.0f, 12000.0f, 5200.0f },
        { "control_deesser_listen", "Control De-esser Listen", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "control_gain_db", "Control Gain", Kind::real, -24.0f, 24.0f, 0.0f },
        { "control_active", "Control Active", Kind::boolean, 0.0f, 1.0f, 1.0f },
        { "global_input_gain_db", "Input Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "global_output_gain_db", "Output Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "global_voice_mute", "Voice Mute", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "character_low_gain", "Character Low", Kind::real, -12.0f, 12.0f, 0.0f },
        { "character_mid_gain", "Character Mid", Kind::real, -12.0f, 12.0f, 0.0f },
        { "character_high_gain", "Character High", Kind::real, -12.0f, 12.0f, 0.0f },
        { "character_air_gain", "Character Air+", Kind::real, 0.0f, 100.0f, 0.0f },
        { "character_air_vintage", "Character Air+ Vintage", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "character_low_cut", "Character Low Cut", Kind::real, 0.0f, 1.0f, 0.0f },
        { "character_high_cut", "Character High Cut", Kind::real, 0.0f, 1.0f, 1.0f },
        { "character_gain_db", "Character Gain", Kind::real, -24.0f, 24.0f, 0.0f },
        { "character_active", "Character Active", Kind::boolean, 0.0f, 1.0f, 1.0f },
        { "character_eq_curve", "Character EQ Curve", Kind::choice, 0.0f, 7.0f, 0.0f },
        { "atmosphere_reverb_amount", "Atmosphere Reverb", Kind::real, 0.0f, 100.0f, 0.0f },
        { "atmosphere_reverb_decay", "Atmosphere Reverb Decay", Kind::real, 0.1f, 10.0f, 1.8f },
        { "atmosphere_reverb_curve", "Atmosphere Reverb Curve", Kind::choice, 0.0f, 13.0f, 0.0f },
        { "atmosphere_reverb_on", "Atmosphere Reverb On", Kind::boolean, 0.0f, 1.0f, 1.0f },
        { "atmosphere_gain_db", "Atmosphere Gain", Kind::real, -24.0f, 24.0f, 0.0f },
        { "atmosphere_active", "Atmosphere Active", Kind::boolean, 0.0f, 1.0f, 1.0f },
        { "atmosphere_low_cut", "Atmosphere Low Cut", Kind::real, 0.0f, 1.0f, 0.0f },
        { "atmosphere_high_cut", "Atmosphere High Cut", Kind::real, 0.0f, 1.0f, 1.0f },
        { "atmosphere_reverb_ducking", "Atmosphere Reverb Ducking", Kind::real, 0.0f, 100.0f, 0.0f },
        { "atmosphere_bpm", "Atmosphere BPM", Kind::real, 40.0f, 240.0f, 120.0f },
        { "atmosphere_delay_amount", "Atmosphere Delay", Kind::real, 0.0f, 100.0f, 0.0f },
        { "atmosphere_delay_rate", "Atmosphere Delay Rate", Kind::choice, 0.0f, 3.0f, 2.0f },
        { "atmosphere_delay_stereo", "Atmosphere Delay Stereo", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "atmosphere_delay_on", "Atmosphere Delay On", Kind::boolean, 0.0f, 1.0f, 1.0f },
        { "atmosphere_delay_ducking", "Atmosphere Delay Ducking", Kind::real, 0.0f, 100.0f, 0.0f },
        { "power_amount", "Power Amount", Kind::real, 0.0f, 100.0f, 0.0f },
        { "power_post_atmosphere", "Power Post Atmosphere", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "power_gain_db", "Power Gain", Kind::real, -24.0f, 24.0f, 0.0f },
        { "power_active", "Power Active", Kind::boolean, 0.0f, 1.0f, 1.0f },
        { "power_preset_type", "Power Preset Type", Kind::choice, 0.0f, 5.0f, 0.0f },
        { "motion_amount", "Motion Amount", Kind::real, 0.0f, 100.0f, 0.0f },
        { "motion_gain_db", "Motion Gain", Kind::real, -24.0f, 24.0f, 0.0f },
        { "motion_active", "Motion Active", Kind::boolean, 0.0f, 1.0f, 1.0f },
        { "motion_preset_type", "Motion Preset Type", Kind::choice, 0.0f, 3.0f, 0.0f },
        { "stage_megaphone_on", "Stage Megaphone", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_megaphone_amount", "Stage Megaphone Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "stage_telephone_on", "Stage Telephone", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_telephone_amount", "Stage Telephone Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "stage_super_reverb_on", "Stage Super Reverb", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_super_reverb_amount", "Stage Super Reverb Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "stage_pitch_stereo_on", "Stage Pitch Stereo", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_pitch_stereo_amount", "Stage Pitch Stereo Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "stage_chipmunk_on", "Stage Chipmunk", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_chipmunk_amount", "Stage Chipmunk Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "stage_spooky_on", "Stage Spooky", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_spooky_amount", "Stage Spooky Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "stage_male_to_female_on", "Stage Male to Female", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_male_to_female_amount", "Stage Male to Female Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "stage_female_to_male_on", "Stage Female to Male", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "stage_female_to_male_amount", "Stage Female to Male Amount", Kind::real, 0.0f, 100.0f, 100.0f },
        { "instrument_on", "Instrument", Kind::boolean, 0.0f, 1.0f, 0.0f },
        { "instrument_reverb_mix", "Instrument Reverb Mix", Kind::real, 0.0f, 100.0f, 20.0f },
        { "instrument_volume", "Instrument Volume", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_eq_category", "Instrument EQ Category", Kind::real, 0.0f, 5.0f, 0.0f },
        { "instrument_eq_band0_gain", "Instrument EQ Band 1 Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_eq_band1_gain", "Instrument EQ Band 2 Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_eq_band2_gain", "Instrument EQ Band 3 Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_eq_band3_gain", "Instrument EQ Band 4 Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_eq_band4_gain", "Instrument EQ Band 5 Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_eq_band5_gain", "Instrument EQ Band 6 Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_eq_band6_gain", "Instrument EQ Band 7 Gain", Kind::real, -12.0f, 12.0f, 0.0f },
        { "instrument_reverb_room_size", "Instrument Reverb Room Size", Kind::real, 0.0f, 1.0f, 0.5f },
        { "instrument_reverb_damping", "Instrument Reverb Damping", Kind::real, 0.0f, 1.0f, 0.5f },
        { "instrument_reverb_tonal_shape", "Instrument Reverb Tonal Shape", Kind::real, -12.0f, 12.0f, 0.0f },
    };

    juce::RangedAudioParameter& parameter (ZorvikAudioProcessor& processor, const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
} // namespace

TEST (ParameterSet, HostSeesEveryParameterInCreationOrderWithItsRangeAndDefault)
{
    ZorvikAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (int index = 0; index < params.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[index]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected.id);
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_EQ (ranged->getLabel(), "");

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        const auto plainDefault = range.convertFrom0to1 (ranged->getDefaultValue());
        EXPECT_NEAR (plainDefault, expected.defaultValue, 1.0e-4f);
        EXPECT_NEAR (processor.apvts.getRawParameterValue (expected.id)->load(), expected.defaultValue, 1.0e-4f);

        switch (expected.kind)
        {
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::choice:  EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
            case Kind::real:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                EXPECT_FLOAT_EQ (range.interval, juce::String (expected.id) == ParamIDs::instrument_eq_category ? 1.0f : 0.0f);
                break;
        }
    }
}

TEST (ParameterSet, ChoiceTextsAreTheModuleListsInOrder)
{
    ZorvikAudioProcessor processor;

    const std::pair<const char*, juce::StringArray> lists[] = {
        { ParamIDs::control_compressor_curve, { "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk" } },
        { ParamIDs::character_eq_curve, { "Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow" } },
        { ParamIDs::atmosphere_reverb_curve, { "Close Quarters", "Shadow Hall", "Steel Bloom", "Clearwave", "Stone Chamber", "Quick Bloom",
                                               "Glass Air", "Sunlit Hall", "Everglow", "Full Bloom", "Open Space", "Old Tape",
                                               "Whisper Space", "Cathedral" } },
        { ParamIDs::atmosphere_delay_rate, { "1/2", "1/4", "1/8", "1/16" } },
        { ParamIDs::power_preset_type, { "Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body" } },
        { ParamIDs::motion_preset_type, { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" } },
    };

    for (const auto& [id, texts] : lists)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, texts) << id;
    }
}

TEST (ParameterSet, SteppedValuesSnapToTheirSteps)
{
    ZorvikAudioProcessor processor;

    auto& category = parameter (processor, ParamIDs::instrument_eq_category);
    category.setValueNotifyingHost (category.convertTo0to1 (2.4f));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamIDs::instrument_eq_category)->load(), 2.0f);

    for (int k = 0; k <= 5; ++k)
        EXPECT_NEAR (category.convertTo0to1 ((float) k), (float) k / 5.0f, 1.0e-6f);

    auto& rate = parameter (processor, ParamIDs::atmosphere_delay_rate);
    rate.setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamIDs::atmosphere_delay_rate)->load(), 3.0f);
    rate.setValueNotifyingHost (0.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamIDs::atmosphere_delay_rate)->load(), 0.0f);
}
