#include <gtest/gtest.h>

#include "engine/effects/OutputLimiter.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

// The output limiter is the last thing every sample passes: nothing may leave above
// its clip level, and no input, however bad, may leave it stuck.

namespace
{
    constexpr double rate = 48000.0;
    constexpr float clip = OutputLimiter::clipLevel;

    float sineSample (int i, float frequency, float amplitude)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    }

    struct LimiterRun
    {
        OutputLimiter limiter;
        int position = 0;

        LimiterRun()  { limiter.prepare (rate); }

        /** Runs a stereo sine; returns the largest output magnitude of the run. */
        float sine (float amplitude, double seconds, float frequency = 1000.0f)
        {
            float largest = 0.0f;

            for (int n = 0; n < (int) (seconds * rate); ++n, ++position)
            {
                float left = sineSample (position, frequency, amplitude), right = left;
                limiter.processSample (left, right);
                largest = std::max ({ largest, std::abs (left), std::abs (right) });
            }

            return largest;
        }
    };
} // namespace

TEST (OutputLimiter, AFullScaleSignalIsHeldAtTheCeilingAndClipped)
{
    // A full-scale square wave has a steady level of 0 dB: the gain settles exactly
    // at the ceiling, and the 0.966 that this leaves is clipped to the clip level.
    LimiterRun square;

    for (int n = 0; n < (int) rate; ++n)
    {
        float left = (n / 24) % 2 == 0 ? 1.0f : -1.0f, right = left;
        square.limiter.processSample (left, right);

        if (n > (int) rate / 2)
            ASSERT_EQ (std::abs (left), clip);
    }

    EXPECT_NEAR (square.limiter.getGainDb(), -0.3f, 1.0e-3f);

    // A sine's level dips between its peaks, so the gain eases back between them, but
    // it never goes past the ceiling and the peaks still leave at the clip level.
    LimiterRun sine;
    sine.sine (1.0f, 1.0);
    EXPECT_LT (sine.limiter.getGainDb(), 0.0f);
    EXPECT_GE (sine.limiter.getGainDb(), -0.3f);
    EXPECT_EQ (sine.sine (1.0f, 0.1), clip);
}

TEST (OutputLimiter, QuietSignalsPassUnchangedOnceTheGainHasRecovered)
{
    LimiterRun run;
    run.sine (4.0f, 0.2); // a loud passage pulls the gain far down first
    ASSERT_LT (run.limiter.getGainDb(), -10.0f);

    run.sine (0.5f, 3.0);

    for (int n = 0; n < 4800; ++n, ++run.position)
    {
        const auto in = sineSample (run.position, 1000.0f, 0.5f);
        float left = in, right = -in;
        run.limiter.processSample (left, right);
        ASSERT_NEAR (left, in, 1.0e-5f);
        ASSERT_NEAR (right, -in, 1.0e-5f);
    }
}

TEST (OutputLimiter, ALoneSpikeAfterSilenceIsCaughtByTheClip)
{
    LimiterRun run;
    run.sine (0.0f, 0.5);
    EXPECT_EQ (run.limiter.getGainDb(), 0.0f);

    float left = 10.0f, right = -10.0f;
    run.limiter.processSample (left, right);
    EXPECT_EQ (left, clip);
    EXPECT_EQ (right, -clip);
}

TEST (OutputLimiter, SilenceStaysSilent)
{
    LimiterRun run;
    EXPECT_EQ (run.sine (0.0f, 0.2), 0.0f);
    EXPECT_EQ (run.limiter.getGainDb(), 0.0f);
    EXPECT_EQ (run.limiter.getEnvelopeDb(), -100.0f);
}

TEST (OutputLimiter, ANonFiniteSampleBecomesSilenceAndTheLimiterRecovers)
{
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

    for (const auto bad : badValues)
    {
        SCOPED_TRACE (bad);
        LimiterRun run;
        run.sine (0.5f, 0.1);

        float left = bad, right = 0.25f;
        run.limiter.processSample (left, right);
        EXPECT_EQ (left, 0.0f);
        EXPECT_FLOAT_EQ (right, 0.25f);
        EXPECT_TRUE (std::isfinite (run.limiter.getGainDb()));
        EXPECT_TRUE (std::isfinite (run.limiter.getEnvelopeDb()));

        // The very next samples are limited normally, not held at silence.
        for (int n = 0; n < 480; ++n, ++run.position)
        {
            const auto in = sineSample (run.position, 1000.0f, 0.5f);
            float l = in, r = in;
            run.limiter.processSample (l, r);
            ASSERT_NEAR (l, in, 1.0e-6f);
        }
    }
}

TEST (OutputLimiter, BlocksLimitTheFirstTwoChannelsAsALinkedPair)
{
    OutputLimiter stereo, mono, linked;
    stereo.prepare (rate);
    mono.prepare (rate);
    linked.prepare (rate);

    juce::AudioBuffer<float> three (3, 4800), single (1, 4800), pair (2, 4800);

    for (int i = 0; i < 4800; ++i)
    {
        const auto loud = sineSample (i, 440.0f, 3.0f);
        three.setSample (0, i, loud);
        three.setSample (1, i, loud * 0.1f);
        three.setSample (2, i, loud);
        single.setSample (0, i, loud);
        pair.setSample (0, i, loud);
        pair.setSample (1, i, loud);
    }

    stereo.process (three);
    mono.process (single);
    linked.process (pair);

    for (int i = 0; i < 4800; ++i)
    {
        const auto loud = sineSample (i, 440.0f, 3.0f);
        // Linked: the quiet channel is pulled down by the loud one's gain (where the
        // loud one is not clipped on top), apart from the offset each channel's servo
        // takes out of what its clipping leaves (a hundredth as a loud passage begins;
        // unlinked, the two would differ by up to 2).
        if (std::abs (three.getSample (0, i)) < clip)
            ASSERT_NEAR (three.getSample (1, i) * 10.0f, three.getSample (0, i), 0.05f);
        ASSERT_EQ (three.getSample (2, i), loud);
        // Mono: exactly as if both channels carried the signal.
        ASSERT_EQ (single.getSample (0, i), pair.getSample (0, i));
        ASSERT_LE (std::abs (single.getSample (0, i)), clip);
    }
}

TEST (OutputLimiter, BlocksGiveWhatSampleBySampleGivesAndTellTheirPeak)
{
    // A quiet stretch that the limiter leaves alone, digital silence long enough for
    // the envelope to come to rest, a loud stretch (with one bad sample) that pulls
    // the gain down right from the silence, and silence again while the gain recovers:
    // whatever the block size, a block's output is sample for sample what
    // processSample() gives, and the peak it reports is the largest magnitude it gave out.
    constexpr int quarter = (int) rate / 2;
    constexpr int length = 4 * quarter;
    std::vector<float> left ((size_t) length), right ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const float amplitudes[] { 0.3f, 0.0f, 2.0f, 0.0f };
        const auto amplitude = amplitudes[i / quarter];
        left[(size_t) i] = sineSample (i, 220.0f, amplitude);
        right[(size_t) i] = sineSample (i, 330.0f, amplitude * 0.5f);
    }

    left[(size_t) (5 * quarter / 2)] = std::numeric_limits<float>::quiet_NaN();

    OutputLimiter reference;
    reference.prepare (rate);
    auto expectedLeft = left, expectedRight = right;

    for (size_t i = 0; i < expectedLeft.size(); ++i)
        reference.processSample (expectedLeft[i], expectedRight[i]);

    for (const auto blockSize : { 1, 17, 64, 128, 500, 4096 })
    {
        SCOPED_TRACE (blockSize);
        OutputLimiter limiter;
        limiter.prepare (rate);
        auto outLeft = left, outRight = right;

        for (int start = 0; start < length; start += blockSize)
        {
            const auto numSamples = std::min (blockSize, length - start);
            float* channels[] = { outLeft.data() + start, outRight.data() + start };
            juce::AudioBuffer<float> block (channels, 2, numSamples);
            limiter.process (block);

            float peak = 0.0f;

            for (int i = start; i < start + numSamples; ++i)
            {
                ASSERT_EQ (outLeft[(size_t) i], expectedLeft[(size_t) i]) << "left, sample " << i;
                ASSERT_EQ (outRight[(size_t) i], expectedRight[(size_t) i]) << "right, sample " << i;
                peak = std::max ({ peak, std::abs (outLeft[(size_t) i]), std::abs (outRight[(size_t) i]) });
            }

            ASSERT_EQ (limiter.getLastPeak(), peak) << "block at " << start;
        }
    }
}

TEST (OutputLimiter, PullingLopsidedPeaksDownLeavesNoOffset)
{
    // A voice-like wave whose pulses lean one way (a narrow peak up, a long shallow
    // stretch down, no offset of its own), driven 6 to 24 dB into the limiter: the
    // peaks it takes down would leave the output's mean below zero. Over every second
    // after the first it stays within 1e-3 of zero, while sines from 40 Hz up keep
    // the level a sine held at the ceiling has (within 0.3 dB).
    constexpr int period = 240;
    constexpr int pulse = 24;
    std::vector<float> wave (period);
    double mean = 0.0;

    for (int i = 0; i < period; ++i)
    {
        wave[(size_t) i] = i < pulse ? (float) std::pow (std::sin (juce::MathConstants<double>::pi * i / pulse), 2.0) : 0.0f;
        mean += wave[(size_t) i] / period;
    }

    for (auto& sample : wave)
        sample = (float) ((sample - mean) / (1.0 - mean));

    for (const auto driveDb : { 6.0f, 12.0f, 18.0f, 24.0f })
    {
        SCOPED_TRACE (driveDb);
        const auto drive = juce::Decibels::decibelsToGain (driveDb);
        OutputLimiter limiter;
        limiter.prepare (rate);
        constexpr int second = (int) rate;
        std::vector<float> left (3 * second), right (3 * second);

        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = drive * wave[i % period] * (0.8f + 0.2f * (float) std::sin (i * 1.0e-4));

        float* channels[] = { left.data(), right.data() };
        juce::AudioBuffer<float> block (channels, 2, (int) left.size());
        limiter.process (block);

        for (int start = second; start + second <= (int) left.size(); start += second / 4)
        {
            double sum = 0.0;

            for (int i = start; i < start + second; ++i)
                sum += left[(size_t) i];

            EXPECT_LE (std::abs (sum / second), 1.0e-3) << "the second from sample " << start;
        }

        for (const auto frequency : { 40.0f, 100.0f, 1000.0f })
        {
            LimiterRun run;
            run.sine (drive, 1.0, frequency);
            double power = 0.0;

            for (int i = 0; i < second; ++i, ++run.position)
            {
                float l = sineSample (run.position, frequency, drive), r = l;
                run.limiter.processSample (l, r);
                power += (double) l * l / second;
            }

            EXPECT_NEAR (10.0 * std::log10 (power), juce::Decibels::gainToDecibels (clip / std::sqrt (2.0f)), 0.3)
                << frequency << " Hz";
        }
    }
}
