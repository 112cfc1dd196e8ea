#include <gtest/gtest.h>

#include "engine/effects/PowerSaturator.h"

// The waveshaper's curve, read on DC: each side bends by its own drive and full scale
// stays full scale.

namespace
{
    float shapeDc (PowerSaturator& saturator, float input)
    {
        juce::AudioBuffer<float> block (2, 8);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), input, 8);

        saturator.process (block);

        EXPECT_EQ (block.getSample (0, 7), block.getSample (1, 0)) << "every sample and channel shapes alike";
        return block.getSample (0, 0);
    }

    struct CurvePoint
    {
        const char* name;
        int variant;
        float input, expected;
    };

    // tanh(k x) / tanh(k) worked out by hand for each drive pair.
    const CurvePoint curvePoints[] = {
        { "Amber Drive",   0,  1.0f,   1.0f },
        { "Amber Drive",   0, -1.0f,  -1.0f },
        { "Amber Drive",   0,  0.5f,   0.790013f },
        { "Amber Drive",   0, -0.5f,  -0.738789f },
        { "Amber Drive",   0,  0.25f,  0.479361f },
        { "Analog Tape",   1,  0.5f,   0.701707f },
        { "Analog Tape",   1, -0.5f,  -0.687420f },
        { "Analog Tape",   1, -1.0f,  -1.0f },
        { "Grit Amp",      2,  0.5f,   0.964675f },
        { "Grit Amp",      2, -0.5f,  -0.891924f },
        { "Grit Amp",      2,  1.0f,   1.0f },
        { "Warm Body",     3,  0.5f,   0.891924f },
        { "Warm Body",     3, -0.5f,  -0.826084f },
        { "unknown -> Amber Drive", 7, 0.5f, 0.790013f },
        { "unknown -> Amber Drive", -1, -0.5f, -0.738789f },
    };
} // namespace

TEST (TextureSaturator, CurveOnDcMatchesEachTypesDrives)
{
    for (const auto& point : curvePoints)
    {
        SCOPED_TRACE (juce::String (point.name) + " at " + juce::String (point.input));

        PowerSaturator saturator;
        saturator.setType (point.variant);
        saturator.setAmount (100.0f);

        EXPECT_NEAR (shapeDc (saturator, point.input), point.expected, 2.0e-6f);
    }
}

TEST (TextureSaturator, AmountBlendsDryAndShapedAndClamps)
{
    struct Case { float amountPercent; float expected; };

    // Amber Drive at 0.5: shaped 0.790013.
    const Case cases[] = {
        { 0.0f,    0.5f },
        { -20.0f,  0.5f },
        { 50.0f,   0.5f * 0.5f + 0.5f * 0.790013f },
        { 100.0f,  0.790013f },
        { 250.0f,  0.790013f },
    };

    for (const auto& c : cases)
    {
        PowerSaturator saturator;
        saturator.setAmount (c.amountPercent);
        EXPECT_NEAR (shapeDc (saturator, 0.5f), c.expected, 2.0e-6f) << c.amountPercent;
    }
}

TEST (TextureSaturator, AmountZeroLeavesTheBlockBitForBit)
{
    PowerSaturator saturator;
    saturator.setType (2);
    saturator.setAmount (0.0f);

    juce::AudioBuffer<float> block (2, 64);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> original (block);
    saturator.process (block);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (block.getSample (ch, i), original.getSample (ch, i));
}
