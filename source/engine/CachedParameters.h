#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

/** The audio thread's view of the 76 parameters: one pointer to each parameter's
    atomic value, fetched once from the tree in creation order, so processing never
    looks a parameter up by its ID. */
struct CachedParameters
{
    using Value = std::atomic<float>*;

    Value controlGateAmount {}, controlCompressorMacro {}, controlColorAmount {}, controlCompressorCurve {},
          controlDeesserAmount {}, controlDeesserFreq {}, controlDeesserListen {}, controlGainDb {}, controlActive {};

    Value globalInputGainDb {}, globalOutputGainDb {}, globalVoiceMute {};

    Value characterLowGain {}, characterMidGain {}, characterHighGain {}, characterAirGain {}, characterAirVintage {},
          characterLowCut {}, characterHighCut {}, characterGainDb {}, characterActive {}, characterEqCurve {};

    Value atmosphereReverbAmount {}, atmosphereReverbDecay {}, atmosphereReverbCurve {}, atmosphereReverbOn {},
          atmosphereGainDb {}, atmosphereActive {}, atmosphereLowCut {}, atmosphereHighCut {},
          atmosphereReverbDucking {}, atmosphereBpm {}, atmosphereDelayAmount {}, atmosphereDelayRate {},
          atmosphereDelayStereo {}, atmosphereDelayOn {}, atmosphereDelayDucking {};

    Value textureAmount {}, texturePostAtmosphere {}, textureGainDb {}, textureActive {}, texturePresetType {};

    Value motionAmount {}, motionGainDb {}, motionActive {}, motionPresetType {};

    Value stageMegaphoneOn {}, stageMegaphoneAmount {}, stageTelephoneOn {}, stageTelephoneAmount {},
          stageSuperReverbOn {}, stageSuperReverbAmount {}, stagePitchStereoOn {}, stagePitchStereoAmount {},
          stageChipmunkOn {}, stageChipmunkAmount {}, stageSpookyOn {}, stageSpookyAmount {},
          stageMaleToFemaleOn {}, stageMaleToFemaleAmount {}, stageFemaleToMaleOn {}, stageFemaleToMaleAmount {};

    Value instrumentOn {}, instrumentReverbMix {}, instrumentVolume {}, instrumentEqCategory {};
    std::array<Value, 7> instrumentEqBandGain {};
    Value instrumentReverbRoomSize {}, instrumentReverbDamping {}, instrumentReverbTonalShape {};

    /** Fetches every pointer from the tree, in the parameters' creation order. */
    void bind (juce::AudioProcessorValueTreeState& tree);
};

// How the processing call reads a cached value. Every value is read once per block.
namespace ParameterRead
{
    inline float value (const std::atomic<float>* p) noexcept   { return p->load (std::memory_order_relaxed); }

    /** Module switches, Air+ vintage and voice mute count as on from 0.5. */
    inline bool isOn (const std::atomic<float>* p) noexcept     { return value (p) >= 0.5f; }

    /** Every other switch counts as on above 0.5. Switch values are 0 or 1, so both agree. */
    inline bool isOnAbove (const std::atomic<float>* p) noexcept { return value (p) > 0.5f; }

    /** A choice or integer: nearest whole number, halves away from zero. */
    inline int index (const std::atomic<float>* p) noexcept     { return (int) std::lround (value (p)); }

    /** A percentage 0-100 as a fraction 0-1. */
    inline float fraction (const std::atomic<float>* p) noexcept { return juce::jlimit (0.0f, 100.0f, value (p)) / 100.0f; }

    /** A gain in dB as a factor; -100 dB or less is silence. */
    inline float gain (const std::atomic<float>* p) noexcept
    {
        // Most gains sit at 0 dB; their factor is exactly 1 without taking a power.
        const auto db = value (p);
        return db == 0.0f ? 1.0f : juce::Decibels::decibelsToGain (db, -100.0f);
    }

    /** A normalised cut-off position 0-1 as 20 Hz to 20 kHz. */
    inline float cutoffHz (const std::atomic<float>* p) noexcept
    {
        return 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, value (p)));
    }
} // namespace ParameterRead
