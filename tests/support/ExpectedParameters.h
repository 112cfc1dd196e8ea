/*
 * A fixed reference table of the plugin's host parameters, held as plain constant data with no
 * link to the processor. Each row pairs an ID and display name with a kind, a start-to-end range
 * and a default in the parameter's own units. normalisedDefault turns that default into the 0-to-1
 * position within the range, and numParameters counts the rows, so code can walk the table by
 * index. Nothing here is computed at run time except that one division.
 */
#pragma once

#include <iterator>

// The 76 host parameters as a host must see them, in host order: ID, display name,
// kind, range and default in the parameter's own units. Kept apart from the code
// that creates them, so a slip in either shows up as a difference.
namespace expected
{
    // A choice row stores its items as indices, from 0 up to the last index, as in 0 to 6 for
    // control_compressor_curve. A boolean row runs from 0 to 1, with 1 meaning on. A real row uses
    // its own unit, such as dB, Hz, BPM or percent.
    enum class Kind { real, choice, boolean };

    // One row of the table, in the parameter's own units. It is an aggregate, so each brace list
    // below fills the members in declaration order: id, name, kind, start, end, defaultValue.
    struct Parameter
    {
        // A pointer to a string literal, so the row owns no memory and the table needs no
        // constructor at start-up.
        const char* id;
        // The name a host shows for the parameter, which can differ from the ID in wording, as
        // with "Character Air+" for character_air_gain.
        const char* name;
        // Tells how start, end and defaultValue are to be read, because a choice keeps an index in
        // the same float members that a real keeps a level in.
        Kind kind;
        // The lowest value, the highest value and the default, all in the same units. Every row
        // keeps start below end and defaultValue between the two.
        float start, end, defaultValue;

        // A linear mapping of the default into the range. For control_deesser_freq it gives (5200
        // - 2000) / (12000 - 2000) = 0.32. For atmosphere_delay_rate it gives 2 / 3, about 0.667.
        // For atmosphere_bpm it gives (120 - 40) / 200 = 0.4. If a row had start equal to end,
        // this would divide by zero.
        float normalisedDefault() const noexcept { return (defaultValue - start) / (end - start); }
    };

    // The table is declared inline, so every file that includes this header shares a single
    // definition without a linker clash. A row's position is its place in host order, so adding,
    // removing or moving a row changes what that order says.
    inline const Parameter parameters[] = {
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

    // std::size reads the array's length at compile time, so adding or removing a row updates the
    // count with no edit here. The cast gives an int, for use in comparisons and loops that count
    // with int.
    inline constexpr int numParameters = (int) std::size (parameters);
} // namespace expected
