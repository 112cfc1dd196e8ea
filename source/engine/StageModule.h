#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/BandVoiceFilter.h"
#include "effects/CombReverb.h"
#include "effects/DcBlocker.h"
#include "effects/EffectSend.h"
#include "effects/PitchShifter.h"
#include "effects/Ramp.h"
#include "effects/SpookyVoice.h"
#include "effects/StereoWidener.h"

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

    const CachedParameters& params;

    BandVoiceFilter megaphone;
    BandVoiceFilter telephone;
    CombReverb superReverb;
    StereoWidener pitchStereo;
    PitchShifter chipmunkShifter;
    PitchShifter maleToFemaleShifter;
    PitchShifter femaleToMaleShifter;
    SpookyVoice spooky;

    // The Super Reverb's send loses any slow offset before the reverb's long feedback
    // could pile it up; the reverb's output loses what the feedback still made of the
    // little left below a few hertz.
    EffectSend superReverbSend;
    DcBlocker superReverbInputDcBlocker, superReverbOutputDcBlocker;

    JUCE_DECLARE_NON_COPYABLE (StageModule)
};
