#include "ParameterMoves.h"
#include "ParamIDs.h"

#include "effects/AirExciter.h"
#include "effects/CharacterEq.h"
#include "effects/DeEsser.h"
#include "effects/HostBypass.h"
#include "effects/TempoDelay.h"
#include "effects/WetCutFilter.h"

namespace ParameterMoves
{
namespace
{
    using K = Kind;

    constexpr double gainSeconds = 0.02;
    constexpr double switchSeconds = 0.01;

    const Row table[]
    {
        // Settings the modules move on their own ramps, in the order of Setting.
        { "input gain",                     K::glide,      gainSeconds, { ParamIDs::global_input_gain_db },                          "InputStage" },
        { "output gain",                    K::glide,      gainSeconds, { ParamIDs::global_output_gain_db },                         "OutputStage" },
        { "voice mute",                     K::crossfade,  0.005,       { ParamIDs::global_voice_mute },                             "OutputStage" },
        { "host bypass",                    K::crossfade,  HostBypass::fadeSeconds, { nullptr },                               "HostBypass" },
        { "Control switch",                 K::crossfade,  switchSeconds, { ParamIDs::control_active },                              "ControlModule" },
        { "Control gain",                   K::glide,      gainSeconds, { ParamIDs::control_gain_db },                               "ControlModule" },
        { "Character switch",               K::crossfade,  switchSeconds, { ParamIDs::character_active },                            "CharacterModule" },
        { "Character gain",                 K::glide,      gainSeconds, { ParamIDs::character_gain_db },                             "CharacterModule" },
        { "Studio Mode",                    K::crossfade,  0.03,        { nullptr },                                           "StudioModeEqualizer" },
        { "Texture type and switch",        K::typeSwitch, switchSeconds, { ParamIDs::power_preset_type, ParamIDs::power_active, ParamIDs::power_post_atmosphere }, "TextureModule" },
        { "Texture gain",                   K::glide,      gainSeconds, { ParamIDs::power_gain_db, ParamIDs::power_active },                "TextureModule" },
        { "Texture amount",                 K::glide,      gainSeconds, { ParamIDs::power_amount },                                "TextureModule" },
        { "Motion type and switch",         K::typeSwitch, switchSeconds, { ParamIDs::motion_preset_type, ParamIDs::motion_active },            "MotionModule" },
        { "Motion gain",                    K::glide,      gainSeconds, { ParamIDs::motion_gain_db, ParamIDs::motion_active },                  "MotionModule" },
        { "reverb send",                    K::crossfade,  switchSeconds, { ParamIDs::atmosphere_reverb_on, ParamIDs::atmosphere_active },      "AtmosphereModule" },
        { "reverb amount",                  K::glide,      gainSeconds, { ParamIDs::atmosphere_reverb_amount },                      "AtmosphereModule" },
        { "reverb curve and decay",         K::glide,      0.05,        { ParamIDs::atmosphere_reverb_curve, ParamIDs::atmosphere_reverb_decay }, "AtmosphereModule" },
        { "delay send",                     K::crossfade,  switchSeconds, { ParamIDs::atmosphere_delay_on, ParamIDs::atmosphere_active },       "AtmosphereModule" },
        { "delay amount",                   K::glide,      gainSeconds, { ParamIDs::atmosphere_delay_amount },                       "AtmosphereModule" },
        { "Atmosphere gain",                K::glide,      gainSeconds, { ParamIDs::atmosphere_gain_db, ParamIDs::atmosphere_active },          "AtmosphereModule" },
        { "Super Reverb send",              K::crossfade,  switchSeconds, { ParamIDs::stage_super_reverb_on },                       "StageModule" },
        { "Super Reverb amount",            K::glide,      gainSeconds, { ParamIDs::stage_super_reverb_amount },                     "StageModule" },
        { "Spooky switch",                  K::crossfade,  switchSeconds, { ParamIDs::stage_spooky_on },                             "StageModule" },
        { "Spooky amount",                  K::glide,      gainSeconds, { ParamIDs::stage_spooky_amount },                           "StageModule" },

        // Settings the units move themselves.
        { "gate amount",                    K::atOnce,     0.0,         { ParamIDs::control_gate_amount },                           "ExpanderGate" },
        { "compressor macro and Color",     K::glide,      0.02,        { ParamIDs::control_compressor_macro, ParamIDs::control_color_amount }, "MacroCompressor" },
        { "compressor curve",               K::crossfade,  0.02,        { ParamIDs::control_compressor_curve },                      "MacroCompressor" },
        { "de-esser amount",                K::atOnce,     0.0,         { ParamIDs::control_deesser_amount },                        "DeEsser" },
        { "de-esser frequency",             K::redesign,   DeEsser::frequencyGlideSeconds, { ParamIDs::control_deesser_freq },       "DeEsser" },
        { "de-esser Listen",                K::crossfade,  0.01,        { ParamIDs::control_deesser_listen },                        "DeEsser" },
        { "equaliser bands and low cut",    K::redesign,   CharacterEq::rampSeconds, { ParamIDs::character_low_gain, ParamIDs::character_mid_gain, ParamIDs::character_high_gain, ParamIDs::character_low_cut }, "CharacterEq" },
        { "equaliser high cut",             K::redesign,   CharacterEq::highCutRampSeconds, { ParamIDs::character_high_cut },        "CharacterEq" },
        { "equaliser curve",                K::crossfade,  CharacterEq::curveFadeSeconds, { ParamIDs::character_eq_curve },          "CharacterEq" },
        { "Air+ amount",                    K::glide,      AirExciter::rampSeconds, { ParamIDs::character_air_gain },                "AirExciter" },
        { "Air+ Vintage",                   K::crossfade,  AirExciter::fadeSeconds, { ParamIDs::character_air_vintage },             "AirExciter" },
        { "Motion amount",                  K::glide,      0.02,        { ParamIDs::motion_amount },                                 "WetShare" },
        { "Atmosphere cuts",                K::redesign,   WetCutFilter::glideSeconds, { ParamIDs::atmosphere_low_cut, ParamIDs::atmosphere_high_cut }, "WetCutFilter" },
        { "Atmosphere duckings",            K::glide,      0.02,        { ParamIDs::atmosphere_reverb_ducking, ParamIDs::atmosphere_delay_ducking }, "Ducker" },
        { "delay time, rate and Stereo",    K::crossfade,  TempoDelay::fadeSeconds, { ParamIDs::atmosphere_bpm, ParamIDs::atmosphere_delay_rate, ParamIDs::atmosphere_delay_stereo }, "TempoDelay" },
        { "Stage switches and amounts",     K::crossfade,  0.02,        { ParamIDs::stage_megaphone_on, ParamIDs::stage_megaphone_amount, ParamIDs::stage_telephone_on, ParamIDs::stage_telephone_amount, ParamIDs::stage_pitch_stereo_on, ParamIDs::stage_pitch_stereo_amount, ParamIDs::stage_chipmunk_on, ParamIDs::stage_chipmunk_amount, ParamIDs::stage_male_to_female_on, ParamIDs::stage_male_to_female_amount, ParamIDs::stage_female_to_male_on, ParamIDs::stage_female_to_male_amount },
                                                                                                                         "WetShare" },
        { "instrument channel",             K::atOnce,     0.0,         { ParamIDs::instrument_on, ParamIDs::instrument_reverb_mix, ParamIDs::instrument_volume, ParamIDs::instrument_eq_category, ParamIDs::instrument_eq_band0_gain, ParamIDs::instrument_eq_band1_gain, ParamIDs::instrument_eq_band2_gain, ParamIDs::instrument_eq_band3_gain, ParamIDs::instrument_eq_band4_gain, ParamIDs::instrument_eq_band5_gain, ParamIDs::instrument_eq_band6_gain, ParamIDs::instrument_reverb_room_size, ParamIDs::instrument_reverb_damping, ParamIDs::instrument_reverb_tonal_shape },             "InstrumentChannel" },
    };
} // namespace

Rows rows() noexcept
{
    return { table, std::size (table) };
}

const Row& of (Setting setting) noexcept
{
    return table[(size_t) setting];
}
} // namespace ParameterMoves
