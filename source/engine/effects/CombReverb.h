#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"
#include "TimelinePhase.h"

#include <array>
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

    /** Moves the modulation to where it stands at a sample of the host's timeline:
        the sways, and the stretches they are worked out for, follow the timeline. */
    void startModulationAt (juce::int64 timelineSample) noexcept;

    /** Replaces channels 0 and 1 of the block by the reverb's wet output. With one
        channel it serves as both input sides and receives the right output.

        Once the input has been silent long enough for the whole state to decay below
        about -160 dBFS, the state is cleared and the reverb goes idle: while the input
        stays silent it writes silence and does no filtering, only keeping its
        modulation in step, so it continues exactly as a cleared reverb would. That is
        decided at the end of a stretch, which lies on the timeline's grid, so a render
        clears on the same sample whatever the host's blocks. */
    void process (juce::AudioBuffer<float>& buffer);

    /** True while the reverb has decayed to nothing and skips its work. */
    bool isIdle() const noexcept             { return idle; }

    /** What process() does with a silent block while the reverb is idle, without a
        buffer: only the modulation moves on. Does nothing unless idle. */
    void passSilence (int numSamples) noexcept;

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
        /** The line, then a copy of its first guardLength samples, so a stretch of
            reads never has to wrap. */
        std::vector<float> buffer;
        int length = 1;                // samples in the circular line, without the copy
        int writePosition = 0;
        int delay = 1;
        float feedback = 0.5f;
        float damp = 0.5f;
        float oneMinusDamp = 0.5f;
        float filterStore = 0.0f;
    };

    struct AllPass
    {
        std::vector<float> buffer = std::vector<float> (1, 0.0f);
        int position = 0;
    };

    /** The longest stretch that the elements are run over at a time. */
    static constexpr int chunkSize = 64;
    /** Samples copied past the end of a comb line: a stretch reads at most this far on. */
    static constexpr int guardLength = chunkSize + 4;
    /** The stretch length at the current rate: chunkSize, unless the combs are shorter. */
    int runLength = chunkSize;

    /** A comb's delay offset over a stretch: the value at its first sample and the
        step per sample. */
    struct Sway
    {
        float start = 0.0f;
        float step = 0.0f;
    };

    /** Gives the delay offsets over the stretch at stretchPosition and moves on past it. */
    void computeModulation (std::array<Sway, numCombs>& sways, int numSamples) noexcept;
    /** Reads the delayed output of the left and the right comb of one index (which
        sway alike) for each sample of a piece of a stretch (from sample `from` of the
        stretch on), adds it to each side's sum and keeps it scaled by the comb's
        (1 - damp) for its damping filter; no writes. */
    static void readCombs (const Comb& left, const Comb& right, Sway sway, int stretchLength, int from,
                           float* tapsLeft, float* tapsRight, float* sumLeft, float* sumRight, int numSamples) noexcept;
    /** Runs the damping filters of eight combs over their scaled taps in place: the
        only chains from sample to sample, all eight side by side. */
    static void dampCombs (std::array<Comb, numCombs>& combs, float (*taps)[chunkSize], int numSamples) noexcept;
    /** Writes a stretch of damped taps with the input back into a comb's line. */
    static void writeComb (Comb& comb, const float* damped, const float* input, int numSamples) noexcept;
    /** Runs one all-pass over a stretch of samples in place. */
    static void processAllPass (AllPass& allPass, float* samples, int numSamples) noexcept;

    void update() noexcept;
    void updateTone() noexcept;

    /** True when every delay line and filter store has decayed below the idle level. */
    bool stateHasDecayed() const noexcept;
    /** Clears the delay lines and filter stores but keeps the modulation phases. */
    void clearState() noexcept;
    /** Moves the modulation on by a stretch in one step, so resting costs the same
        however long the stretch. */
    void advanceModulationPhases (int numSamples) noexcept;
    /** Moves on by a number of samples of silence: the stretches begun on the way
        take their sways, as if the reverb had run. */
    void skipStretches (int numSamples) noexcept;

    /** Works out the sways of the stretch skipping last began, which waited until
        something would read them: silence never does. */
    void takePendingSways() noexcept;

    /** At a stretch's start: a shelf at 0 dB whose ring has died away is cleared and
        left out until it is set to a gain again or the next stretch. */
    void settleShelves() noexcept;

    std::array<Comb, numCombs> leftCombs, rightCombs;
    // The slow sines that sway the delay of the left and the right comb of one index
    // (the two always move together), read at the timeline's positions alone.
    std::array<TimelinePhase, numCombs> modulators;
    juce::int64 stretchPosition = 0;   // the timeline position of the next stretch to take its sways

    // The stretches follow one another through the running audio whatever the host's
    // blocks: a stretch cut by the end of a block goes on in the next one with the
    // same sways, so the output does not depend on where blocks begin.
    std::array<Sway, numCombs> stretchSways;
    int samplesLeftInStretch = 0;
    bool swaysPending = false;   // the stretch under way still owes its sways and its phase step
    bool stretchStaysQuiet = false;   // the stretch under way has heard silence and given nothing audible
    std::array<AllPass, numAllPasses> leftAllPasses, rightAllPasses;

    Biquad lowShelfLeft, lowShelfRight;
    Biquad highShelfLeft, highShelfRight;

    float lowShelfGainDb = 0.0f;
    float highShelfGainDb = 0.0f;
    bool lowShelfRests = true, highShelfRests = true;   // cleared at 0 dB, so left out

    double sampleRate = 44100.0;
    float roomSize = 0.5f;
    float damping = 0.5f;
    float width = 1.0f;
    bool idle = false;

    JUCE_LEAK_DETECTOR (CombReverb)
};
