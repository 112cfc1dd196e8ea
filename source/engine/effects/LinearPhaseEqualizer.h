#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include "CharacterEq.h"
#include "ComplexFft.h"
#include "LatencyDelay.h"
#include "PartitionedConvolver.h"
#include "TripleBuffer.h"

#include <atomic>
#include <mutex>
#include <vector>

/** Studio Mode's Character equaliser: the magnitude response of the CharacterEq's cuts
    and bands (without its drive) as a symmetric, linear-phase FIR, run by a
    convolution that adds no delay of its own. The audio is late by exactly
    getLatencySamples(), the FIR's centre tap, at every block size.

    Threads:
    - The audio thread calls process(), processBypassed(), setActive() and markDirty().
    - A 100 ms timer on the message thread rebuilds the FIR when it was marked dirty,
      from the design the equaliser last published (never from its filters), and hands
      the finished taps over through a triple buffer.
    - The audio thread picks the newest taps up at the start of a block, unless the
      convolution is still fading to the previous ones, and the convolution crossfades
      to them. Nothing on the audio thread locks, waits or allocates.
    - prepare() and reset() run on the host's thread while no audio is processed;
      prepare() installs the first FIR directly, so playback starts with the right
      response.
    - Rendering offline, the host runs faster than real time and the timer's pace
      would put a change anywhere: there the audio thread designs the FIR itself at
      the start of the block that hears the change (or at the end of a fade under way),
      in memory set aside beforehand, so every render places it alike. */
class LinearPhaseEqualizer  : public juce::Timer
{
public:
    /** Delay of the FIR: its centre tap. */
    static constexpr int latencySamples = 511;
    /** Odd length, symmetric about the centre tap, so the phase is exactly linear. */
    static constexpr int numTaps = 2 * latencySamples + 1;
    /** The response is sampled at 2^13 points before it is windowed to numTaps. */
    static constexpr int fftOrder = 13;
    static constexpr int rebuildIntervalMs = 100;

    LinearPhaseEqualizer();
    ~LinearPhaseEqualizer() override;

    /** Reads the given equaliser from now on, prepares the convolution for two
        channels, installs the first FIR and starts the rebuild timer. */
    void prepare (CharacterEq& equaliserToFollow, double sampleRate, int maximumBlockSize);

    /** Clears the convolution and the delay. */
    void reset();

    /** The design is stale: the timer rebuilds it at its next tick. Any thread. */
    void markDirty() noexcept                  { dirty.store (true); }
    bool isDirty() const noexcept              { return dirty.load(); }

    /** Designs a FIR from the equaliser's newest published design and hands it to the
        audio thread. Does nothing before prepare(). Not for the audio thread. */
    void rebuild();

    /** Equalises the block's first two channels in place. */
    void process (juce::AudioBuffer<float>& block) noexcept;

    /** Only delays the block's first two channels by the latency, while the FIR keeps
        running on a copy so switching back in is seamless. */
    void processBypassed (juce::AudioBuffer<float>& block) noexcept;

    /** Called every block with whether the unit is in use. When it comes back into use
        its history is cleared, so no audio from long ago is heard again. */
    void setActive (bool isInUse) noexcept;

    /** Called every block with whether the host renders offline. Audio thread. */
    void setNonRealtime (bool isOffline) noexcept;

    /** Equalises the block's first two channels in place, and leaves in `delayedDry`
        the same channels only delayed by the latency, for a crossfade between the two. */
    void processWithDelayedDry (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& delayedDry) noexcept;

    int getLatencySamples() const noexcept     { return latencySamples; }
    bool isEnabled() const noexcept            { return enabled.load(); }

    /** How many FIRs have been designed since construction. */
    int getDesignCount() const noexcept        { return designCount.load(); }

    /** The FIR for a design at a rate: numTaps taps, the peak on tap latencySamples. */
    static juce::AudioBuffer<float> designImpulseResponse (const CharacterEq::Design& design, double sampleRate);

private:
    /** What one design works in, set aside once so that designing allocates nothing. */
    struct DesignSpace
    {
        DesignSpace();

        ComplexFft fft;
        std::vector<float> real, imag;
        std::vector<float> taps;
    };

    /** Designs the FIR for a design at a rate into the space's taps. */
    static void design (const CharacterEq::Design& design, double sampleRate, DesignSpace& space) noexcept;
    /** The FIR for the block about to play: the newest from the timer, or offline one
        designed here. */
    void followDesign() noexcept;

    void timerCallback() override;
    void stopTimerSafely();
    void loadNewestImpulseResponse() noexcept;
    void convolve (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Guards what prepare() and rebuild() share; the audio thread never takes it.
    std::mutex designLock;
    CharacterEq* equaliser = nullptr;
    double sampleRate = 44100.0;

    std::atomic<bool> enabled { false };
    std::atomic<bool> dirty { true };
    std::atomic<bool> offline { false };        // the timer leaves the design to the audio thread
    std::atomic<int> designCount { 0 };

    TripleBuffer<juce::AudioBuffer<float>> newestTaps;

    // Audio thread only.
    PartitionedConvolver convolver;
    LatencyDelay dryDelay;
    juce::AudioBuffer<float> scratch;
    bool active = false;
    bool offlineDesignDue = false;
    DesignSpace offlineSpace;

    JUCE_DECLARE_NON_COPYABLE (LinearPhaseEqualizer)
};
