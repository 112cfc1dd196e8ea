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

/** Studio Mode's Character equaliser: the magnitude response of the CharacterEq's high
    cut and bands (without its drive and without its low cut, which a FIR of this length
    cannot shape and which runs as its own filter before this one) as a symmetric,
    linear-phase FIR, run by a convolution that adds no delay of its own. The audio is
    late by exactly getLatencySamples(), the FIR's centre tap, at every block size.

    Threads:
    - The audio thread calls the process functions, listen(), start(), handOver() and
      markDirty().
    - A design thread of the unit's own looks every 100 ms whether the FIR was marked
      dirty and rebuilds it from the design the equaliser last published (never from its
      filters), handing the finished taps over through a triple buffer. It never waits
      for the message thread, so the unit can be destroyed on any thread.
    - The audio thread picks the newest taps up at the start of a block, unless the
      convolution is still fading to the previous ones, and the convolution crossfades
      to them. Nothing on the audio thread locks, waits or allocates.
    - prepare() and reset() run on the host's thread while no audio is processed;
      prepare() installs the first FIR directly, so playback starts with the right
      response.
    - While the unit is not heard, listen() keeps its delay line and the recent input
      of its FIR; start() then designs the current response on the audio thread and
      runs that input through it, so the unit is in full voice from its first block.
      handOver() does the same for the minimum-phase equaliser's shaping, which rests
      while this unit plays.
    - Rendering offline, the host runs faster than real time and the design thread's
      pace would put a change anywhere: there the audio thread designs the FIR itself
      at the start of the block that hears the change (or at the end of a fade under
      way), in memory set aside beforehand, so every render places it alike. */
class LinearPhaseEqualizer  : private juce::Thread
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
        channels, installs the first FIR and starts the design thread. */
    void prepare (CharacterEq& equaliserToFollow, double sampleRate, int maximumBlockSize);

    /** Clears the convolution, the delay and the recent input. */
    void reset();

    /** The design is stale: the design thread rebuilds it at its next look. Any thread. */
    void markDirty() noexcept                  { dirty.store (true); }
    bool isDirty() const noexcept              { return dirty.load(); }

    /** Designs a FIR from the equaliser's newest published design and hands it to the
        audio thread. Does nothing before prepare(). Not for the audio thread. */
    void rebuild();

    /** Equalises the block's first two channels in place. */
    void process (juce::AudioBuffer<float>& block) noexcept;

    /** Equalises `block` (the equaliser's input) in place and delays `dry` (the input
        of the module around it) in place by the latency, for a crossfade between the two. */
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dry) noexcept;

    /** The same while nothing crossfades: `dry` only goes into the delay, unchanged, so
        the delay holds it for the next crossfade. */
    void processKeepingDry (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& dry) noexcept;

    /** Only delays the block's first two channels by the latency, while the FIR keeps
        running on a copy so switching back in is seamless. */
    void processBypassed (juce::AudioBuffer<float>& block) noexcept;

    /** While the unit is not heard: keeps the module's input in the delay line and the
        equaliser's input as the FIR's recent history, changing neither. */
    void listen (const juce::AudioBuffer<float>& moduleInput, const juce::AudioBuffer<float>& equaliserInput) noexcept;

    /** The unit is heard again: designs the equaliser's current response here, on the
        audio thread, and runs the recent input through it, so the next block comes out
        as if the unit had been playing all along. */
    void start() noexcept;

    /** The minimum-phase equaliser takes over again: its shaping filters, which sat out
        while this unit played, land on the current settings and run over this unit's
        recent input (what left the low cut), so it comes out as if it had been playing
        all along. Audio thread. */
    void handOver() noexcept;

    /** Called every block with whether the host renders offline. Audio thread. */
    void setNonRealtime (bool isOffline) noexcept;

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
    /** The FIR for the block about to play: the newest from the design thread, or
        offline one designed here. */
    void followDesign() noexcept;

    void run() override;
    void loadNewestImpulseResponse() noexcept;
    void convolve (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** What every block that plays starts with: false while the unit is not prepared;
        otherwise the newest design is followed and the block kept as recent input. */
    bool beginBlock (const juce::AudioBuffer<float>& block) noexcept;
    /** Keeps the block's first two channels as the newest of the FIR's recent input. */
    void remember (const juce::AudioBuffer<float>& block) noexcept;
    /** Gives the recent input, oldest first, to a function of (left, right, numSamples),
        in the ring's two runs. */
    template <typename Function>
    void forRecentInput (Function&& function) const noexcept;

    // Guards what prepare() and rebuild() share; the audio thread never takes it.
    std::mutex designLock;
    CharacterEq* equaliser = nullptr;
    double sampleRate = 44100.0;

    std::atomic<bool> enabled { false };
    std::atomic<bool> dirty { true };
    std::atomic<bool> offline { false };        // the design thread leaves the design to the audio thread
    std::atomic<int> designCount { 0 };

    TripleBuffer<juce::AudioBuffer<float>> newestTaps;

    // Audio thread only.
    PartitionedConvolver convolver;
    LatencyDelay dryDelay;
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> recentInput;       // a ring of the FIR's last numTaps input samples
    int recentWrite = 0;
    bool offlineDesignDue = false;
    DesignSpace audioThreadSpace;

    JUCE_DECLARE_NON_COPYABLE (LinearPhaseEqualizer)
};
