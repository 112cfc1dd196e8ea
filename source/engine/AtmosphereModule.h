#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/CombReverb.h"
#include "effects/Ducker.h"
#include "effects/EffectSend.h"
#include "effects/Ramp.h"
#include "effects/TempoDelay.h"
#include "effects/WetCutFilter.h"

#include <array>

/** Atmosphere, the module of the voice chain that puts the voice in a space: the reverb
    and the tempo delay, each on its own send with its wet filter and its ducker, mixed
    back in by their amounts, then the module's gain. Each send's feed fades with its
    switch and the effect rings out after it; the reverb's curve and decay glide. */
class AtmosphereModule
{
public:
    explicit AtmosphereModule (const CachedParameters& parameters) noexcept : params (parameters) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    /** Puts the reverb's modulation and its glide steps where a sample of the host's
        timeline has them, for a render that starts there. */
    void startAt (juce::int64 timelineSample) noexcept;
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    /** Damping, width and output shelves (dB) of a reverb curve. A number outside the
        table gives the first curve. */
    struct ReverbCurveSettings { float damping, width, lowShelfDb, highShelfDb; };
    static ReverbCurveSettings getReverbCurveSettings (int curve) noexcept;

private:
    /** One send, with the effect's wet filter and ducker after the effect. */
    struct Send
    {
        EffectSend send;
        WetCutFilter wetFilter;
        Ducker ducker;

        /** Takes the cuts, the ducking, the amount and the switch for the block ahead. */
        void follow (const CachedParameters& params, const std::atomic<float>* ducking,
                     const std::atomic<float>* amountPercent, bool on, const BlockContext& context) noexcept;

        /** The effect on a copy of the voice, its wet filter and its ducker, mixed back
            in by the gliding amount. */
        template <typename Effect, typename RunEffect>
        void process (Effect& effect, RunEffect&& runEffect, bool effectRests, juce::AudioBuffer<float>& block) noexcept;
    };

    void processReverb (juce::AudioBuffer<float>& block, bool active, const BlockContext& context) noexcept;
    /** The reverb on its send, taking its curve as it glides. */
    void runReverb (juce::AudioBuffer<float>& send, const BlockContext& context) noexcept;
    void processDelay (juce::AudioBuffer<float>& block, bool active, const BlockContext& context) noexcept;

    const CachedParameters& params;

    CombReverb reverb;
    TempoDelay tempoDelay;
    Send reverbSend, delaySend;

    // The reverb's decay (the room size it sets) and its curve glide together; the
    // reverb takes them in steps of curveStepSamples laid on the timeline's grid.
    Ramp decayGlide, dampingGlide, widthGlide, lowShelfGlide, highShelfGlide;
    std::array<Ramp*, 5> curveGlides() noexcept
    {
        return { &decayGlide, &dampingGlide, &widthGlide, &lowShelfGlide, &highShelfGlide };
    }
    static constexpr int curveStepSamples = 32;   // a power of two
    bool glideStepHeld = false;   // the reverb holds the values of a glide's step begun on the grid

    Ramp moduleGain;   // 0 dB while the module is off

    JUCE_DECLARE_NON_COPYABLE (AtmosphereModule)
};
