#include <gtest/gtest.h>

#include "engine/effects/LinearPhaseEqualizer.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"
#include "support/ToneMeasurement.h"

#include <complex>
#include <optional>
#include <thread>

// Studio Mode's linear-phase equaliser as a unit: the FIR it designs, the delay it adds,
// the timer that rebuilds it and the hand-over of new taps to the audio thread.

namespace
{
    constexpr double rate = 48000.0;

    double firGainDb (const juce::AudioBuffer<float>& taps, double hz, double sampleRate)
    {
        std::complex<double> sum;

        for (int n = 0; n < taps.getNumSamples(); ++n)
            sum += (double) taps.getSample (0, n) * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * n / sampleRate);

        return testsupport::toDb (std::abs (sum));
    }

    int peakIndex (const std::vector<float>& samples)
    {
        int best = 0;

        for (int i = 1; i < (int) samples.size(); ++i)
            if (std::abs (samples[(size_t) i]) > std::abs (samples[(size_t) best]))
                best = i;

        return best;
    }

    /** Runs a unit impulse (both channels) through block by block; returns channel 0. */
    template <typename Process>
    std::vector<float> impulseThrough (Process&& process, int blockSize, int length = 2048)
    {
        std::vector<float> output;
        juce::AudioBuffer<float> block (2, blockSize);

        for (int start = 0; start < length; start += blockSize)
        {
            block.clear();

            if (start == 0)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, 0, 1.0f);

            process (block);
            output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        return output;
    }

    void fillSine (juce::AudioBuffer<float>& block, int64_t start, double hz, float amplitude = 0.25f)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (start + i) / rate);
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }
    }

    /** One path rests while the other plays: for how long, on what. */
    struct RestCase { const char* name; double hz; int restBlocks; bool silentRest; };

    const RestCase restCases[] { { "a short rest", 440.0, 2, false }, { "a long rest", 3000.0, 12, false },
                                 { "a silent rest", 440.0, 6, true } };

    /** The settings the resting path gets while it rests, never told about them. */
    void setRestSettings (CharacterEq& eq)
    {
        eq.setMidGain (9.0f);
        eq.setHighCut (0.7f);
    }

    /** The case's sine, block after block, or silence. */
    struct RestSignal
    {
        void next (juce::AudioBuffer<float>& block, bool silent)
        {
            if (silent)
                block.clear();
            else
                fillSine (block, position, hz);

            position += block.getNumSamples();
        }

        double hz;
        int64_t position = 0;
    };

    /** A prepared unit that follows its own equaliser. */
    struct PreparedUnit
    {
        explicit PreparedUnit (int blockSize = 256)
        {
            eq.prepare (rate);
            unit.prepare (eq, rate, blockSize);
        }

        CharacterEq eq;
        LinearPhaseEqualizer unit;
    };
} // namespace

//==============================================================================
TEST (LinearPhaseEqualizer, FlatDesignIsASymmetricPulseOnTheLatency)
{
    const auto taps = LinearPhaseEqualizer::designImpulseResponse ({ rate }, rate);
    const auto centre = LinearPhaseEqualizer::latencySamples;

    ASSERT_EQ (taps.getNumSamples(), 2 * centre + 1);

    // Only the 20 Hz and 20 kHz cuts shape it: a short pulse centred on the latency.
    for (int k = 1; k <= centre; ++k)
    {
        ASSERT_LT (std::abs (taps.getSample (0, centre + k)), taps.getSample (0, centre)) << k;
        ASSERT_NEAR (taps.getSample (0, centre - k), taps.getSample (0, centre + k), 1.0e-6f) << k;

        if (k > 32)
        {
            ASSERT_LT (std::abs (taps.getSample (0, centre + k)), 0.01f) << k;
        }
    }
}

// With the low cut, which runs as a filter of its own ahead of the FIR, the FIR follows
// the minimum-phase curve closely above the lowest octaves; a filter of this length
// cannot resolve the narrow low bands as sharply.
struct ResponseCase
{
    const char* name;
    CharacterEq::Design design;
    double hz;
    std::optional<double> expectedDb;
};

class LinearPhaseResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P (LinearPhaseResponse, MatchesTheEqualiserAtThisFrequency)
{
    const auto& c = GetParam();
    const auto taps = LinearPhaseEqualizer::designImpulseResponse (c.design, c.design.sampleRate);
    const auto lowCutDb = testsupport::toDb (CharacterEq::Response (c.design).magnitudeAt (c.hz))
                        - testsupport::toDb (CharacterEq::Response (c.design, false).magnitudeAt (c.hz));
    const auto firDb = firGainDb (taps, c.hz, c.design.sampleRate) + lowCutDb;

    EXPECT_NEAR (firDb, testsupport::toDb (CharacterEq::getMagnitudeAt (c.design, c.hz)), 0.1);

    if (c.expectedDb.has_value())
    {
        EXPECT_NEAR (firDb, *c.expectedDb, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Designs, LinearPhaseResponse,
    ::testing::Values (
        ResponseCase { "ClarityHighScaled", { rate, 2, 0.0f, 0.0f, 12.0f },  8500.0, 7.56 },
        ResponseCase { "NaturalMid",        { rate, 0, 0.0f, 12.0f, 0.0f },  1000.0, 12.0 },
        ResponseCase { "LowCutHalfway",     { rate, 0, 0.0f, 0.0f, 0.0f, 632.456f }, 632.456, -3.01 },
        ResponseCase { "HighCutHalfway",    { rate, 0, 0.0f, 0.0f, 0.0f, 20.0f, 632.456f }, 632.456, -3.01 },
        ResponseCase { "MixedAt1k",         { rate, 3, -7.0f, 5.0f, 9.0f, 50.0f, 15000.0f }, 1000.0, {} },
        ResponseCase { "MixedAt7k",         { rate, 3, -7.0f, 5.0f, 9.0f, 50.0f, 15000.0f }, 7000.0, {} },
        ResponseCase { "CrestlineAt44k",    { 44100.0, 6, -12.0f, 12.0f, 12.0f }, 18000.0, {} },
        ResponseCase { "AmberGlowAt96k",    { 96000.0, 7, 0.0f, -6.0f, 0.0f }, 5500.0, -6.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class LinearPhaseDelay : public ::testing::TestWithParam<int> {};

// The delay the audio really takes is the latency the processor reports, at any block size.
TEST_P (LinearPhaseDelay, EqualisedAndBypassedAudioAreLateByTheLatency)
{
    const auto blockSize = GetParam();
    PreparedUnit equalised (blockSize), bypassed (blockSize);

    const auto wet = impulseThrough ([&] (auto& b) { equalised.unit.process (b); }, blockSize);
    const auto dry = impulseThrough ([&] (auto& b) { bypassed.unit.processBypassed (b); }, blockSize);

    EXPECT_EQ (peakIndex (wet), LinearPhaseEqualizer::latencySamples);
    EXPECT_EQ (peakIndex (dry), LinearPhaseEqualizer::latencySamples);
    EXPECT_EQ (dry[(size_t) LinearPhaseEqualizer::latencySamples], 1.0f);
    EXPECT_EQ (equalised.unit.getLatencySamples(), LinearPhaseEqualizer::latencySamples);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, LinearPhaseDelay, ::testing::Values (32, 256, 480, 1024));

TEST (LinearPhaseEqualizer, SwitchingBypassKeepsTheTimingSeamless)
{
    PreparedUnit u;
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> input, output;

    for (int b = 0; b < 60; ++b)
    {
        fillSine (block, b * blockSize, 1000.0);
        input.insert (input.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);

        if ((b / 5) % 2 == 0)
            u.unit.process (block);
        else
            u.unit.processBypassed (block);

        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    // Once the first input has come through, every sample is the input 511 samples
    // earlier: no gap, no jump and no old audio where the two paths meet.
    for (size_t i = 2048; i < output.size(); ++i)
        ASSERT_NEAR (output[i], input[i - LinearPhaseEqualizer::latencySamples], 2.0e-3f) << i;
}

// Started again after a rest, the unit plays the settings of that moment on the input
// it heard while resting, as if it had been playing all along: no gap, no old audio.
TEST (LinearPhaseEqualizer, StartingAgainPlaysTheCurrentSettingsOnTheRecentInput)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> block (2, blockSize);

    for (const auto& c : restCases)
    {
        SCOPED_TRACE (c.name);
        PreparedUnit resting (blockSize);

        // The reference has played the whole time with the rest's settings.
        CharacterEq referenceEq;
        referenceEq.prepare (rate);
        setRestSettings (referenceEq);
        LinearPhaseEqualizer reference;
        reference.prepare (referenceEq, rate, blockSize);

        RestSignal signal { c.hz };

        for (int b = 0; b < 4; ++b)
        {
            signal.next (block, false);
            resting.unit.process (block);
        }

        signal.position = 0;

        for (int b = 0; b < 4; ++b)
        {
            signal.next (block, false);
            reference.process (block);
        }

        setRestSettings (resting.eq);

        for (int b = 0; b < c.restBlocks; ++b)
        {
            signal.next (block, c.silentRest);
            auto referenceBlock = block;
            resting.unit.listen (block, block);
            reference.process (referenceBlock);
        }

        resting.unit.start();

        for (int b = 0; b < 4; ++b)
        {
            signal.next (block, c.silentRest);
            auto referenceBlock = block;
            resting.unit.process (block);
            reference.process (referenceBlock);

            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (block.getSample (0, i), referenceBlock.getSample (0, i), 1.0e-4f) << "block " << b << ", sample " << i;
        }
    }
}

// Handing back to the minimum-phase equaliser, whose shaping rested while the unit
// played, gives the settings of that moment on the input heard meanwhile, as if the
// equaliser had been playing all along: not the settings it rested with, not old audio.
TEST (LinearPhaseEqualizer, HandingOverLetsTheEqualiserPlayTheCurrentSettingsOnTheRecentInput)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> block (2, blockSize), lowCutOutput (2, blockSize);

    for (const auto& c : restCases)
    {
        SCOPED_TRACE (c.name);
        PreparedUnit studio (blockSize);

        // The reference has played the whole time with the rest's settings.
        CharacterEq reference;
        reference.prepare (rate);
        setRestSettings (reference);
        RestSignal signal { c.hz };

        auto compare = [&] (const juce::AudioBuffer<float>& expected, int b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_NEAR (block.getSample (ch, i), expected.getSample (ch, i), 1.0e-4f)
                        << "block " << b << ", channel " << ch << ", sample " << i;
        };

        // Normal mode: the whole equaliser plays, the unit keeps what left the low cut.
        for (int b = 0; b < 4; ++b)
        {
            signal.next (block, false);
            auto referenceBlock = block;
            reference.process (referenceBlock);
            studio.eq.process (block, &lowCutOutput);
            studio.unit.listen (block, lowCutOutput);
        }

        // Studio Mode: the low cut goes on before the FIR, the shaping rests.
        setRestSettings (studio.eq);

        for (int b = 0; b < c.restBlocks; ++b)
        {
            signal.next (block, c.silentRest);
            auto referenceBlock = block;
            reference.process (referenceBlock);
            studio.eq.processLowCut (block);
            studio.unit.process (block);
        }

        studio.unit.handOver();

        for (int b = 0; b < 4; ++b)
        {
            signal.next (block, c.silentRest);
            auto referenceBlock = block;
            reference.process (referenceBlock);
            studio.eq.process (block);
            compare (referenceBlock, b);
        }
    }
}

TEST (LinearPhaseEqualizer, DoesNothingBeforePrepare)
{
    CharacterEq eq;
    LinearPhaseEqualizer unit;
    EXPECT_FALSE (unit.isEnabled());

    unit.rebuild();
    EXPECT_EQ (unit.getDesignCount(), 0);

    juce::AudioBuffer<float> block (2, 64);
    fillSine (block, 0, 1000.0);
    const auto before = block;
    unit.process (block);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (block.getSample (0, i), before.getSample (0, i));
}

//==============================================================================
TEST (LinearPhaseEqualizer, TheTimerDesignsOnceForManyMarks)
{
    PreparedUnit u;
    const auto designsAfterPrepare = u.unit.getDesignCount();
    EXPECT_EQ (designsAfterPrepare, 1) << "prepare designs the first FIR itself";
    EXPECT_FALSE (u.unit.isDirty());

    for (int i = 0; i < 5; ++i)
    {
        u.eq.setMidGain ((float) i);
        u.unit.markDirty();
    }

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return u.unit.getDesignCount() > designsAfterPrepare; }));
    EXPECT_FALSE (u.unit.isDirty());

    // Three more ticks without marks design nothing.
    testsupport::runMessageLoopUntil ([] { return false; }, 3 * LinearPhaseEqualizer::rebuildIntervalMs + 50);
    EXPECT_EQ (u.unit.getDesignCount(), designsAfterPrepare + 1);
}

// A new design reaches the audio without a single allocation on the audio thread, and
// the output then follows the new curve.
TEST (LinearPhaseEqualizer, NewDesignIsHeardAfterAnAllocationFreeHandOver)
{
    constexpr int blockSize = 256;
    PreparedUnit u (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    int64_t position = 0;

    auto processBlock = [&]
    {
        fillSine (block, position, 1000.0);
        position += blockSize;
        testsupport::ScopedAllocationCount count;
        u.unit.process (block);
        return count.get();
    };

    for (int b = 0; b < 8; ++b)
        processBlock();

    u.eq.setMidGain (12.0f);
    u.unit.markDirty();
    const auto designs = u.unit.getDesignCount();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return u.unit.getDesignCount() > designs; }));

    // The convolution prepares the taps on its own thread and then crossfades.
    const auto expected = 0.25 * std::pow (10.0, testsupport::toDb (u.eq.getMagnitudeAt (1000.0)) / 20.0);
    std::size_t allocations = 0;
    auto heard = false;

    for (int attempt = 0; attempt < 2000 && ! heard; ++attempt)
    {
        allocations += processBlock();
        heard = std::abs (testsupport::toneAmplitude (block.getReadPointer (0), blockSize, 1000.0, rate) - expected) < 0.02 * expected;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    EXPECT_TRUE (heard);
    EXPECT_EQ (allocations, 0u);
}

// A host may destroy the processor on its own thread while JUCE's message thread runs
// the timer; the destructor must neither race a running callback nor hang.
TEST (LinearPhaseEqualizer, CanBeDestroyedOnAnotherThreadWhileItsTimerRuns)
{
    std::atomic<bool> finished { false };

    std::thread host ([&]
    {
        auto u = std::make_unique<PreparedUnit>();

        for (int i = 0; i < 30; ++i)
        {
            u->eq.setHighGain ((float) (i % 12));
            u->unit.markDirty();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        u.reset();
        finished = true;
    });

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished.load(); }, 20000));
    host.join();
}
