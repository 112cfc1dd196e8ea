#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/DeEsser.h"
#include "effects/DryWetCrossfade.h"
#include "effects/ExpanderGate.h"
#include "effects/HalfBandOversampler.h"
#include "effects/LatencyDelay.h"
#include "effects/MacroCompressor.h"
#include "effects/Ramp.h"

/** Control, the first module of the voice chain: the gate, the compressor and the
    de-esser, run at twice the host rate, then the module's gain. The oversampler makes
    the voice late by a few whole samples in every setting: while the module is off its
    dry voice is heard, just as late, and its switch crossfades between the two, so
    switching never moves the audio in time. A one-channel block runs at the host rate
    and takes the same delay. */
class ControlModule
{
public:
    explicit ControlModule (const CachedParameters& parameters) noexcept : params (parameters) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    /** The oversampler's whole samples, known from its design before prepare(). */
    int getLatencySamples() const noexcept   { return (int) oversampler.getLatencyInSamples(); }

private:
    /** Gate, compressor and de-esser at twice the rate, then the module's gain (stereo). */
    void processUnits (juce::AudioBuffer<float>& block, float gainTarget, const BlockContext& context) noexcept;
    /** Runs the oversampler over the input the dry line holds, so its filters hold the
        recent past when the module comes back after a rest. */
    void primeOversampler() noexcept;

    const CachedParameters& params;

    HalfBandOversampler oversampler;
    ExpanderGate gate;
    MacroCompressor compressor;
    DeEsser deEsser;
    DryWetCrossfade dry;               // the voice around the module, as late as the oversampler makes it
    LatencyDelay monoDelay;            // a one-channel block's delay, the oversampler's whole samples
    juce::AudioBuffer<float> idleOutput;   // scratch: the priming oversampler's output
    juce::AudioBuffer<float> history;      // scratch: the input before the block, to prime the oversampler with
    static constexpr int historyLength = 256;
    int maximumBlockSize = 0;

    Ramp fade;   // the processed voice's share; moves only while switching
    Ramp gain;
};
