#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/AirExciter.h"
#include "effects/DryWetCrossfade.h"
#include "effects/Ramp.h"
#include "effects/StudioModeEqualizer.h"

#include <atomic>

/** Character, the second module of the voice chain: the equaliser (minimum-phase, or
    its linear-phase twin in Studio Mode), then Air+, then the module's gain. Its
    settings follow the parameters also while it is off; its switch crossfades with
    the voice around it, which Studio Mode delays as late as its own output. Studio Mode
    is not a parameter but the processor's quality mode, which the module reads. */
class CharacterModule
{
public:
    /** qualityMode: 0 normal, 1 Studio Mode. */
    CharacterModule (const CachedParameters& parameters, const std::atomic<int>& qualityMode) noexcept
        : params (parameters), quality (qualityMode) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    /** Clears the linear-phase equaliser when the host releases the processor. */
    void release()                         { equaliser.release(); }
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    /** Studio Mode's delay while it is chosen, none otherwise: also while the module is
        off, so switching the module never shifts the timing. */
    int getLatencySamples() const noexcept { return isStudioMode() ? maximumLatencySamples : 0; }
    static constexpr int maximumLatencySamples = StudioModeEqualizer::studioModeLatencySamples;

    /** The quality mode changed: Studio Mode plays the current design when it is
        entered, whatever changed meanwhile. Any thread. */
    void studioModeChanged() noexcept      { equaliser.markDesignStale(); }

private:
    bool isStudioMode() const noexcept     { return quality.load (std::memory_order_relaxed) == 1; }
    StudioModeEqualizer::Settings readEqualizerSettings() const noexcept;

    const CachedParameters& params;
    const std::atomic<int>& quality;

    StudioModeEqualizer equaliser;
    AirExciter airExciter;
    DryWetCrossfade dry;     // the voice around the module while it switches
    bool rested = false;     // the module sat out a whole block
    Ramp fade;               // the processed voice's share
    Ramp gain;
};
