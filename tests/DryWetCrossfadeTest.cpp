#include <gtest/gtest.h>

#include "engine/effects/DryWetCrossfade.h"

#include <cmath>
#include <vector>

// The dry signal kept beside a wet path: heard alone it is the input exactly as late as
// the wet path, whatever the block sizes; a new latency is reached without a jump, also
// when the dry signal was not asked for while the move ran.

namespace
{
    constexpr double rate = 1000.0;
    float inputSample (int channel, int index) { return std::sin (0.05f * (float) index) * (channel == 0 ? 1.0f : -0.5f); }

    struct Case
    {
        const char* name;
        int firstLatency, secondLatency;   // the second from sample switchAt on
        std::vector<int> blockSizes;       // repeated to the end
        bool readWhileMoving;              // false: the dry signal is not asked for until the move has ended
    };

    constexpr int switchAt = 200;
    constexpr int total = 800;
    constexpr double fadeSeconds = 0.2;   // two hundred samples
} // namespace

TEST (DryWetCrossfade, TheDrySignalIsTheInputAsLateAsTheWetPathAndMovesWithoutAJump)
{
    const Case cases[] = {
        { "no latency",                   0,   0,   { 16 },             true },
        { "latency longer than a block",  43,  43,  { 7, 16, 1, 16 },   true },
        { "latency grows",                3,   140, { 16 },             true },
        { "latency shrinks, mixed blocks", 140, 3,  { 5, 16, 1, 9 },    true },
        { "moves while not heard",        3,   140, { 16 },             false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DryWetCrossfade crossfade;
        crossfade.prepare (rate, 2, 16, 150, fadeSeconds);
        crossfade.setWetLatency (c.firstLatency);
        Ramp dryOnly (0.0f);

        std::vector<float> output;

        for (int start = 0, b = 0; start < total; ++b)
        {
            const auto size = std::min (c.blockSizes[(size_t) b % c.blockSizes.size()], total - start);

            if (start >= switchAt)
                crossfade.setWetLatency (c.secondLatency);

            juce::AudioBuffer<float> block (2, size);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    block.setSample (ch, i, inputSample (ch, start + i));

            crossfade.pushDrySamples (block);

            const auto heard = c.readWhileMoving || start < switchAt || start >= switchAt + 250;

            if (heard)
                crossfade.mixWetSamples (block, dryOnly);
            else
                block.clear();

            for (int i = 0; i < size; ++i)
            {
                output.push_back (block.getSample (0, i));
                const auto delay = start + i < switchAt ? c.firstLatency : c.secondLatency;
                const auto source = start + i - delay;
                const auto settled = start + i < switchAt || start + i >= switchAt + 16 + 200;

                if (heard && settled)
                {
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        ASSERT_EQ (block.getSample (ch, i), source >= 0 ? inputSample (ch, source) : 0.0f)
                            << "sample " << start + i << ", channel " << ch;
                    }
                }
            }

            start += size;
        }

        // While it moves, no step is larger than the input's own.
        if (c.readWhileMoving)
        {
            for (int i = std::max (1, c.firstLatency + 1); i < total; ++i)
            {
                ASSERT_LE (std::abs (output[(size_t) i] - output[(size_t) i - 1]), 0.06f) << "sample " << i;
            }
        }
    }
}

// What the line holds before the newest block primes a unit that comes back from a rest:
// it must be the input just before that block, oldest first, however the blocks fell
// and wherever the line wrapped, and silence where nothing was pushed yet.
TEST (DryWetCrossfade, KeepsTheInputBeforeTheNewestBlockInOrder)
{
    constexpr int kept = 40;

    for (const auto& sizes : { std::vector<int> { 16 }, std::vector<int> { 7, 1, 16, 3 } })
    {
        DryWetCrossfade crossfade;
        crossfade.prepare (rate, 2, 16, kept);
        crossfade.setWetLatency (3);

        for (int start = 0, b = 0; start < 300; ++b)
        {
            const auto size = sizes[(size_t) b % sizes.size()];
            juce::AudioBuffer<float> block (2, size);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    block.setSample (ch, i, inputSample (ch, start + i));

            crossfade.pushDrySamples (block);

            juce::AudioBuffer<float> before (2, kept);
            crossfade.copyPushedBefore (before);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kept; ++i)
                {
                    const auto index = start - kept + i;
                    ASSERT_EQ (before.getSample (ch, i), index < 0 ? 0.0f : inputSample (ch, index))
                        << "block at " << start << ", channel " << ch << ", sample " << i;
                }

            start += size;
        }
    }
}
