#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/BandVoiceFilter.h"
#include "effects/CombReverb.h"
#include "effects/DcBlocker.h"
#include "effects/PitchShifter.h"
#include "effects/Ramp.h"
#include "effects/StereoWidener.h"

#include <array>

/** Stage, the eight effects at the end of the voice chain, in this order: Megaphone,
    Telephone, Super Reverb (on its own send), Pitch Stereo, Chipmunk, Male to Female,
    Female to Male and Spooky (the voice a tritone down with a reverb of that lower
    voice). Each fades in and out with its switch; the reverbs ring out after theirs. */
class StageModule
{
public:
    explicit StageModule (const CachedParameters& parameters) noexcept : params (parameters) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    /** Puts the reverbs' modulation where a sample of the host's timeline has it, for a
        render that starts there. */
    void startAt (juce::int64 timelineSample) noexcept;
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

private:
    void processSuperReverb (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;
    void processSpooky (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;
    /** Spooky's reverb over its send, then every channel of the block becomes
        mix (voice, lower voice, reverb, sample index). */
    template <typename Mix>
    void mixSpooky (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& lowerVoice,
                    juce::AudioBuffer<float>& send, Mix&& mix) noexcept;

    const CachedParameters& params;

    BandVoiceFilter megaphone;
    BandVoiceFilter telephone;
    CombReverb superReverb;
    StereoWidener pitchStereo;
    PitchShifter chipmunkShifter;
    PitchShifter maleToFemaleShifter;
    PitchShifter femaleToMaleShifter;
    PitchShifter spookyShifter;
    CombReverb spookyReverb;

    // The Super Reverb's send (0) and Spooky's lower voice (1), which its reverb hears,
    // lose any slow offset before the reverbs' long feedback could pile it up; the
    // reverbs' outputs (0 Super Reverb, 1 Spooky) lose what the feedback still made of
    // the little left below a few hertz.
    std::array<DcBlocker, 2> reverbInputDcBlockers, reverbOutputDcBlockers;

    Ramp superReverbFeed;     // the share of the voice the Super Reverb hears
    Ramp superReverbAmount;
    Ramp spookyFade;          // the lower voice's share while Spooky switches
    Ramp spookyAmount;
    int lineFillSamples = 0;  // how long the Spooky shifter's clear lines take to fill

    juce::AudioBuffer<float> superReverbScratch;   // the Super Reverb's send
    juce::AudioBuffer<float> spookyLower;          // the Spooky voice's shifted copy
    juce::AudioBuffer<float> spookySend;           // the Spooky reverb's send
    juce::AudioBuffer<float> shares;               // Spooky's switch and amount, sample by sample while they move

    JUCE_DECLARE_NON_COPYABLE (StageModule)
};
