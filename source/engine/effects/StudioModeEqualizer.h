#pragma once

#include "CharacterEq.h"
#include "LinearPhaseEqualizer.h"
#include "Ramp.h"

/** Character's equaliser in either quality: the minimum-phase CharacterEq, or in Studio
    Mode its linear-phase twin (which follows the CharacterEq's design), and the fade
    from one to the other when the quality changes. Both share the CharacterEq's low
    cut, a filter of its own: a FIR as short as Studio Mode's cannot cut 20 Hz, so the
    low end and its DC blocking are alike in both.

    A new quality crossfades from the old path to the new one. Each path starts from the
    current settings and the recent input, so it is in full voice from its first sample;
    the minimum-phase shaping runs in Studio Mode only while the quality fades, and the
    linear-phase twin only listens while it is not heard. Studio Mode delays the audio by
    the FIR's centre tap whether the module around it plays or rests, so the latency the
    host compensates stays true. */
class StudioModeEqualizer
{
public:
    /** The equaliser's settings: the curve, the three band gains (dB) and the two cut
        positions (normalised, see CharacterEq::cutToHz). */
    struct Settings
    {
        int curve = 0;
        float lowGain = 0.0f, midGain = 0.0f, highGain = 0.0f, lowCut = 0.0f, highCut = 1.0f;
    };

    /** What the module around the equaliser does with its own voice (its dry signal). */
    enum class Module
    {
        rests,     // the block is the module's voice: only Studio Mode's delay applies
        plays,     // the block is equalised; the voice only goes into Studio Mode's delay
        switches   // the block is equalised and the voice comes out as late as the block
    };

    /** Designs for the settings, settles in the given quality and sizes the scratch;
        the first linear-phase design is the one that will play. */
    void prepare (double sampleRate, int maximumBlockSize, const Settings& settings, bool studioMode);
    /** Clears both paths and settles in the given quality. */
    void reset (bool studioMode) noexcept;
    /** Clears the linear-phase path (the host releases the processor). */
    void release()                                   { linearPhase.reset(); }
    /** The minimum-phase filters start clean: the module comes back after a rest. */
    void resetMinimumPhase() noexcept                { minimumPhase.reset(); }

    /** Takes the quality of this block; a change starts the fade. */
    void setStudioMode (bool studioMode) noexcept;
    /** Takes the settings of this block; every filter follows its own. */
    void setSettings (const Settings& settings) noexcept;
    /** The linear-phase design is stale (Studio Mode is entered anew). Any thread. */
    void markDesignStale() noexcept                  { linearPhase.markDirty(); }
    void setNonRealtime (bool isOffline) noexcept    { linearPhase.setNonRealtime (isOffline); }

    /** Equalises the block's first two channels in place in the current quality (or
        fading between the two), and brings the module's voice out as `module` says:
        `voice` has as many channels and samples as the block and may be the block
        itself while the module rests. */
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& voice, Module module) noexcept;

    /** Studio Mode's delay: the FIR's centre tap. */
    static constexpr int studioModeLatencySamples = LinearPhaseEqualizer::latencySamples;

private:
    /** Applies Settings to the CharacterEq; true when any filter's design changed. */
    bool applySettings (const Settings& settings) noexcept;

    CharacterEq minimumPhase;
    LinearPhaseEqualizer linearPhase;
    Ramp studioShare;                     // Studio Mode's share: moves only while the quality switches
    juce::AudioBuffer<float> normalPath;  // scratch: the normal path beside Studio Mode's
    juce::AudioBuffer<float> normalVoice; // scratch: the normal path's module voice
};
