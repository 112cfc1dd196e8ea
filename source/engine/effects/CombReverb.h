#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"

#include <array>
#include <cstdint>
#include <vector>

/** A stereo reverb: eight slowly modulated, low-pass-damped comb filters per side in
    parallel, four all-passes per side in series, a width matrix and a low and a high
    shelf on the output. It returns the wet signal only; the caller mixes it in.

    All buffers are sized in prepare(); processing and every setter are free of
    allocation, so the whole class may be driven from the audio thread. */
class CombReverb
{
public:
    CombReverb() = default;

    /** Sizes every delay buffer for the rate, applies the current settings and clears the state. */
    void prepare (double sampleRate);

    /** Room size 0..1: comb feedback from 0.7 to 0.98. */
    void setRoomSize (float newRoomSize);
    /** Damping 0..1: the combs' internal low-pass, from open to fairly dark. */
    void setDamping (float newDamping);
    /** Width 0..1: 1 keeps the sides apart, 0 gives the same mono mix on both. */
    void setWidth (float newWidth);
    /** Output shelves in dB (200 Hz low, 6 kHz high); redesigned only when a gain changes. */
    void setTone (float lowShelfDb, float highShelfDb);

    /** Clears every delay line, filter store, modulation phase and shelf state. */
    void reset();

    /** Replaces channels 0 and 1 of the block by the reverb's wet output. With one
        channel it serves as both input sides and receives the right output.

        Once the input has been silent long enough for the whole state to decay below
        about -160 dBFS, the state is cleared and the reverb goes idle: while the input
        stays silent it writes silence and does no filtering, only keeping its
        modulation in step, so it continues exactly as a cleared reverb would. */
    void process (juce::AudioBuffer<float>& buffer);

    /** True while the reverb has decayed to nothing and skips its work. */
    bool isIdle() const noexcept             { return idle; }

    /** What process() does with a silent block while the reverb is idle, without a
        buffer: only the modulation moves on. Does nothing unless idle. */
    void passSilence (int numSamples) noexcept;

    float getRoomSize() const noexcept       { return roomSize; }
    float getDamping() const noexcept        { return damping; }
    float getWidth() const noexcept          { return width; }
    float getLowShelfDb() const noexcept     { return lowShelfGainDb; }
    float getHighShelfDb() const noexcept    { return highShelfGainDb; }
    double getSampleRate() const noexcept    { return sampleRate; }

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int stereoSpread = 23;

    /** Comb delay of one element in samples after prepare (side 0 left, 1 right). */
    int getCombDelay (int side, int index) const noexcept;
    int getCombBufferSize (int side, int index) const noexcept;
    float getCombFeedback (int side, int index) const noexcept;
    float getCombDamp (int side, int index) const noexcept;
    int getAllPassSize (int side, int index) const noexcept;

private:
    struct Comb
    {
        std::vector<float> buffer;
        int writePosition = 0;
        int delay = 1;
        float feedback = 0.5f;
        float damp = 0.5f;
        float oneMinusDamp = 0.5f;
        float filterStore = 0.0f;
    };

    /** The slow sine that sways the delay of the left and the right comb of one index
        (the two always move together). */
    struct Modulator
    {
        double phase = 0.0;                            // radians, 0 .. 2 pi
        double phaseIncrement = 0.0;                   // radians per sample
        double rotationCos = 1.0, rotationSin = 0.0;   // one phase increment as a rotation
    };

    struct AllPass
    {
        std::vector<float> buffer = std::vector<float> (1, 0.0f);
        int position = 0;
    };

    /** The longest stretch that the elements are run over at a time. */
    static constexpr int chunkSize = 64;
    /** The stretch length at the current rate: chunkSize, unless the combs are shorter. */
    int runLength = chunkSize;

    /** Delay offsets in samples, per comb index, over a stretch. */
    using ModulationBlock = std::array<std::array<float, chunkSize>, numCombs>;

    /** Moves every modulator on by a stretch and writes its delay offsets. */
    void computeModulation (ModulationBlock& modulation, int numSamples) noexcept;
    /** Runs the left and the right comb of one index over a stretch of input and adds
        their outputs to the two sums. */
    static void processCombPair (Comb& left, Comb& right, const float* modulation, const float* input,
                                 float* sumLeft, float* sumRight, int numSamples) noexcept;
    /** Reads a comb's delayed output for each sample of a stretch; no writes. */
    static void readComb (const Comb& comb, const float* modulation, float* taps, int numSamples) noexcept;
    /** Runs one all-pass over a stretch of samples in place. */
    static void processAllPass (AllPass& allPass, float* samples, int numSamples) noexcept;

    void update() noexcept;
    void updateTone() noexcept;

    /** True when every delay line and filter store has decayed below the idle level. */
    bool stateHasDecayed() const noexcept;
    /** Clears the delay lines and filter stores but keeps the modulation phases. */
    void clearState() noexcept;
    /** Moves every modulator on by a stretch, as processing it would: a stretch moves a
        phase on in one step, so resting costs the same however long the stretch. */
    /** Moves only the modulators' phases on by a stretch. */
    void advanceModulationPhases (int numSamples) noexcept;
    void catchUpIdlePositions() noexcept;

    std::array<Comb, numCombs> leftCombs, rightCombs;
    std::array<Modulator, numCombs> modulators;
    std::array<AllPass, numAllPasses> leftAllPasses, rightAllPasses;

    Biquad lowShelfLeft, lowShelfRight;
    Biquad highShelfLeft, highShelfRight;

    float lowShelfGainDb = 0.0f;
    float highShelfGainDb = 0.0f;

    double sampleRate = 44100.0;
    float roomSize = 0.5f;
    float damping = 0.5f;
    float width = 1.0f;
    bool idle = false;
    std::int64_t idleSamples = 0;   // rested through since going idle; the positions catch up on waking

    JUCE_LEAK_DETECTOR (CombReverb)
};
