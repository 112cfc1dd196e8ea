#include "engine/effects/DelayTimeFade.h"
#include "engine/effects/Ramp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct Move { int atSample; float target; };

    // The values a ramp gives over numSamples samples, taken in blocks of blockSize,
    // with the targets set at the start of the block that holds their sample.
    std::vector<float> rampValues (const std::vector<Move>& moves, int numSamples, int blockSize, int waitAtStart = 0)
    {
        Ramp ramp (0.0f);
        ramp.prepare (1000.0, 0.01);   // ten samples
        ramp.wait (waitAtStart);
        std::vector<float> values ((size_t) numSamples);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto count = std::min (blockSize, numSamples - start);

            for (const auto& move : moves)
                if (move.atSample >= start && move.atSample < start + count)
                    ramp.setTarget (move.target);

            ramp.fill (values.data() + start, count);
        }

        return values;
    }
}

TEST (RampTest, MovesInAStraightLineAndLandsOnItsTargetExactly)
{
    const auto values = rampValues ({ { 0, 1.0f } }, 16, 16);

    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (values[(size_t) i], 0.1f * (float) (i + 1), 1.0e-6f) << i;

    for (int i = 9; i < 16; ++i)
        EXPECT_EQ (values[(size_t) i], 1.0f) << i;
}

TEST (RampTest, ATargetChangedMidwayTurnsFromWhereTheValueIsWithoutAStep)
{
    const auto values = rampValues ({ { 0, 1.0f }, { 5, 0.0f } }, 32, 5);
    auto largestStep = 0.0f;

    for (size_t i = 1; i < values.size(); ++i)
        largestStep = std::max (largestStep, std::abs (values[i] - values[i - 1]));

    EXPECT_LE (largestStep, 0.1f + 1.0e-6f);
    EXPECT_EQ (values.back(), 0.0f);
}

TEST (RampTest, GivesTheSameValuesWhateverTheBlockSize)
{
    // Targets are set at block starts, so every move sits on a sample that each block
    // size divides; two of them turn the ramp midway.
    const std::vector<Move> moves { { 0, 1.0f }, { 8, 0.25f }, { 16, 0.75f }, { 40, 0.0f } };
    const auto oneByOne = rampValues (moves, 64, 1, 3);

    for (const auto blockSize : { 2, 4, 8 })
        EXPECT_EQ (rampValues (moves, 64, blockSize, 3), oneByOne) << blockSize;

    // Skipping a stretch leaves the ramp where giving every value would.
    Ramp given (0.0f), skipped (0.0f);

    for (auto* ramp : { &given, &skipped })
    {
        ramp->prepare (1000.0, 0.01);
        ramp->setTarget (1.0f);
        ramp->wait (2);
    }

    for (int i = 0; i < 6; ++i)
        given.getNext();

    skipped.skip (6);
    EXPECT_EQ (skipped.getCurrent(), given.getCurrent());
}

TEST (RampTest, WaitsBeforeItMoves)
{
    const auto values = rampValues ({ { 0, 1.0f } }, 20, 20, 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (values[(size_t) i], 0.0f) << i;

    EXPECT_NEAR (values[4], 0.1f, 1.0e-6f);
    EXPECT_EQ (values[13], 1.0f);
}

TEST (RampTest, CrossfadesAndGainsEveryChannelAlike)
{
    juce::AudioBuffer<float> before (2, 12), after (2, 12);
    before.clear();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 12; ++i)
            after.setSample (ch, i, 1.0f);

    Ramp share (0.0f);
    share.prepare (1000.0, 0.01);
    share.setTarget (1.0f);
    share.mix (before, after);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (after.getSample (ch, 0), 0.1f, 1.0e-6f);
        EXPECT_EQ (after.getSample (ch, 11), 1.0f);
    }

    EXPECT_TRUE (share.isSettledAt (1.0f));

    share.setTarget (0.0f);
    share.skip (10);
    share.applyGain (after);
    EXPECT_EQ (after.getMagnitude (0, 12), 0.0f);
}

// A delay line read that moves fades the old read position out while the new one fades
// in. Whoever mixes with the new position's share gets, to the bit, what a ramp of its
// own from 0 to 1 gives, over the same samples; a delay asked for while a fade runs
// waits for it, and landing ends a fade at once.
TEST (DelayTimeFade, TheNewPositionsShareIsARampFromZeroToOneAndADelayAskedForWaits)
{
    struct Case { double sampleRate, fadeSeconds; };

    for (const auto& c : { Case { 44100.0, 0.02 }, Case { 48000.0, 0.02 }, Case { 96000.0, 0.013 },
                           Case { 22050.0, 0.05 }, Case { 48000.0, 0.0 } })
    {
        SCOPED_TRACE (::testing::Message() << c.sampleRate << " Hz, " << c.fadeSeconds << " s");

        DelayTimeFade fade;
        fade.prepare (c.sampleRate, c.fadeSeconds);
        fade.land (100);
        fade.setWanted (250);
        EXPECT_TRUE (fade.isMoving());
        fade.follow();
        EXPECT_EQ (fade.getDelay(), 250);
        EXPECT_EQ (fade.getFromDelay(), 100);

        Ramp own;
        own.prepare (c.sampleRate, c.fadeSeconds);
        own.reset (0.0f);
        own.setTarget (1.0f);

        int samples = 0;

        while (fade.isFading())
        {
            ASSERT_FALSE (own.isSettled()) << "sample " << samples;

            if (samples == 3)
            {
                fade.setWanted (400);
                fade.follow();
                EXPECT_EQ (fade.getDelay(), 250) << "a delay asked for mid-fade waits";
            }

            const auto share = fade.nextNewShare();
            ASSERT_EQ (share, own.getNext()) << "sample " << samples;
            ++samples;
        }

        EXPECT_TRUE (own.isSettledAt (1.0f));

        fade.follow();
        EXPECT_EQ (fade.getDelay(), samples > 3 ? 400 : 250);
        fade.land (fade.getWanted());
        EXPECT_FALSE (fade.isMoving());
        EXPECT_EQ (fade.getFromDelay(), fade.getDelay());
    }
}
