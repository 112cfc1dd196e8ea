#include "engine/effects/SendMix.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
    juce::AudioBuffer<float> filled (int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

        return buffer;
    }
}

// A send's amount glides over the block: every channel hears the same glide, and the
// glide moves on by one block however many channels there are (none included), so the
// amount never runs ahead on a stereo block or stands still on an empty one.
TEST (SendMix, AGlidingAmountMovesEveryChannelAlikeAndOncePerBlock)
{
    constexpr int numSamples = 8;

    for (const auto numChannels : { 0, 1, 2 })
    {
        Ramp amount (0.0f);
        amount.prepare (1000.0, 0.016);   // sixteen samples
        amount.setTarget (1.0f);

        Ramp reference = amount;
        std::array<float, numSamples> glide {};
        reference.fill (glide.data(), numSamples);

        auto block = filled (numChannels, numSamples, 0.5f);
        const auto wet = filled (numChannels, numSamples, 1.0f);
        SendMix::addScaled (block, wet, amount);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                EXPECT_EQ (block.getSample (ch, i), 0.5f + glide[(size_t) i]) << numChannels << " channels, " << ch << ", " << i;

        EXPECT_EQ (amount.getCurrent(), reference.getCurrent()) << numChannels << " channels";
    }
}
