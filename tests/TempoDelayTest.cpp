/*
 * Tests TempoDelay, a tempo-synced echo, and Ducker, a gain that follows a key signal. The
 * TempoDelay tests cover tempo-to-sample conversion and clamping into the line, how the echo is
 * fed (centred mid or ping-pong), reaction to a lower rate, reset, and a sample-by-sample
 * reference model that the unit must match for any block size. They also check that the output
 * does not depend on where blocks start, and that no allocation happens. The Ducker tests check
 * the gain the key level settles at, the release time, mono and channel-less keys, and allocation.
 * The helpers build buffers and feed the delay in blocks that write in place into one buffer.
 */
#include <gtest/gtest.h>

#include "engine/effects/Ducker.h"
#include "engine/effects/TempoDelay.h"
#include "support/AllocationCounter.h"
#include "support/AudioProbe.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // Stereo buffer that is silent except for sample 0, so each echo shows up as a spike or a
    // short smear at a multiple of the delay.
    juce::AudioBuffer<float> impulse (int samples, float left, float right)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        buffer.setSample (0, 0, left);
        buffer.setSample (1, 0, right);
        return buffer;
    }

    // Each view points at the caller's channel data from `start` on, so the delay writes its
    // output straight into `buffer`. The last block may be short: 3500 samples in blocks of 333
    // are ten full blocks and one of 170.
    void processInBlocks (TempoDelay& delay, juce::AudioBuffer<float>& buffer, int blockSize = 512)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            delay.process (view);
        }
    }

    /** Sum of a channel around one repeat: a low-passed echo spreads over a few samples
        but keeps its area. */
    float echoArea (const juce::AudioBuffer<float>& buffer, int channel, int start, int length = 400)
    {
        // Signed sum over at most `length` samples, cut short at the buffer's end; a lone positive
        // spike or a smeared copy of it gives about the same value.
        float sum = 0.0f;
        for (int i = start; i < juce::jmin (buffer.getNumSamples(), start + length); ++i)
            sum += buffer.getSample (channel, i);
        return sum;
    }

    // Every channel holds `value` throughout; used both as a steady key and as a unity target
    // whose samples then read directly as gain.
    juce::AudioBuffer<float> constant (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
        return buffer;
    }
} // namespace

//==============================================================================
struct TempoCase
{
    // Expected length is 60 / bpm × beats seconds at the given rate, after rounding and clamping.
    double sampleRate;
    float bpm, beats;
    int expectedSamples;
};

class TempoDelayTiming : public ::testing::TestWithParam<TempoCase> {};

TEST_P (TempoDelayTiming, TurnsTempoAndNoteValueIntoSamples)
{
    const auto c = GetParam();
    TempoDelay delay;
    delay.prepare (c.sampleRate);

    // For example, 120 BPM and 2 beats make 1 s, which is 48000 samples at 48 kHz; 97 BPM and 1
    // beat at 44.1 kHz make 27278.35, which rounds to 27278.
    EXPECT_EQ (delay.delaySamplesFor (c.bpm, c.beats), c.expectedSamples);

    // The converted length fed back through setDelaySamples must survive unchanged when it already
    // fits the line.
    delay.setDelaySamples ((float) delay.delaySamplesFor (c.bpm, c.beats));
    EXPECT_EQ (delay.getDelaySamples(), c.expectedSamples);
}

// The clamped cases come from a line of 2.5 s plus 4 samples: 120004 at 48 kHz leaves at most
// 120002, 110254 at 44.1 kHz leaves 110252, and 240004 at 96 kHz leaves 240002.
INSTANTIATE_TEST_SUITE_P (Rates, TempoDelayTiming, ::testing::Values (
    TempoCase { 48000.0, 120.0f, 2.0f,  48000 },
    TempoCase { 48000.0, 120.0f, 1.0f,  24000 },
    TempoCase { 48000.0, 120.0f, 0.5f,  12000 },
    TempoCase { 48000.0, 120.0f, 0.25f, 6000 },
    TempoCase { 44100.0, 120.0f, 2.0f,  44100 },
    TempoCase { 44100.0, 120.0f, 1.0f,  22050 },
    TempoCase { 44100.0, 120.0f, 0.5f,  11025 },
    TempoCase { 44100.0, 120.0f, 0.25f, 5513 },      // 5512.5 rounds away from zero
    TempoCase { 48000.0, 240.0f, 0.25f, 3000 },      // 62.5 ms
    TempoCase { 44100.0, 97.0f,  1.0f,  27278 },
    // 40 BPM with "1/2" asks for 3 s: clamped to the line length minus 2.
    TempoCase { 48000.0, 40.0f,  2.0f,  120002 },
    TempoCase { 44100.0, 40.0f,  2.0f,  110252 },
    TempoCase { 96000.0, 40.0f,  2.0f,  240002 }));

TEST (TempoDelay, ClampsEveryRequestIntoTheLine)
{
    TempoDelay delay;
    delay.prepare (48000.0);
    EXPECT_EQ (delay.getLineLength(), 4 + 120000);

    struct Case { float samples; int expected; };
    // Anything below 1 becomes 1, and 1.5 rounds up to 2. A huge value or infinity gives the
    // longest delay; NaN gives 1.
    for (const auto& c : { Case { 0.0f, 1 }, Case { -50.0f, 1 }, Case { 0.4f, 1 }, Case { 0.5f, 1 }, Case { 1.5f, 2 },
                           Case { 1.0e30f, 120002 }, Case { std::numeric_limits<float>::infinity(), 120002 },
                           Case { std::nanf (""), 1 } })
    {
        delay.setDelaySamples (c.samples);
        EXPECT_EQ (delay.getDelaySamples(), c.expected) << "asked for " << c.samples;
    }

    // 500 ms at 48 kHz is 24000 samples, and a negative time clamps to 1 like a negative sample
    // count.
    delay.setDelayMs (500.0f);
    EXPECT_EQ (delay.getDelaySamples(), 24000);
    delay.setDelayMs (-3.0f);
    EXPECT_EQ (delay.getDelaySamples(), 1);
}

TEST (TempoDelay, ALongDelayShrinksWhenTheRateDrops)
{
    TempoDelay delay;
    delay.prepare (96000.0);
    // 200000 samples fits the 96 kHz line, whose maximum is 240002.
    delay.setDelaySamples (200000.0f);
    ASSERT_EQ (delay.getDelaySamples(), 200000);

    delay.prepare (44100.0);
    // prepare at a lower rate clamps the stored delay into the new maximum instead of keeping
    // 200000.
    EXPECT_EQ (delay.getDelaySamples(), 110252);

    auto buffer = impulse (4096, 1.0f, 1.0f);
    // Only the absence of a crash or an out-of-range access is checked here.
    processInBlocks (delay, buffer);   // must stay inside the shorter lines
    SUCCEED();
}

TEST (TempoDelay, MonoEchoRepeatsTheMidDarkerEachTime)
{
    constexpr int d = 1000;
    TempoDelay delay;
    delay.prepare (48000.0);
    delay.setDelaySamples ((float) d);

    // Long enough for three repeats plus the 400-sample window echoArea reads after the last one.
    auto buffer = impulse (3 * d + 500, 1.0f, 0.5f);
    // 333 does not divide 1000, so the repeats fall inside blocks, not on their edges.
    processInBlocks (delay, buffer, 333);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (buffer.getMagnitude (ch, 0, d), 0.0f) << "nothing before the first echo";
        // The mid of 1.0 and 0.5 is 0.75. The reference model below shows why this echo is a clean
        // spike: the output is read from the line before the low-pass, which sits only in the
        // feedback path.
        EXPECT_FLOAT_EQ (buffer.getSample (ch, d), 0.75f) << "the first echo is the unfiltered mid";
        EXPECT_EQ (buffer.getMagnitude (ch, d + 1, d - 1), 0.0f);

        // Each repeat keeps 0.4 of the area of the one before, spread by the low-pass.
        EXPECT_NEAR (echoArea (buffer, ch, 2 * d), 0.75f * 0.4f, 0.75f * 0.4f * 0.02f);
        // 0.16 is 0.4 squared: the third echo has passed the feedback twice.
        EXPECT_NEAR (echoArea (buffer, ch, 3 * d), 0.75f * 0.16f, 0.75f * 0.16f * 0.02f);
        EXPECT_LT (buffer.getMagnitude (ch, 2 * d, 400), 0.75f * 0.4f) << "the repeat is low-passed";
        EXPECT_LT (buffer.getMagnitude (ch, 3 * d, 400), buffer.getMagnitude (ch, 2 * d, 400) * 0.4f);
    }

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "a mono echo is centred, sample " << i;
}

// The ping-pong feed sends the mid into the left line only, and each line's feedback into the
// other, so even an impulse equal on both sides alternates between left and right.
TEST (TempoDelay, PingPongBouncesEvenACentredVoice)
{
    constexpr int d = 800;
    TempoDelay delay;
    delay.prepare (44100.0);
    delay.setDelaySamples ((float) d);
    delay.setStereo (true);

    auto buffer = impulse (4 * d + 400, 1.0f, 1.0f);
    processInBlocks (delay, buffer);

    const auto left = [&] (int repeat)  { return echoArea (buffer, 0, repeat * d); };
    const auto right = [&] (int repeat) { return echoArea (buffer, 1, repeat * d); };

    EXPECT_FLOAT_EQ (buffer.getSample (0, d), 1.0f);
    // A centred impulse of 1.0 on both sides has a mid of 1.0.
    EXPECT_FLOAT_EQ (left (1), 1.0f);
    EXPECT_EQ (right (1), 0.0f) << "the first echo is on the left only";

    EXPECT_NEAR (right (2), 0.4f, 0.01f);
    EXPECT_NEAR (left (2), 0.0f, 1.0e-6f) << "the second on the right only";

    EXPECT_NEAR (left (3), 0.16f, 0.01f);
    EXPECT_NEAR (right (3), 0.0f, 1.0e-6f) << "and back";
}

TEST (TempoDelay, MonoSendUsesItsOnlyChannelForBothSides)
{
    TempoDelay delay;
    delay.prepare (48000.0);
    delay.setDelaySamples (10.0f);

    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    mono.setSample (0, 0, 0.5f);
    delay.process (mono);

    EXPECT_FLOAT_EQ (mono.getSample (0, 10), 0.5f);
}

TEST (TempoDelay, EchoesRingOnWhenTheSendFallsSilent)
{
    TempoDelay delay;
    delay.prepare (48000.0);
    delay.setDelaySamples (2000.0f);

    auto buffer = impulse (512, 1.0f, 1.0f);
    // The 2000-sample delay is longer than this 512-sample block, so every echo lands in the
    // silent buffers that follow.
    delay.process (buffer);

    juce::AudioBuffer<float> silence (2, 8000);
    silence.clear();
    processInBlocks (delay, silence);
    EXPECT_GT (silence.getMagnitude (0, 0, silence.getNumSamples()), 0.1f);

    // reset must empty the lines; the feedback alone would otherwise keep them ringing.
    delay.reset();
    silence.clear();
    processInBlocks (delay, silence);
    EXPECT_EQ (silence.getMagnitude (0, 0, silence.getNumSamples()), 0.0f);
}

TEST (TempoDelay, ChangingTheTimeMidStreamStaysInsideTheLine)
{
    TempoDelay delay;
    // At 8 kHz the line holds 20004 samples, so requests from −5000 to 35000 overshoot both
    // limits.
    delay.prepare (8000.0);
    juce::Random random (3);
    auto buffer = impulse (256, 1.0f, -1.0f);

    for (int block = 0; block < 400; ++block)
    {
        delay.setDelaySamples (random.nextFloat() * 40000.0f - 5000.0f);
        delay.setStereo (random.nextBool());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        delay.process (buffer);

        ASSERT_GE (delay.getDelaySamples(), 1);
        ASSERT_LE (delay.getDelaySamples(), delay.getLineLength() - 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}

TEST (TempoDelay, MatchesASampleBySampleEchoWhateverTheBlocksAndTimes)
{
    // The echo as plainly as it can be written: each side's whole history, read the
    // delay back, through the one-pole into the feedback. A new time crossfades from
    // the old read to the new one (a time asked for meanwhile waits for the crossfade
    // to end), and a new mode crossfades what the lines are fed. The unit works in
    // pieces cut at its line ends, its block ends and its delay; a delay shorter than
    // a block, one just short of the line, changes of time and mode between blocks,
    // and a rest between two bursts must all come out the same.
    // Times change every `samplesPerTime`; those that change faster than a crossfade
    // do so in the first burst only, so the echo rests with its time settled.
    struct Case { int blockSize; bool stereo; std::vector<int> delays; int samplesPerTime; };

    // 20002 is the longest delay at 8 kHz; delays of 5, 1 and 2 are shorter than their blocks; the
    // last case changes time every 48 samples.
    for (const auto& c : { Case { 128, false, { 600 }, 9000 },
                           Case { 37, true, { 5, 1, 300 }, 9000 },
                           Case { 512, false, { 20002, 3, 20002 }, 9000 },
                           Case { 1, true, { 2 }, 9000 },
                           Case { 16, false, { 700, 650, 900, 20 }, 48 } })
    {
        constexpr double rate = 8000.0;
        constexpr int total = 100000;

        TempoDelay delay;
        delay.prepare (rate);
        // 8000 × 2.5 + 4.
        ASSERT_EQ (delay.getLineLength(), 20004);

        auto signal = audioprobe::noise (2, total, 0.5f, 7);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Leaves two bursts, samples 0–3999 and 60000–63999, with a long silence between them
            // in which the unit can rest.
            signal.clear (ch, 4000, 56000);   // long enough to rest, then a second burst
            signal.clear (ch, 64000, total - 64000);
        }

        std::vector<float> historyLeft ((size_t) total, 0.0f), historyRight ((size_t) total, 0.0f);
        auto stateLeft = 0.0f, stateRight = 0.0f;
        // Per-sample weight of the model's one-pole low-pass in the feedback path.
        const auto coefficient = 1.0f - std::exp (-23876.105f / (float) rate);
        // A crossfade is a straight line over a whole number of samples, each share
        // worked out from the samples it has left.
        const auto fadeSamples = juce::roundToInt (rate * TempoDelay::fadeSeconds);
        const auto fadeStep = 1.0f / (float) fadeSamples;
        // Samples left in the time and mode crossfades; zero means no crossfade is running.
        auto timeLeft = 0, stereoLeft = 0;
        auto worst = 0.0f;
        auto rested = false;
        auto readDelay = c.delays.front(), fromDelay = readDelay;
        // Weights of the new read position and of the crossed (ping-pong) feed in each blend.
        auto timeShare = 1.0f, stereoShare = c.stereo ? 1.0f : 0.0f;

        const auto tap = [] (const std::vector<float>& history, int now, int d)
        {
            // Before `d` samples have passed, the read lands before the start of the history and
            // gives silence, as an empty line does.
            return now >= d ? history[(size_t) (now - d)] : 0.0f;
        };

        for (int start = 0; start < total; start += c.blockSize)
        {
            const auto length = juce::jmin (c.blockSize, total - start);
            // In the fast case, times change only for blocks that start before 3000, which lies
            // inside the first burst; after that the first delay is held.
            const auto changing = c.samplesPerTime >= 9000 || start < 3000;
            // For example, in the 512-sample case a block at 18432 gives 18432 / 9000 = 2, so it
            // asks for delays[2], 20002.
            const auto d = changing ? c.delays[(size_t) ((start / c.samplesPerTime) % (int) c.delays.size())]
                                    : c.delays.front();
            // The mode flips for starts from 30000 to 59999, then returns to the case's own mode
            // for the second burst.
            const auto stereo = (start / 30000) % 2 == 0 ? c.stereo : ! c.stereo;
            delay.setDelaySamples ((float) d);
            delay.setStereo (stereo);

            // Lines with nothing audible in them take a new time and mode at once.
            if (delay.isResting())
            {
                readDelay = fromDelay = d;
                timeShare = 1.0f;
                stereoShare = stereo ? 1.0f : 0.0f;
                timeLeft = stereoLeft = 0;
            }

            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, length);
            float expected[2][512];

            for (int i = 0; i < length; ++i)
            {
                const auto now = start + i;

                // A time asked for during a crossfade is picked up only once that crossfade has
                // ended, so a fade always runs between two settled reads.
                if (timeLeft == 0 && readDelay != d)
                {
                    fromDelay = readDelay;
                    readDelay = d;
                    timeLeft = fadeSamples;
                }

                auto tapLeft = tap (historyLeft, now, readDelay);
                auto tapRight = tap (historyRight, now, readDelay);

                if (timeLeft > 0)
                {
                    // Each share is worked out from the samples left, not by adding steps. With 4
                    // fade samples the new read weighs 0.25, 0.5, 0.75 and then exactly 1.
                    timeShare = 1.0f - fadeStep * (float) --timeLeft;
                    const auto oldLeft = tap (historyLeft, now, fromDelay);
                    const auto oldRight = tap (historyRight, now, fromDelay);
                    tapLeft = oldLeft + timeShare * (tapLeft - oldLeft);
                    tapRight = oldRight + timeShare * (tapRight - oldRight);
                }

                // A mode crossfade starts only when none is running and the share differs from the
                // one the current mode wants.
                if (stereoLeft == 0 && stereoShare != (stereo ? 1.0f : 0.0f))
                    stereoLeft = fadeSamples;

                if (stereoLeft > 0)
                    stereoShare = stereo ? 1.0f - fadeStep * (float) --stereoLeft : fadeStep * (float) --stereoLeft;
                stateLeft += (tapLeft - stateLeft) * coefficient;
                stateRight += (tapRight - stateRight) * coefficient;
                const auto mid = (view.getSample (0, i) + view.getSample (1, i)) * 0.5f;
                const auto monoLeft = stateLeft * TempoDelay::feedback + mid;
                const auto monoRight = stateRight * TempoDelay::feedback + mid;
                const auto crossedLeft = stateRight * TempoDelay::feedback + mid;
                // The right line gets no input, only the left side's feedback; this is what makes
                // the first ping-pong echo left-only.
                const auto crossedRight = stateLeft * TempoDelay::feedback;
                historyLeft[(size_t) now] = monoLeft + stereoShare * (crossedLeft - monoLeft);
                historyRight[(size_t) now] = monoRight + stereoShare * (crossedRight - monoRight);
                // The output is the raw read, before the low-pass.
                expected[0][i] = tapLeft;
                expected[1][i] = tapRight;
            }

            // The model has already read this block's input; process then overwrites the same
            // samples with the echo.
            delay.process (view);
            // The silence between the bursts must let the unit rest at least once, or the resting
            // branch would go untested.
            rested = rested || delay.isResting();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    worst = std::max (worst, std::abs (view.getSample (ch, i) - expected[ch][i]));
        }

        // Rounding apart; a resting echo gives silence where what is left would lie below -160 dBFS.
        EXPECT_LT (worst, 1.0e-6f) << c.blockSize << "-sample blocks";
        EXPECT_TRUE (rested) << c.blockSize << "-sample blocks";
    }
}

TEST (TempoDelay, ComesOutTheSameWhateverTheBlocks)
{
    // New times (some while a crossfade runs), mode switches, a rest and a second
    // burst, each on the same sample in every run: only where the blocks begin differs,
    // and the echo must not hear it, down to the last bit.
    const std::vector<int> changeAt { 0, 700, 1500, 1530, 2600, 5000, 9000, 30000, 31000 };
    // Maps a position to a delay and mode. For example, 1500 gives index 2, so 234 samples in
    // stereo, and 2600 gives index 3, so 331 samples in mono.
    const auto change = [] (TempoDelay& delay, int position)
    {
        const auto index = position % 7;
        delay.setDelaySamples ((float) (40 + 97 * index));
        delay.setStereo (index % 2 == 0);
    };

    const auto render = [&] (const std::vector<int>& pattern)
    {
        TempoDelay delay;
        delay.prepare (8000.0);
        auto signal = audioprobe::noise (2, 40000, 0.5f, 3);
        // Clears samples 10000–28999 on every channel, so the changes at 30000 and 31000 fall into
        // the second burst.
        signal.clear (10000, 19000);
        audioprobe::runInPattern (delay, signal, pattern, changeAt, [&] (int position) { change (delay, position); });
        return signal;
    };

    // Comparisons are exact floats, so any order or rounding difference that depends on block
    // boundaries fails.
    const auto reference = render ({ 128 });

    for (const auto& pattern : { std::vector<int> { 1 }, { 37, 5, 200 }, { 512 }, { 3, 64 } })
    {
        const auto signal = render (pattern);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_EQ (signal.getSample (ch, i), reference.getSample (ch, i))
                    << "channel " << ch << ", sample " << i << ", blocks from " << pattern.front();
    }
}

TEST (TempoDelay, DoesNothingBeforePrepareAndNeverAllocates)
{
    TempoDelay unprepared;
    auto untouched = impulse (64, 0.3f, 0.2f);
    // An unprepared delay has no lines, so the buffer keeps its input.
    unprepared.process (untouched);
    EXPECT_EQ (untouched.getSample (0, 0), 0.3f);
    EXPECT_EQ (untouched.getSample (1, 0), 0.2f);

    TempoDelay delay;
    delay.prepare (48000.0);
    auto buffer = impulse (512, 1.0f, 1.0f);

    // Counts allocations across the setters, process and reset alike.
    testsupport::ScopedAllocationCount count;
    delay.setDelayMs (250.0f);
    delay.setStereo (true);
    delay.process (buffer);
    delay.reset();
    EXPECT_EQ (count.get(), 0u);
}

//==============================================================================
struct DuckCase
{
    // Steady key level in dB.
    float keyLevelDb;
    float amountPercent;
    // Target gain expected once the envelope has settled on the key.
    float expectedGain;
};

class DuckerDepth : public ::testing::TestWithParam<DuckCase> {};

TEST_P (DuckerDepth, SettlesAtTheGainTheKeyLevelAsksFor)
{
    const auto c = GetParam();
    Ducker ducker;
    ducker.prepare (48000.0);
    ducker.setAmount (c.amountPercent);

    // Levels at or below −100 dB map to zero.
    const auto keyValue = juce::Decibels::decibelsToGain (c.keyLevelDb, -100.0f);
    // Half a second of steady key, so the last sample shows the settled gain.
    const auto key = constant (2, 24000, keyValue);
    auto target = constant (2, 24000, 1.0f);
    ducker.process (key, target);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (target.getSample (ch, 23999), c.expectedGain, 1.0e-3f) << "key " << c.keyLevelDb << " dB, amount " << c.amountPercent;
}

// The cases fit gain = 1 − amount × depth, with depth rising linearly in dB from 0 at −50 dB to 1
// at −6 dB. For example, −28 dB at 50 % gives 1 − 0.5 × 0.5 = 0.75, and amounts are clamped to the
// range 0 to 100 %.
INSTANTIATE_TEST_SUITE_P (Levels, DuckerDepth, ::testing::Values (
    DuckCase { -60.0f, 100.0f, 1.0f },       // below the -50 dB knee: no ducking
    DuckCase { -28.0f, 100.0f, 0.5f },       // half way up the knee
    DuckCase { -6.0f,  100.0f, 0.0f },       // full depth from -6 dB on
    DuckCase { 0.0f,   100.0f, 0.0f },
    DuckCase { 0.0f,   65.0f,  0.35f },
    DuckCase { -28.0f, 50.0f,  0.75f },
    DuckCase { 0.0f,   0.0f,   1.0f },       // no amount: untouched
    DuckCase { 0.0f,   250.0f, 0.0f },       // amount clamped to 100 %
    DuckCase { 0.0f,   -20.0f, 1.0f }));

TEST (Ducker, ReleasesWithinAFewHundredMilliseconds)
{
    Ducker ducker;
    ducker.prepare (48000.0);
    ducker.setAmount (100.0f);

    auto loud = constant (2, 9600, 1.0f);
    auto target = constant (2, 9600, 1.0f);
    ducker.process (loud, target);
    // 0.2 s of full-scale key brings the envelope to 0 dB before the release starts.
    ASSERT_NEAR (ducker.getEnvelopeDb(), 0.0f, 0.01f);

    // From 0 dB the envelope falls towards -100 dB with a 300 ms time constant and
    // crosses the -50 dB knee after 0.3 * ln 2 = 208 ms.
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    target = constant (2, 48000, 1.0f);
    ducker.process (silence, target);

    // At 48 kHz, 48 samples make a millisecond.
    EXPECT_LT (target.getSample (0, 48 * 150), 0.9f) << "still ducked after 150 ms";
    EXPECT_EQ (target.getSample (0, 48 * 250), 1.0f) << "released after 250 ms";
    // After 1 s the envelope is about −100 + 100 × e^(−1/0.3), roughly −96.4 dB.
    EXPECT_NEAR (ducker.getEnvelopeDb(), -100.0f + 100.0f * std::exp (-1.0f / 0.3f), 0.5f);
}

TEST (Ducker, ReadsAMonoKeyAndSurvivesAKeyWithoutChannels)
{
    Ducker ducker;
    ducker.prepare (44100.0);
    ducker.setAmount (100.0f);

    const auto monoKey = constant (1, 22050, 1.0f);
    auto target = constant (2, 22050, 1.0f);
    ducker.process (monoKey, target);
    // A one-channel key ducks both target channels; 22050 samples is half a second at 44.1 kHz.
    EXPECT_NEAR (target.getSample (1, 22049), 0.0f, 1.0e-3f);

    ducker.reset();
    juce::AudioBuffer<float> noKey (0, 0);
    target = constant (1, 512, 1.0f);
    // A key with no channels leaves the target at unity instead of reading past it.
    ducker.process (noKey, target);
    EXPECT_EQ (target.getSample (0, 511), 1.0f);
}

TEST (Ducker, ProcessingDoesNotAllocate)
{
    Ducker ducker;
    ducker.prepare (48000.0);
    auto key = constant (2, 512, 0.5f);
    auto target = constant (2, 512, 0.5f);

    testsupport::ScopedAllocationCount count;
    // setAmount is counted too, so it is allowed to run during processing.
    ducker.setAmount (40.0f);
    ducker.process (key, target);
    ducker.reset();
    EXPECT_EQ (count.get(), 0u);
}
