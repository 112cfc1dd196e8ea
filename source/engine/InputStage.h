#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/InstrumentChannel.h"
#include "effects/PeakMeter.h"
#include "effects/Ramp.h"

#include <atomic>

/** Where the voice enters the chain, and the standalone's instrument beside it. In the
    standalone the device's first two input channels are routed to the voice and to
    the instrument as their input sources say (InputChannelMode: 0 "Channel 1",
    1 "Channel 2", 2 "1+2", 3 "None"); the plug-in takes its input as it comes. Every
    sample that is not a finite number becomes silence, so no filter's or line's state
    can ever hold one; then the input gain, and the input meter. The instrument joins
    the voice after the whole chain (mixInstrument()). */
class InputStage
{
public:
    InputStage (const CachedParameters& parameters, const std::atomic<int>& voiceSource,
                const std::atomic<int>& instrumentSource, bool standalone) noexcept
        : params (parameters), voiceInput (voiceSource), instrumentInputSource (instrumentSource), routesDevice (standalone) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    /** The standalone's instrument channel, with the instrument's input of this block:
        a step of the road after the whole voice chain, where the voice keys the
        instrument's ducker and receives the instrument's mix. */
    struct InstrumentJoin
    {
        InputStage& input;
        void process (juce::AudioBuffer<float>& block, const BlockContext&) noexcept   { input.mixInstrument (block); }
    };
    InstrumentJoin instrumentJoin { *this };

    /** The peak after the input gain. */
    PeakMeter& getMeter() noexcept   { return meter; }

private:
    void mixInstrument (juce::AudioBuffer<float>& block) noexcept;

    const CachedParameters& params;
    const std::atomic<int>& voiceInput;
    const std::atomic<int>& instrumentInputSource;
    const bool routesDevice;

    Ramp gain;
    PeakMeter meter;
    InstrumentChannel instrumentChannel;
    juce::AudioBuffer<float> instrumentInput;   // the instrument's copy of the device's first two channels
};
