#include <gtest/gtest.h>

#include "engine/effects/LatencyDelay.h"

#include <vector>

// The stand-in for the oversampler's delay: whatever the block sizes, the output is the
// input exactly the given number of samples later, and pushed blocks fill the line as
// processed ones would.

namespace
{
    float inputSample (int channel, int index) { return (float) (index + 1) * (channel == 0 ? 1.0f : -0.5f); }

    struct Case { int delay; std::vector<int> blockSizes; bool pushFirstBlock; };
} // namespace

TEST (LatencyDelay, DelaysEveryChannelByTheSameSamplesWhateverTheBlockSizes)
{
    const Case cases[] = {
        { 3, { 128, 128, 128 }, false },          // blocks longer than the delay
        { 3, { 1, 2, 5, 3, 128, 2, 64 }, false }, // shorter, equal and longer blocks mixed
        { 300, { 128, 128, 64, 512, 7 }, false }, // a delay longer than most blocks
        { 3, { 128, 64, 2, 128 }, true },         // the first block only fills the line
        { 300, { 128, 512, 100 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "delay " << c.delay);
        LatencyDelay delay;
        delay.prepare (2, c.delay);
        ASSERT_EQ (delay.getDelayInSamples(), c.delay);

        int position = 0;

        for (size_t b = 0; b < c.blockSizes.size(); ++b)
        {
            const auto size = c.blockSizes[b];
            juce::AudioBuffer<float> block (2, size);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    block.setSample (ch, i, inputSample (ch, position + i));

            if (b == 0 && c.pushFirstBlock)
            {
                delay.push (block);

                // Pushing leaves the block as it was.
                for (int i = 0; i < size; ++i)
                    ASSERT_EQ (block.getSample (0, i), inputSample (0, position + i));
            }
            else
            {
                delay.process (block);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                    {
                        const auto source = position + i - c.delay;
                        const auto expected = source >= 0 ? inputSample (ch, source) : 0.0f;
                        ASSERT_EQ (block.getSample (ch, i), expected) << "block " << b << ", channel " << ch << ", sample " << i;
                    }
            }

            position += size;
        }
    }
}
