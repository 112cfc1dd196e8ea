#include <gtest/gtest.h>

#include "engine/effects/CombReverb.h"

#include <algorithm>

// A reverb whose send has gone quiet clears what is left of its tail once it has died
// away and then skips its work. These cases make sure it rests only when nothing audible
// is left, that resting really is silent, and that it wakes up exactly as a reverb that
// never heard anything would.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;

    void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    }

    /** Runs silence through the reverb; returns the largest output sample. */
    float runSilence (CombReverb& reverb, int numBlocks)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        auto peak = 0.0f;

        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            reverb.process (block);
            peak = std::max (peak, block.getMagnitude (0, blockSize));
        }

        return peak;
    }

    int blocksFor (double seconds) { return (int) (seconds * rate / blockSize); }
} // namespace

TEST (CombReverbIdle, AFreshReverbRestsAtOnceAndStaysSilent)
{
    CombReverb reverb;
    reverb.prepare (rate);

    EXPECT_EQ (runSilence (reverb, 4), 0.0f);
    EXPECT_TRUE (reverb.isIdle());
}

TEST (CombReverbIdle, ALongTailKeepsRingingUntilItHasDiedAway)
{
    CombReverb reverb;
    reverb.prepare (rate);
    reverb.setRoomSize (1.0f);
    reverb.setDamping (0.0f);

    juce::Random random (5);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < blocksFor (0.5); ++b)
    {
        fillNoise (block, random);
        reverb.process (block);
    }

    // The longest room rings for many seconds: after one it must still be audible.
    EXPECT_GT (runSilence (reverb, blocksFor (1.0)), 1.0e-3f);
    EXPECT_FALSE (reverb.isIdle());

    // A moderate room, though, dies away and then rests.
    reverb.setRoomSize (0.3f);
    runSilence (reverb, blocksFor (20.0));
    EXPECT_TRUE (reverb.isIdle());
    EXPECT_EQ (runSilence (reverb, 10), 0.0f);
}

TEST (CombReverbIdle, RestingChangesNothingAudible)
{
    // Both reverbs hear the same burst. In the pause one hears true silence and rests;
    // the other hears a vanishingly small signal instead, so it never rests and its tail
    // runs on to the end. When the sound returns, the two must agree to far below
    // anything audible, which also holds only if the resting one kept its modulation
    // in step.
    CombReverb resting, running;

    for (auto* reverb : { &resting, &running })
    {
        reverb->prepare (rate);
        reverb->setRoomSize (0.5f);
        reverb->setTone (2.0f, -3.0f);
    }

    juce::Random random (9);
    juce::AudioBuffer<float> block (2, blockSize), other (2, blockSize);

    const auto runBoth = [&] (int numBlocks, bool pause)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            if (pause)
            {
                block.clear();
                other.clear();
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (other.getWritePointer (ch), 1.0e-30f, blockSize);
            }
            else
            {
                fillNoise (block, random);
                other.makeCopyOf (block);
            }

            resting.process (block);
            running.process (other);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_NEAR (block.getSample (ch, i), other.getSample (ch, i), 1.0e-6f) << "block " << b << ", sample " << i;
        }
    };

    runBoth (blocksFor (0.25), false);
    runBoth (blocksFor (12.0), true);
    ASSERT_TRUE (resting.isIdle());
    ASSERT_FALSE (running.isIdle());

    runBoth (blocksFor (0.5), false);
    EXPECT_FALSE (resting.isIdle());
}

TEST (CombReverbIdle, ATailGoesToRestOnTheSameSampleWhateverTheBlocks)
{
    // A burst, a pause long enough for the tail to die away and the reverb to rest, then
    // a second burst. The tone is set to 0 dB as the first burst ends, so its shelves
    // ring out and are left out on the way. Rendered in blocks of any size (a change of
    // tone also ends a block, as the host's automation does), every sample must be the
    // same: where the tail is cleared must not depend on where blocks end.
    constexpr int burst = (int) (0.3 * rate);
    constexpr int secondBurst = (int) (7.0 * rate);
    constexpr int total = (int) (7.5 * rate);

    juce::AudioBuffer<float> input (2, total);
    input.clear();
    juce::Random random (21);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            if (i < burst || (i >= secondBurst && i < secondBurst + burst / 2))
                input.setSample (ch, i, random.nextFloat() - 0.5f);

    const auto render = [&] (int blockSize, bool& restedInThePause)
    {
        CombReverb reverb;
        reverb.prepare (rate);
        reverb.setRoomSize (0.3f);
        reverb.setTone (4.0f, -3.0f);
        restedInThePause = false;

        juce::AudioBuffer<float> output (input);

        for (int start = 0; start < total;)
        {
            if (start == burst)
                reverb.setTone (0.0f, 0.0f);

            const auto numSamples = std::min ({ blockSize, total - start, start < burst ? burst - start : total });
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, numSamples);
            reverb.process (block);
            start += numSamples;

            if (start < secondBurst)
                restedInThePause = restedInThePause || reverb.isIdle();
        }

        return output;
    };

    bool rested = false;
    const auto reference = render (64, rested);
    ASSERT_TRUE (rested);

    for (const auto blockSize : { 1, 37, 480, 1024, 4096 })
    {
        const auto output = render (blockSize, rested);
        EXPECT_TRUE (rested) << blockSize;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* a = reference.getReadPointer (ch);
            const auto* b = output.getReadPointer (ch);
            const auto first = std::mismatch (a, a + total, b).first - a;
            EXPECT_EQ (first, total) << "blocks of " << blockSize << ", channel " << ch << ": first difference at "
                                     << first << " (" << (first < total ? a[first] - b[first] : 0.0f) << ")";
        }
    }
}
