/*
 * Keeps one table of how each parameter-driven change moves in time. Each row holds a key, a
 * readable description, the kind of move, its length in seconds, the parameter IDs it answers to
 * and the name of the code that carries it out. The leading rows are keyed by Setting and belong
 * to settings the modules ramp themselves, such as OutputStage's output gain and voice mute or
 * MotionModule's type switch and gain. The trailing rows, keyed by an empty optional, record moves
 * the units make on their own. A compile-time check pins the keyed rows to the enum's order, which
 * lets of() index the table directly, and rows() hands out the whole table.
 */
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
    using S = Setting;
    // An empty optional: no Setting keys these rows, so of() never lands on them.
    constexpr std::optional<Setting> unit;   // a row of what a unit moves itself

    // Gain glides take 20 ms, which is 960 samples at 48 kHz.
    constexpr double gainSeconds = 0.02;
    // On/off crossfades and type switches take 10 ms, which is 480 samples at 48 kHz.
    constexpr double switchSeconds = 0.01;

    // A row lists several IDs when one move answers to all of them: the Texture and Motion gain
    // rows also list their module's active switch, and the reverb and delay sends list
    // atmosphere_active beside their own switch. Host bypass and Studio Mode carry a nullptr ID
    // because no host parameter drives them. The voice mute fades in 5 ms, half a switch, and the
    // reverb curve glides over 50 ms. Rows of kind atOnce take 0 seconds.
    constexpr Row table[]
    {
        // Settings the modules move on their own ramps, in the order of Setting.
        { S::inputGain,        "input gain",                     K::glide,      gainSeconds, { ParamIDs::global_input_gain_db },                          "InputStage" },
        { S::outputGain,       "output gain",                    K::glide,      gainSeconds, { ParamIDs::global_output_gain_db },                         "OutputStage" },
        { S::voiceMute,        "voice mute",                     K::crossfade,  0.005,       { ParamIDs::global_voice_mute },                             "OutputStage" },
        { S::hostBypass,       "host bypass",                    K::crossfade,  HostBypass::fadeSeconds, { nullptr },                               "HostBypass" },
        { S::controlSwitch,    "Control switch",                 K::crossfade,  switchSeconds, { ParamIDs::control_active },                              "ControlModule" },
        { S::controlGain,      "Control gain",                   K::glide,      gainSeconds, { ParamIDs::control_gain_db },                               "ControlModule" },
        { S::characterSwitch,  "Character switch",               K::crossfade,  switchSeconds, { ParamIDs::character_active },                            "CharacterModule" },
        { S::characterGain,    "Character gain",                 K::glide,      gainSeconds, { ParamIDs::character_gain_db },                             "CharacterModule" },
        { S::studioMode,       "Studio Mode",                    K::crossfade,  0.03,        { nullptr },                                           "StudioModeEqualizer" },
        { S::textureType,      "Texture type and switch",        K::typeSwitch, switchSeconds, { ParamIDs::power_preset_type, ParamIDs::power_active, ParamIDs::power_post_atmosphere }, "TextureModule" },
        { S::textureGain,      "Texture gain",                   K::glide,      gainSeconds, { ParamIDs::power_gain_db, ParamIDs::power_active },                "TextureModule" },
        { S::textureAmount,    "Texture amount",                 K::glide,      gainSeconds, { ParamIDs::power_amount },                                "TextureModule" },
        { S::motionType,       "Motion type and switch",         K::typeSwitch, switchSeconds, { ParamIDs::motion_preset_type, ParamIDs::motion_active },            "MotionModule" },
        { S::motionGain,       "Motion gain",                    K::glide,      gainSeconds, { ParamIDs::motion_gain_db, ParamIDs::motion_active },                  "MotionModule" },
        { S::reverbFeed,       "reverb send",                    K::crossfade,  switchSeconds, { ParamIDs::atmosphere_reverb_on, ParamIDs::atmosphere_active },      "AtmosphereModule" },
        { S::reverbAmount,     "reverb amount",                  K::glide,      gainSeconds, { ParamIDs::atmosphere_reverb_amount },                      "AtmosphereModule" },
        { S::reverbCurve,      "reverb curve and decay",         K::glide,      0.05,        { ParamIDs::atmosphere_reverb_curve, ParamIDs::atmosphere_reverb_decay }, "AtmosphereModule" },
        { S::delayFeed,        "delay send",                     K::crossfade,  switchSeconds, { ParamIDs::atmosphere_delay_on, ParamIDs::atmosphere_active },       "AtmosphereModule" },
        { S::delayAmount,      "delay amount",                   K::glide,      gainSeconds, { ParamIDs::atmosphere_delay_amount },                       "AtmosphereModule" },
        { S::atmosphereGain,   "Atmosphere gain",                K::glide,      gainSeconds, { ParamIDs::atmosphere_gain_db, ParamIDs::atmosphere_active },          "AtmosphereModule" },
        { S::superReverbFeed,  "Super Reverb send",              K::crossfade,  switchSeconds, { ParamIDs::stage_super_reverb_on },                       "StageModule" },
        { S::superReverbAmount, "Super Reverb amount",            K::glide,      gainSeconds, { ParamIDs::stage_super_reverb_amount },                     "StageModule" },
        { S::spookySwitch,     "Spooky switch",                  K::crossfade,  switchSeconds, { ParamIDs::stage_spooky_on },                             "SpookyVoice" },
        { S::spookyAmount,     "Spooky amount",                  K::glide,      gainSeconds, { ParamIDs::stage_spooky_amount },                           "SpookyVoice" },

        // Settings the units move themselves.
        { unit,                "gate amount",                    K::atOnce,     0.0,         { ParamIDs::control_gate_amount },                           "ExpanderGate" },
        { unit,                "compressor macro and Color",     K::glide,      0.02,        { ParamIDs::control_compressor_macro, ParamIDs::control_color_amount }, "MacroCompressor" },
        { unit,                "compressor curve",               K::crossfade,  0.02,        { ParamIDs::control_compressor_curve },                      "MacroCompressor" },
        { unit,                "de-esser amount",                K::atOnce,     0.0,         { ParamIDs::control_deesser_amount },                        "DeEsser" },
        { unit,                "de-esser frequency",             K::redesign,   DeEsser::frequencyGlideSeconds, { ParamIDs::control_deesser_freq },       "DeEsser" },
        { unit,                "de-esser Listen",                K::crossfade,  0.01,        { ParamIDs::control_deesser_listen },                        "DeEsser" },
        { unit,                "equaliser bands and low cut",    K::redesign,   CharacterEq::rampSeconds, { ParamIDs::character_low_gain, ParamIDs::character_mid_gain, ParamIDs::character_high_gain, ParamIDs::character_low_cut }, "CharacterEq" },
        { unit,                "equaliser high cut",             K::redesign,   CharacterEq::highCutRampSeconds, { ParamIDs::character_high_cut },        "CharacterEq" },
        { unit,                "equaliser curve",                K::crossfade,  CharacterEq::curveFadeSeconds, { ParamIDs::character_eq_curve },          "CharacterEq" },
        { unit,                "Air+ amount",                    K::glide,      AirExciter::rampSeconds, { ParamIDs::character_air_gain },                "AirExciter" },
        { unit,                "Air+ Vintage",                   K::crossfade,  AirExciter::fadeSeconds, { ParamIDs::character_air_vintage },             "AirExciter" },
        { unit,                "Motion amount",                  K::glide,      0.02,        { ParamIDs::motion_amount },                                 "WetShare" },
        { unit,                "Atmosphere cuts",                K::redesign,   WetCutFilter::glideSeconds, { ParamIDs::atmosphere_low_cut, ParamIDs::atmosphere_high_cut }, "WetCutFilter" },
        { unit,                "Atmosphere duckings",            K::glide,      0.02,        { ParamIDs::atmosphere_reverb_ducking, ParamIDs::atmosphere_delay_ducking }, "Ducker" },
        { unit,                "delay time, rate and Stereo",    K::crossfade,  TempoDelay::fadeSeconds, { ParamIDs::atmosphere_bpm, ParamIDs::atmosphere_delay_rate, ParamIDs::atmosphere_delay_stereo }, "TempoDelay" },
        { unit,                "Stage switches and amounts",     K::crossfade,  0.02,        { ParamIDs::stage_megaphone_on, ParamIDs::stage_megaphone_amount, ParamIDs::stage_telephone_on, ParamIDs::stage_telephone_amount, ParamIDs::stage_pitch_stereo_on, ParamIDs::stage_pitch_stereo_amount, ParamIDs::stage_chipmunk_on, ParamIDs::stage_chipmunk_amount, ParamIDs::stage_male_to_female_on, ParamIDs::stage_male_to_female_amount, ParamIDs::stage_female_to_male_on, ParamIDs::stage_female_to_male_amount },
                                                                                                                         "WetShare" },
        { unit,                "instrument channel",             K::atOnce,     0.0,         { ParamIDs::instrument_on, ParamIDs::instrument_reverb_mix, ParamIDs::instrument_volume, ParamIDs::instrument_eq_category, ParamIDs::instrument_eq_band0_gain, ParamIDs::instrument_eq_band1_gain, ParamIDs::instrument_eq_band2_gain, ParamIDs::instrument_eq_band3_gain, ParamIDs::instrument_eq_band4_gain, ParamIDs::instrument_eq_band5_gain, ParamIDs::instrument_eq_band6_gain, ParamIDs::instrument_reverb_room_size, ParamIDs::instrument_reverb_damping, ParamIDs::instrument_reverb_tonal_shape },             "InstrumentChannel" },
    };

    /** A module finds its setting's row by the setting's place in the enum: every
        setting has its row there, and nothing else does. */
    constexpr bool everySettingKeysItsRow() noexcept
    {
        // The check casts each index below numSettings back to a Setting, so it passes only if the
        // settings take the values 0 to numSettings − 1 in table order.
        constexpr auto numSettings = (size_t) Setting::numSettings;

        // With fewer rows than settings, of() would index past the table for the last settings.
        if (std::size (table) < numSettings)
            return false;

        // Row i must carry Setting i while i is below numSettings, and the empty key after that. A
        // unit row placed among the settings, a setting out of order, or a keyed row after the
        // units each fail here. For example, swapping the inputGain and outputGain rows makes row
        // 0 carry outputGain and the check return false.
        for (size_t i = 0; i < std::size (table); ++i)
            if (table[i].key != (i < numSettings ? std::optional<Setting> ((Setting) i) : unit))
                return false;

        // Reached only once every row has matched its expected key.
        return true;
    }

    // Evaluated at compile time, so a table out of step with the enum stops the build instead of
    // handing a module another setting's kind and time.
    static_assert (everySettingKeysItsRow(), "the rows of the settings must follow the Setting enum, one each, before the units' rows");
} // namespace

Rows rows() noexcept
{
    // Built from the table's start and its row count, with the settings' rows first and the units'
    // rows after them.
    return { table, std::size (table) };
}

const Row& of (Setting setting) noexcept
{
    // setting must be one of the real settings below numSettings. The static_assert then
    // guarantees that index and key agree, so no search is needed.
    return table[(size_t) setting];
}
} // namespace ParameterMoves
