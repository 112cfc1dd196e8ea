#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "SwitchFade.h"

/** Which type of a module with several types is heard, and the crossfade from one to
    the next. A new pick starts a crossfade from the type heard; a pick made while a
    crossfade runs is held until it has ended (the pick is read again every block), so
    a quick run of picks never cuts a crossfade short. Picking the type the crossfade
    is leaving turns it round. `none` stands for the module off. */
class TypeSwitcher
{
public:
    static constexpr int none = -1;

    /** Sets the crossfade time; the next follow() lands at once. */
    void prepare (double sampleRate, double fadeSeconds) noexcept;

    /** Forgets the type heard; the next follow() lands at once. */
    void reset() noexcept                   { primed = false; }

    /** Takes the pick for the block ahead. True when a crossfade to a new type starts
        now: that type's unit did not run just before and starts from a clear state. */
    bool follow (int picked) noexcept;

    /** Keeps the incoming type silent for numSamples more samples before the crossfade
        moves (a unit that starts from clear lines waits for them to fill). */
    void wait (int numSamples) noexcept     { fade.wait (numSamples); }

    bool isSettled() const noexcept         { return fade.isSettled(); }
    /** The type going out and the type coming in; the same type once settled. */
    int getBefore() const noexcept          { return before; }
    int getAfter() const noexcept           { return after; }
    /** The type heard at the end of the last block. */
    int getHeard() const noexcept           { return fade.getShare() >= 1.0f ? after : before; }

    /** Runs the block through the type heard, or through both while they crossfade
        (the outgoing one on `scratch`, a view with the block's channels and length).
        run (type, buffer) processes a buffer with one type; it is never called for none. */
    template <typename Run>
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& scratch, Run&& run)
    {
        if (fade.isSettled())
        {
            if (after != none)
                run (after, block);

            return;
        }

        for (int ch = 0; ch < scratch.getNumChannels(); ++ch)
            scratch.copyFrom (ch, 0, block, ch, 0, block.getNumSamples());

        if (before != none)
            run (before, scratch);

        if (after != none)
            run (after, block);

        juce::AudioBuffer<float> incoming (block.getArrayOfWritePointers(), scratch.getNumChannels(), block.getNumSamples());
        fade.mix (scratch, incoming);
    }

private:
    SwitchFade fade;   // the share of `after`
    int before = none, after = none;
    bool primed = false;
};
