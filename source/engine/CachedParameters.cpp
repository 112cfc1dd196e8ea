/*
 * Fills each CachedParameters pointer with the tree's atomic value for one parameter ID, so the
 * modules read settings through ParameterRead without looking anything up. Every field starts as
 * nullptr and only gets its value here, so bind must run before any module's prepare or process
 * reads a parameter. Each assignment stands alone, so their order changes no result.
 */
#include "CachedParameters.h"
#include "ParamIDs.h"

void CachedParameters::bind (juce::AudioProcessorValueTreeState& tree)
{
    using namespace ParamIDs;
    // Returns the tree's own atomic, not a copy, so a value the host or editor sets is seen by the
    // audio thread at its next relaxed load. The assertion catches, in debug builds only, an ID
    // that names no parameter of the tree.
    auto get = [&tree] (const char* id)
    {
        auto* value = tree.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    };

    // Read by ControlModule::process in every block, also while its switch is off.
    controlGateAmount        = get (control_gate_amount);
    controlCompressorMacro   = get (control_compressor_macro);
    controlColorAmount       = get (control_color_amount);
    controlCompressorCurve   = get (control_compressor_curve);
    controlDeesserAmount     = get (control_deesser_amount);
    controlDeesserFreq       = get (control_deesser_freq);
    controlDeesserListen     = get (control_deesser_listen);
    controlGainDb            = get (control_gain_db);
    controlActive            = get (control_active);

    globalInputGainDb        = get (global_input_gain_db);
    globalOutputGainDb       = get (global_output_gain_db);
    globalVoiceMute          = get (global_voice_mute);

    characterLowGain         = get (character_low_gain);
    characterMidGain         = get (character_mid_gain);
    characterHighGain        = get (character_high_gain);
    characterAirGain         = get (character_air_gain);
    characterAirVintage      = get (character_air_vintage);
    characterLowCut          = get (character_low_cut);
    characterHighCut         = get (character_high_cut);
    characterGainDb          = get (character_gain_db);
    characterActive          = get (character_active);
    characterEqCurve         = get (character_eq_curve);

    // Read by AtmosphereModule in every block: the reverb's curve and decay, both sends' amounts,
    // duckings and switches, the shared wet cuts, and the delay's tempo, rate and stereo switch.
    atmosphereReverbAmount   = get (atmosphere_reverb_amount);
    atmosphereReverbDecay    = get (atmosphere_reverb_decay);
    atmosphereReverbCurve    = get (atmosphere_reverb_curve);
    atmosphereReverbOn       = get (atmosphere_reverb_on);
    atmosphereGainDb         = get (atmosphere_gain_db);
    atmosphereActive         = get (atmosphere_active);
    atmosphereLowCut         = get (atmosphere_low_cut);
    atmosphereHighCut        = get (atmosphere_high_cut);
    atmosphereReverbDucking  = get (atmosphere_reverb_ducking);
    atmosphereBpm            = get (atmosphere_bpm);
    atmosphereDelayAmount    = get (atmosphere_delay_amount);
    atmosphereDelayRate      = get (atmosphere_delay_rate);
    atmosphereDelayStereo    = get (atmosphere_delay_stereo);
    atmosphereDelayOn        = get (atmosphere_delay_on);
    atmosphereDelayDucking   = get (atmosphere_delay_ducking);

    // The texture pointers are fetched by the power_ IDs, so a search for one name does not find
    // the other.
    textureAmount              = get (power_amount);
    texturePostAtmosphere      = get (power_post_atmosphere);
    textureGainDb              = get (power_gain_db);
    textureActive              = get (power_active);
    texturePresetType          = get (power_preset_type);

    motionAmount             = get (motion_amount);
    motionGainDb             = get (motion_gain_db);
    motionActive             = get (motion_active);
    motionPresetType         = get (motion_preset_type);

    // Each stage effect has an on switch and an amount, fetched as pairs.
    stageMegaphoneOn         = get (stage_megaphone_on);
    stageMegaphoneAmount     = get (stage_megaphone_amount);
    stageTelephoneOn         = get (stage_telephone_on);
    stageTelephoneAmount     = get (stage_telephone_amount);
    stageSuperReverbOn       = get (stage_super_reverb_on);
    stageSuperReverbAmount   = get (stage_super_reverb_amount);
    stagePitchStereoOn       = get (stage_pitch_stereo_on);
    stagePitchStereoAmount   = get (stage_pitch_stereo_amount);
    stageChipmunkOn          = get (stage_chipmunk_on);
    stageChipmunkAmount      = get (stage_chipmunk_amount);
    stageSpookyOn            = get (stage_spooky_on);
    stageSpookyAmount        = get (stage_spooky_amount);
    stageMaleToFemaleOn      = get (stage_male_to_female_on);
    stageMaleToFemaleAmount  = get (stage_male_to_female_amount);
    stageFemaleToMaleOn      = get (stage_female_to_male_on);
    stageFemaleToMaleAmount  = get (stage_female_to_male_amount);

    instrumentOn             = get (instrument_on);
    instrumentReverbMix      = get (instrument_reverb_mix);
    instrumentVolume         = get (instrument_volume);
    instrumentEqCategory     = get (instrument_eq_category);

    // The loop runs for the cached array's size, 7, so the ID list is read at indices 0 to 6 and
    // the two must keep the same band order.
    for (size_t band = 0; band < instrumentEqBandGain.size(); ++band)
        instrumentEqBandGain[band] = get (instrument_eq_band_gains[band]);

    instrumentReverbRoomSize   = get (instrument_reverb_room_size);
    instrumentReverbDamping    = get (instrument_reverb_damping);
    instrumentReverbTonalShape = get (instrument_reverb_tonal_shape);
}
