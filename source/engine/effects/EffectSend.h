#pragma once

#include "../BlockContext.h"
#include "../ParameterMoves.h"
#include "Ramp.h"
#include "SendMix.h"

/** One effect on a send of the voice: a copy of the voice whose feed fades with the
    effect's switch, so the effect never hears the voice set in or cut off with a step,
    run through the effect and whatever follows it there, and added back to the voice by
    an amount that glides. Switched off with nothing left in the effect, the send only
    keeps the effect in step. */
class EffectSend
{
public:
    /** Sets the feed's and the amount's times from their settings and sizes the send. */
    void prepare (double sampleRate, ParameterMoves::Setting feedSetting, ParameterMoves::Setting amountSetting,
                  int numChannels, int maximumBlockSize)
    {
        ParameterMoves::prepare (feed, feedSetting, sampleRate);
        ParameterMoves::prepare (amount, amountSetting, sampleRate);
        scratch.setSize (numChannels, maximumBlockSize, false, true, false);
    }

    /** Takes the switch and the amount (0 to 1) for the block ahead. */
    void follow (bool on, float amountShare, const BlockContext& context) noexcept
    {
        context.follow (amount, amountShare);
        context.follow (feed, on);
    }

    /** Runs the block's send. Switched off while `effectRests`, only rest (numSamples)
        runs, to keep the effect in step. Otherwise the send, filled from the voice at the
        fading feed, goes through wet (send), which returns whether it gave anything to
        add, and is added to the block by the gliding amount. */
    template <typename Rest, typename Wet>
    void process (juce::AudioBuffer<float>& block, bool effectRests, Rest&& rest, Wet&& wet) noexcept
    {
        const auto numSamples = block.getNumSamples();

        if (feed.isSettledAt (0.0f) && effectRests)
        {
            rest (numSamples);
            amount.skip (numSamples);
            return;
        }

        auto send = SendMix::viewOf (scratch, block);
        SendMix::fill (send, block, ! feed.isSettledAt (0.0f));
        feed.applyGain (send);

        if (wet (send))
            SendMix::addScaled (block, send, amount);
        else
            amount.skip (numSamples);
    }

private:
    Ramp feed;     // the share of the voice the effect hears
    Ramp amount;   // the share of the effect's output added back
    juce::AudioBuffer<float> scratch;
};
