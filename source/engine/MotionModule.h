#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/DetuneVoices.h"
#include "effects/Ramp.h"
#include "effects/ShimmerChorus.h"
#include "effects/SweepPhaser.h"
#include "effects/TypeSwitcher.h"

/** Motion, the module of the voice chain that sets the voice moving: the detuned twin,
    Wild Motion, the shimmer chorus or the sweeping phaser, one at a time. Only the unit
    of the type heard runs; a new type, or the module switched, crossfades between the
    two, and the module's gain glides to and from 0 dB as it is switched. */
class MotionModule
{
public:
    explicit MotionModule (const CachedParameters& parameters) noexcept : params (parameters) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    /** Samples until a change this module holds back while its crossfade runs may be
        taken (a new type), 1 when a change read now would start a crossfade, 0 when
        none is held. */
    int samplesUntilHeldChange() const noexcept;

private:
    /** The type the parameters ask to hear (none while the module is off). */
    int shownType() const noexcept;
    void runType (int type, float amountPercent, juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    const CachedParameters& params;

    DetuneVoices twinVoice;
    DetuneVoices wildMotion;
    ShimmerChorus shimmerChorus;
    SweepPhaser sweepPhaser;

    TypeSwitcher types;
    Ramp moduleGain;   // 0 dB while the module is off
    int lineFillSamples = 0;   // how long a unit that starts from clear lines waits to be heard

    JUCE_DECLARE_NON_COPYABLE (MotionModule)
};
