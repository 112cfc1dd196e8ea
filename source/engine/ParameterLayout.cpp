/*
 * Builds the processor's host parameter layout from the ParamIDs constants and supplies the name
 * lists behind its choice parameters. Three small helpers wrap JUCE's float, choice and bool
 * parameter types, each with version hint 0 in its ParameterID. createParameterLayout adds the
 * parameters one after another, and that order is the order the host sees them in. A choice's
 * value is an index into its list, so the order of each list is part of what stored settings and
 * the engine's type switches mean.
 */
#include "PluginProcessor.h"
#include "ParamIDs.h"

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Adds a continuous float: the range has no interval, so any value between start and end can
    // be set. Every default passed below lies inside its range.
    void addFloat (Layout& layout, const char* id, const juce::String& name, float start, float end, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                 juce::NormalisableRange<float> (start, end),
                                                                 defaultValue));
    }

    // Adds a choice whose value is an index into texts. defaultIndex picks the starting entry, so
    // 2 for the delay rates gives "1/8".
    void addChoice (Layout& layout, const char* id, const juce::String& name, const juce::StringArray& texts, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, texts, defaultIndex));
    }

    void addBool (Layout& layout, const char* id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue));
    }
} // namespace

// Seven compressor curves, in the order control_compressor_curve indexes them.
juce::StringArray ZorvikAudioProcessor::getCompressorCurveNames()
{
    return { "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk" };
}

// Eight EQ curves for character_eq_curve, with index 0 ("Natural Balance") as the default.
juce::StringArray ZorvikAudioProcessor::getEqCurveNames()
{
    return { "Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow" };
}

// Fourteen reverb curves for atmosphere_reverb_curve, indexed from 0 ("Close Quarters") to 13
// ("Cathedral").
juce::StringArray ZorvikAudioProcessor::getReverbCurveNames()
{
    return { "Close Quarters", "Shadow Hall", "Steel Bloom", "Clearwave", "Stone Chamber", "Quick Bloom", "Glass Air",
             "Sunlit Hall", "Everglow", "Full Bloom", "Open Space", "Old Tape", "Whisper Space", "Cathedral" };
}

// Delay rates as note fractions, longest first. The layout's default index 2 is "1/8".
juce::StringArray ZorvikAudioProcessor::getDelayRateNames()
{
    return { "1/2", "1/4", "1/8", "1/16" };
}

// Six texture types for power_preset_type.
juce::StringArray ZorvikAudioProcessor::getTextureTypeNames()
{
    return { "Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body" };
}

// Motion types in the order of MotionModule's type enum: index 0 runs the twin voice, 1 Wild
// Motion, 2 the shimmer chorus and 3 the sweep phaser. Reordering this list without that enum
// would make a shown name play a different unit.
juce::StringArray ZorvikAudioProcessor::getMotionTypeNames()
{
    return { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" };
}

// Every float here is continuous except the instrument EQ category, and every choice starts at its
// first name except the delay rate.
juce::AudioProcessorValueTreeState::ParameterLayout ZorvikAudioProcessor::createParameterLayout()
{
    using namespace ParamIDs;
    Layout layout;

    // Control defaults: the gate, compressor and de-esser amounts start at 0, Color at 100, and
    // the module starts active.
    addFloat  (layout, control_gate_amount,       "Control Gate",               0.0f,    100.0f,   0.0f);
    addFloat  (layout, control_compressor_macro,  "Control Compressor",         0.0f,    100.0f,   0.0f);
    addFloat  (layout, control_color_amount,      "Control Color",              0.0f,    100.0f,   100.0f);
    addChoice (layout, control_compressor_curve,  "Control Compressor Curve",   getCompressorCurveNames(), 0);
    addFloat  (layout, control_deesser_amount,    "Control De-esser",           0.0f,    100.0f,   0.0f);
    addFloat  (layout, control_deesser_freq,      "Control De-esser Frequency", 2000.0f, 12000.0f, 5200.0f);
    addBool   (layout, control_deesser_listen,    "Control De-esser Listen",    false);
    addFloat  (layout, control_gain_db,           "Control Gain",               -24.0f,  24.0f,    0.0f);
    addBool   (layout, control_active,            "Control Active",             true);

    // Input and output gain span ±12, half the ±24 that each module's gain spans.
    addFloat  (layout, global_input_gain_db,      "Input Gain",                 -12.0f,  12.0f,    0.0f);
    addFloat  (layout, global_output_gain_db,     "Output Gain",                -12.0f,  12.0f,    0.0f);
    addBool   (layout, global_voice_mute,         "Voice Mute",                 false);

    addFloat  (layout, character_low_gain,        "Character Low",              -12.0f,  12.0f,    0.0f);
    addFloat  (layout, character_mid_gain,        "Character Mid",              -12.0f,  12.0f,    0.0f);
    addFloat  (layout, character_high_gain,       "Character High",             -12.0f,  12.0f,    0.0f);
    addFloat  (layout, character_air_gain,        "Character Air+",             0.0f,    100.0f,   0.0f);
    addBool   (layout, character_air_vintage,     "Character Air+ Vintage",     false);
    // The cuts run on a 0 to 1 scale: the low cut defaults to the bottom and the high cut to the
    // top.
    addFloat  (layout, character_low_cut,         "Character Low Cut",          0.0f,    1.0f,     0.0f);
    addFloat  (layout, character_high_cut,        "Character High Cut",         0.0f,    1.0f,     1.0f);
    addFloat  (layout, character_gain_db,         "Character Gain",             -24.0f,  24.0f,    0.0f);
    addBool   (layout, character_active,          "Character Active",           true);
    addChoice (layout, character_eq_curve,        "Character EQ Curve",         getEqCurveNames(), 0);

    // Both Atmosphere sends default on with their amounts at 0. Decay defaults to 1.8 within 0.1
    // to 10, and the tempo to 120 within 40 to 240.
    addFloat  (layout, atmosphere_reverb_amount,  "Atmosphere Reverb",          0.0f,    100.0f,   0.0f);
    addFloat  (layout, atmosphere_reverb_decay,   "Atmosphere Reverb Decay",    0.1f,    10.0f,    1.8f);
    addChoice (layout, atmosphere_reverb_curve,   "Atmosphere Reverb Curve",    getReverbCurveNames(), 0);
    addBool   (layout, atmosphere_reverb_on,      "Atmosphere Reverb On",       true);
    addFloat  (layout, atmosphere_gain_db,        "Atmosphere Gain",            -24.0f,  24.0f,    0.0f);
    addBool   (layout, atmosphere_active,         "Atmosphere Active",          true);
    addFloat  (layout, atmosphere_low_cut,        "Atmosphere Low Cut",         0.0f,    1.0f,     0.0f);
    addFloat  (layout, atmosphere_high_cut,       "Atmosphere High Cut",        0.0f,    1.0f,     1.0f);
    addFloat  (layout, atmosphere_reverb_ducking, "Atmosphere Reverb Ducking",  0.0f,    100.0f,   0.0f);
    addFloat  (layout, atmosphere_bpm,            "Atmosphere BPM",             40.0f,   240.0f,   120.0f);
    addFloat  (layout, atmosphere_delay_amount,   "Atmosphere Delay",           0.0f,    100.0f,   0.0f);
    addChoice (layout, atmosphere_delay_rate,     "Atmosphere Delay Rate",      getDelayRateNames(), 2);
    addBool   (layout, atmosphere_delay_stereo,   "Atmosphere Delay Stereo",    false);
    addBool   (layout, atmosphere_delay_on,       "Atmosphere Delay On",        true);
    addFloat  (layout, atmosphere_delay_ducking,  "Atmosphere Delay Ducking",   0.0f,    100.0f,   0.0f);

    // Power starts active at amount 0, before the Atmosphere (post switch false), on the first
    // texture type.
    addFloat  (layout, power_amount,              "Power Amount",               0.0f,    100.0f,   0.0f);
    addBool   (layout, power_post_atmosphere,     "Power Post Atmosphere",      false);
    addFloat  (layout, power_gain_db,             "Power Gain",                 -24.0f,  24.0f,    0.0f);
    addBool   (layout, power_active,              "Power Active",               true);
    addChoice (layout, power_preset_type,         "Power Preset Type",          getTextureTypeNames(), 0);

    // Motion starts active at amount 0 on "Twin Voice", index 0.
    addFloat  (layout, motion_amount,             "Motion Amount",              0.0f,    100.0f,   0.0f);
    addFloat  (layout, motion_gain_db,            "Motion Gain",                -24.0f,  24.0f,    0.0f);
    addBool   (layout, motion_active,             "Motion Active",              true);
    addChoice (layout, motion_preset_type,        "Motion Preset Type",         getMotionTypeNames(), 0);

    // Every Stage effect starts off with its amount at the top of its range, 100.
    addBool   (layout, stage_megaphone_on,          "Stage Megaphone",              false);
    addFloat  (layout, stage_megaphone_amount,      "Stage Megaphone Amount",       0.0f, 100.0f, 100.0f);
    addBool   (layout, stage_telephone_on,          "Stage Telephone",              false);
    addFloat  (layout, stage_telephone_amount,      "Stage Telephone Amount",       0.0f, 100.0f, 100.0f);
    addBool   (layout, stage_super_reverb_on,       "Stage Super Reverb",           false);
    addFloat  (layout, stage_super_reverb_amount,   "Stage Super Reverb Amount",    0.0f, 100.0f, 100.0f);
    addBool   (layout, stage_pitch_stereo_on,       "Stage Pitch Stereo",           false);
    addFloat  (layout, stage_pitch_stereo_amount,   "Stage Pitch Stereo Amount",    0.0f, 100.0f, 100.0f);
    addBool   (layout, stage_chipmunk_on,           "Stage Chipmunk",               false);
    addFloat  (layout, stage_chipmunk_amount,       "Stage Chipmunk Amount",        0.0f, 100.0f, 100.0f);
    addBool   (layout, stage_spooky_on,             "Stage Spooky",                 false);
    addFloat  (layout, stage_spooky_amount,         "Stage Spooky Amount",          0.0f, 100.0f, 100.0f);
    addBool   (layout, stage_male_to_female_on,     "Stage Male to Female",         false);
    addFloat  (layout, stage_male_to_female_amount, "Stage Male to Female Amount",  0.0f, 100.0f, 100.0f);
    addBool   (layout, stage_female_to_male_on,     "Stage Female to Male",         false);
    addFloat  (layout, stage_female_to_male_amount, "Stage Female to Male Amount",  0.0f, 100.0f, 100.0f);

    // The instrument starts off, with a reverb mix of 20 and a volume of 0 within ±12.
    addBool   (layout, instrument_on,             "Instrument",                 false);
    addFloat  (layout, instrument_reverb_mix,     "Instrument Reverb Mix",      0.0f,    100.0f,   20.0f);
    addFloat  (layout, instrument_volume,         "Instrument Volume",          -12.0f,  12.0f,    0.0f);

    // The category is a row of the instrument-EQ table, so it moves in whole steps.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { instrument_eq_category, 0 },
                                                             "Instrument EQ Category",
                                                             juce::NormalisableRange<float> (0.0f, 5.0f, 1.0f),
                                                             0.0f));

    // IDs come from instrument_eq_band_gains by index, and names count from 1, so band 0 becomes
    // "Instrument EQ Band 1 Gain". The bound 7 matches that array's size.
    for (int band = 0; band < 7; ++band)
        addFloat (layout, instrument_eq_band_gains[band],
                  "Instrument EQ Band " + juce::String (band + 1) + " Gain", -12.0f, 12.0f, 0.0f);

    // Room size and damping default to the middle of 0 to 1, and tonal shape to 0 within ±12.
    addFloat  (layout, instrument_reverb_room_size,   "Instrument Reverb Room Size",   0.0f,   1.0f,  0.5f);
    addFloat  (layout, instrument_reverb_damping,     "Instrument Reverb Damping",     0.0f,   1.0f,  0.5f);
    addFloat  (layout, instrument_reverb_tonal_shape, "Instrument Reverb Tonal Shape", -12.0f, 12.0f, 0.0f);

    // The layout owns the parameters the helpers created through make_unique and is handed back by
    // value.
    return layout;
}
