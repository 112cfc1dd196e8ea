#pragma once

#include "DryWetCrossfade.h"

/** Which type of a module with several types is heard, and the crossfade from one to
    the next. A new pick starts a crossfade from the type heard; a pick made while a
    crossfade runs is held until it has ended (the pick is read again every block), so
    a quick run of picks never cuts a crossfade short. Picking the type the crossfade
    is leaving turns it round. `none` stands for the module off. */
class TypeSwitcher
{
public:
    static constexpr int none = -1;

    /** The longest time the lines of a unit that starts from clear take to fill before
        it is heard (the modules' delay-line voices: widener, detuners, chorus, shifter; a
        shifter's heads may start a full 40 ms back). */
    static constexpr double lineFillSeconds = 0.04;
    static int lineFillSamplesAt (double sampleRate) noexcept  { return juce::roundToInt (lineFillSeconds * sampleRate); }

    /** Sets the crossfade time and sizes the outgoing type's copy of the block. */
    void prepare (double sampleRate, double fadeSeconds, int numChannels, int maximumBlockSize);

    /** Hears the pick at once, with no crossfade (the first block after prepare). */
    void settleOn (int picked) noexcept;

    /** Takes the pick for the block ahead. True when a crossfade to a new type starts
        now: that type's unit did not run just before and starts from a clear state. */
    bool follow (int picked) noexcept;

    /** Keeps the incoming type silent for numSamples more samples before the crossfade
        moves (a unit that starts from clear lines waits for them to fill). */
    void wait (int numSamples) noexcept     { fade.wait (numSamples); }

    bool isSettled() const noexcept         { return fade.isSettled(); }
    /** How many more samples the crossfade runs (0 settled). */
    int samplesToSettle() const noexcept    { return fade.samplesToArrive(); }

    /** When the pick falls due: while a crossfade runs, a pick is held for the samples
        it has left; settled, 1 when the pick would start a crossfade now; 0 when it
        changes nothing. The road ends a slice there, so a held pick is taken on the
        same sample whatever the host's blocks. */
    int samplesUntilDue (int picked) const noexcept
    {
        if (const auto due = samplesToSettle(); due > 0)
            return due;

        return picked != after ? 1 : 0;
    }
    /** The type going out while a crossfade runs. */
    int getBefore() const noexcept          { return before; }
    /** The type coming in; the type heard once settled. */
    int getAfter() const noexcept           { return after; }
    /** The type heard at the end of the last block. */
    int getHeard() const noexcept           { return fade.getCurrent() >= 1.0f ? after : before; }

    /** Runs the block through the type heard, or through both while they crossfade
        (the outgoing one on a copy of the block). run (type, buffer) processes a buffer
        with one type; it is never called for none. */
    template <typename Run>
    void process (juce::AudioBuffer<float>& block, Run&& run)
    {
        if (fade.isSettled())
        {
            if (getHeard() != none)
                run (getHeard(), block);

            return;
        }

        outgoing.pushDrySamples (block);
        auto& copy = outgoing.getDry();
        juce::AudioBuffer<float> outgoingBlock (copy.getArrayOfWritePointers(),
                                                juce::jmin (copy.getNumChannels(), block.getNumChannels()),
                                                block.getNumSamples());
        if (before != none)
            run (before, outgoingBlock);

        if (after != none)
            run (after, block);

        outgoing.mixWetSamples (block, fade);
    }

private:
    Ramp fade { 1.0f };          // the share of `after`
    DryWetCrossfade outgoing;    // the block as `before` gives it
    int before = none, after = none;
};
