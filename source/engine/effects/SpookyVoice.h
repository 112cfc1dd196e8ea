#pragma once

#include "../BlockContext.h"
#include "CombReverb.h"
#include "DcBlocker.h"
#include "PitchShifter.h"
#include "Ramp.h"

/** The Spooky voice: the voice a tritone down, blended in by its amount, plus a reverb of
    that lower voice. Switched on, the lower voice comes in once the shifter's clear lines
    have filled; switched off, it fades out and only the reverb's tail is still heard until
    it dies away. The lower voice feeds the reverb at the switch's share, so switching
    never cuts into the reverb's input. */
class SpookyVoice
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    /** Puts the reverb's modulation where a sample of the host's timeline has it. */
    void startAt (juce::int64 timelineSample) noexcept   { reverb.startModulationAt (timelineSample); }

    /** The block with the Spooky voice mixed in, switched on or off and at an amount
        from 0 to 1. */
    void process (juce::AudioBuffer<float>& block, bool on, float amountShare, const BlockContext& context) noexcept;

private:
    /** The reverb over its send, then every channel of the block becomes
        mix (voice, lower voice, reverb, sample index). */
    template <typename Mix>
    void mix (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& lowerVoice,
              juce::AudioBuffer<float>& send, Mix&& mixSample) noexcept;

    PitchShifter shifter;
    CombReverb reverb;

    // The lower voice, which the reverb hears, loses any slow offset before the
    // reverb's long feedback could pile it up; the reverb's output loses what the
    // feedback still made of the little left below a few hertz.
    DcBlocker reverbInputDcBlocker, reverbOutputDcBlocker;

    Ramp fade;     // the lower voice's share while the switch moves
    Ramp amount;
    int lineFillSamples = 0;   // how long the shifter's clear lines take to fill

    juce::AudioBuffer<float> lower;    // the voice's shifted copy
    juce::AudioBuffer<float> send;     // the reverb's send
    juce::AudioBuffer<float> shares;   // the switch and the amount, sample by sample while they move
};
