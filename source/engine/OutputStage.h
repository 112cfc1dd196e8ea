#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/OutputLimiter.h"
#include "effects/PeakMeter.h"
#include "effects/Ramp.h"
#include "soundboard/SoundboardEngine.h"

/** Where the voice leaves the chain: the output gain and the voice mute, which silences
    the voice and the instrument but never the pads mixed in after it; then the
    soundboard's pads, the limiter, so neither the voice nor the pads can clip, and the
    output meter. */
class OutputStage
{
public:
    OutputStage (const CachedParameters& parameters, SoundboardEngine& soundboard) noexcept
        : params (parameters), pads (soundboard) {}

    /** Prepares the stage's own units; the soundboard is prepared by its owner. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    /** The peak after the limiter. */
    PeakMeter& getMeter() noexcept   { return meter; }

private:
    const CachedParameters& params;
    SoundboardEngine& pads;

    Ramp gain;
    Ramp voiceShare;   // 0 muted
    OutputLimiter limiter;
    PeakMeter meter;
};
