#pragma once

#include "DelayTimeFade.h"
#include "Ramp.h"

/** The dry signal kept beside a wet path, exactly as late as the wet path makes it,
    and the crossfade between the two. Every place that switches between a signal and
    a processed version of it (a module's switch, a type change, the host's bypass)
    pushes the block here before processing it and mixes the processed block with the
    dry one after, by a wet share that moves on a Ramp.

    When the wet path's latency changes, the dry read moves from the old delay to the
    new one by crossfading the two read positions over the latency fade time, so the
    dry signal never jumps in time; a change asked for while one runs follows once it
    has ended. Settled, the dry signal is the input delayed by the latency, bit for bit. */
class DryWetCrossfade
{
public:
    /** Allocates for blocks of up to maximumBlockSize samples with a latency of up to
        maximumLatency samples, clears the line and settles at no latency. A mono block
        feeds every channel. */
    void prepare (double sampleRate, int numChannels, int maximumBlockSize, int maximumLatency,
                  double latencyFadeSeconds = 0.0);
    void reset() noexcept;

    /** The wet path's latency: how late the dry signal comes out. */
    void setWetLatency (int samples) noexcept;

    /** Keeps the block as the dry signal; call it before the block is processed. A
        sample that is not a finite number is kept as silence. */
    void pushDrySamples (const juce::AudioBuffer<float>& block) noexcept;

    /** The samples pushed before the block last pushed, as many as `into` holds (up to
        the maximum latency), oldest first. */
    void copyPushedBefore (juce::AudioBuffer<float>& into) const noexcept;

    /** The dry signal of the block last pushed, as late as the wet path: a view of the
        unit's own scratch, which the caller may process in place before mixing. */
    juce::AudioBuffer<float>& getDry() noexcept;

    /** Turns `wet` into dry + share * (wet - dry), sample by sample, moving the share on.
        Settled at 1 the wet block is left alone and nothing is read; settled at 0 it
        becomes the dry signal. */
    void mixWetSamples (juce::AudioBuffer<float>& wet, Ramp& wetShare) noexcept;

private:
    void readDry() noexcept;
    void readLine (juce::AudioBuffer<float>& into, int delay) const noexcept;
    /** Copies numSamples of the line from `start` (which may lie before its beginning) on. */
    void copyRun (juce::AudioBuffer<float>& into, int start, int numSamples) const noexcept;

    juce::AudioBuffer<float> line;
    juce::AudioBuffer<float> dryScratch, otherScratch;
    juce::AudioBuffer<float> dry;   // the view handed out for the block last pushed
    int writePosition = 0, blockStart = 0, blockLength = 0;
    bool dryRead = true;
    bool holdsAudio = false;   // something was pushed since the last reset
    bool direct = false;       // no latency: the block is kept in the dry scratch itself
    DelayTimeFade latency;   // the dry read's delay: the wet path's latency
};
