/*
 * Names each host parameter's text ID as a constant whose text equals its own name, so code that
 * spells a constant gets exactly the text the parameter was registered under. ParameterLayout.cpp
 * creates each parameter from these constants, and ParameterMoves.cpp lists them in its rows of
 * how each setting moves. The instrument band gains can also be reached by index through an array.
 * A misspelt constant fails to compile, where a misspelt literal would still compile.
 */
#pragma once

// The text IDs of the 76 host parameters. They are the one vocabulary shared by the
// processor, the editor's controls, master presets and both binding files, so an ID
// text is never typed anywhere else. Declared in creation order, except the
// instrument block, whose band gains come last.
namespace ParamIDs
{
    // The Control module's settings: in the layout the gate, compressor macro, Color and de-esser
    // amount run 0 to 100, the de-esser frequency runs 2000 to 12000 with 5200 by default, the
    // module gain spans ±24, and the curve picks one of the seven compressor curve names.
    inline constexpr const char* control_gate_amount         = "control_gate_amount";
    inline constexpr const char* control_compressor_macro    = "control_compressor_macro";
    inline constexpr const char* control_color_amount        = "control_color_amount";
    inline constexpr const char* control_compressor_curve    = "control_compressor_curve";
    inline constexpr const char* control_deesser_amount      = "control_deesser_amount";
    inline constexpr const char* control_deesser_freq        = "control_deesser_freq";
    inline constexpr const char* control_deesser_listen      = "control_deesser_listen";
    inline constexpr const char* control_gain_db             = "control_gain_db";
    inline constexpr const char* control_active              = "control_active";

    // Stage-wide settings: input and output gain span ±12 in the layout, and the voice mute ramps
    // OutputStage's voice share to 0 before the pads are mixed in.
    inline constexpr const char* global_input_gain_db        = "global_input_gain_db";
    inline constexpr const char* global_output_gain_db       = "global_output_gain_db";
    inline constexpr const char* global_voice_mute           = "global_voice_mute";

    // Character holds three band gains of ±12, an Air+ amount from 0 to 100 with a Vintage switch,
    // low and high cuts on a 0 to 1 scale (the high cut defaulting to 1), and a choice among the
    // eight EQ curves.
    inline constexpr const char* character_low_gain          = "character_low_gain";
    inline constexpr const char* character_mid_gain          = "character_mid_gain";
    inline constexpr const char* character_high_gain         = "character_high_gain";
    inline constexpr const char* character_air_gain          = "character_air_gain";
    inline constexpr const char* character_air_vintage       = "character_air_vintage";
    inline constexpr const char* character_low_cut           = "character_low_cut";
    inline constexpr const char* character_high_cut          = "character_high_cut";
    inline constexpr const char* character_gain_db           = "character_gain_db";
    inline constexpr const char* character_active            = "character_active";
    inline constexpr const char* character_eq_curve          = "character_eq_curve";

    // Atmosphere holds a reverb and a tempo delay, each with an amount, an on switch and a ducking
    // amount. The BPM (40 to 240), rate choice and Stereo switch share one crossfading row in
    // ParameterMoves, and the two cuts belong to the WetCutFilter row.
    inline constexpr const char* atmosphere_reverb_amount    = "atmosphere_reverb_amount";
    inline constexpr const char* atmosphere_reverb_decay     = "atmosphere_reverb_decay";
    inline constexpr const char* atmosphere_reverb_curve     = "atmosphere_reverb_curve";
    inline constexpr const char* atmosphere_reverb_on        = "atmosphere_reverb_on";
    inline constexpr const char* atmosphere_gain_db          = "atmosphere_gain_db";
    inline constexpr const char* atmosphere_active           = "atmosphere_active";
    inline constexpr const char* atmosphere_low_cut          = "atmosphere_low_cut";
    inline constexpr const char* atmosphere_high_cut         = "atmosphere_high_cut";
    inline constexpr const char* atmosphere_reverb_ducking   = "atmosphere_reverb_ducking";
    inline constexpr const char* atmosphere_bpm              = "atmosphere_bpm";
    inline constexpr const char* atmosphere_delay_amount     = "atmosphere_delay_amount";
    inline constexpr const char* atmosphere_delay_rate       = "atmosphere_delay_rate";
    inline constexpr const char* atmosphere_delay_stereo     = "atmosphere_delay_stereo";
    inline constexpr const char* atmosphere_delay_on         = "atmosphere_delay_on";
    inline constexpr const char* atmosphere_delay_ducking    = "atmosphere_delay_ducking";

    // The power_ IDs drive what ParameterMoves names the Texture module. power_preset_type indexes
    // the texture type names, and power_post_atmosphere and power_active move together with the
    // type as one type switch.
    inline constexpr const char* power_amount                = "power_amount";
    inline constexpr const char* power_post_atmosphere       = "power_post_atmosphere";
    inline constexpr const char* power_gain_db               = "power_gain_db";
    inline constexpr const char* power_active                = "power_active";
    inline constexpr const char* power_preset_type           = "power_preset_type";

    // MotionModule reads these IDs: it treats a type index outside its four types, or the module
    // switched off, as no type, and holds the module gain at 0 dB while the module is off.
    inline constexpr const char* motion_amount               = "motion_amount";
    inline constexpr const char* motion_gain_db              = "motion_gain_db";
    inline constexpr const char* motion_active               = "motion_active";
    inline constexpr const char* motion_preset_type          = "motion_preset_type";

    // Each Stage effect has an on switch and an amount from 0 to 100 that defaults to 100. Super
    // Reverb and Spooky have their own keyed settings in ParameterMoves; the other six share one
    // crossfading row.
    inline constexpr const char* stage_megaphone_on          = "stage_megaphone_on";
    inline constexpr const char* stage_megaphone_amount      = "stage_megaphone_amount";
    inline constexpr const char* stage_telephone_on          = "stage_telephone_on";
    inline constexpr const char* stage_telephone_amount      = "stage_telephone_amount";
    inline constexpr const char* stage_super_reverb_on       = "stage_super_reverb_on";
    inline constexpr const char* stage_super_reverb_amount   = "stage_super_reverb_amount";
    inline constexpr const char* stage_pitch_stereo_on       = "stage_pitch_stereo_on";
    inline constexpr const char* stage_pitch_stereo_amount   = "stage_pitch_stereo_amount";
    inline constexpr const char* stage_chipmunk_on           = "stage_chipmunk_on";
    inline constexpr const char* stage_chipmunk_amount       = "stage_chipmunk_amount";
    inline constexpr const char* stage_spooky_on             = "stage_spooky_on";
    inline constexpr const char* stage_spooky_amount         = "stage_spooky_amount";
    inline constexpr const char* stage_male_to_female_on     = "stage_male_to_female_on";
    inline constexpr const char* stage_male_to_female_amount = "stage_male_to_female_amount";
    inline constexpr const char* stage_female_to_male_on     = "stage_female_to_male_on";
    inline constexpr const char* stage_female_to_male_amount = "stage_female_to_male_amount";

    // The standalone's instrument channel. ParameterMoves lists every ID of this block in a single
    // atOnce row. The category is a float that moves in whole steps from 0 to 5.
    inline constexpr const char* instrument_on                 = "instrument_on";
    inline constexpr const char* instrument_reverb_mix         = "instrument_reverb_mix";
    inline constexpr const char* instrument_volume             = "instrument_volume";
    inline constexpr const char* instrument_reverb_room_size   = "instrument_reverb_room_size";
    inline constexpr const char* instrument_reverb_damping     = "instrument_reverb_damping";
    inline constexpr const char* instrument_reverb_tonal_shape = "instrument_reverb_tonal_shape";
    inline constexpr const char* instrument_eq_category        = "instrument_eq_category";
    // Band gains span ±12, and the layout names them Band 1 to Band 7, one above the index in the
    // ID.
    inline constexpr const char* instrument_eq_band0_gain      = "instrument_eq_band0_gain";
    inline constexpr const char* instrument_eq_band1_gain      = "instrument_eq_band1_gain";
    inline constexpr const char* instrument_eq_band2_gain      = "instrument_eq_band2_gain";
    inline constexpr const char* instrument_eq_band3_gain      = "instrument_eq_band3_gain";
    inline constexpr const char* instrument_eq_band4_gain      = "instrument_eq_band4_gain";
    inline constexpr const char* instrument_eq_band5_gain      = "instrument_eq_band5_gain";
    inline constexpr const char* instrument_eq_band6_gain      = "instrument_eq_band6_gain";

    /** The seven instrument band-gain IDs by band index. */
    inline constexpr const char* instrument_eq_band_gains[7] = {
        instrument_eq_band0_gain, instrument_eq_band1_gain, instrument_eq_band2_gain,
        instrument_eq_band3_gain, instrument_eq_band4_gain, instrument_eq_band5_gain,
        instrument_eq_band6_gain
    };
} // namespace ParamIDs
