#include <gtest/gtest.h>

#include "engine/effects/PartitionedConvolver.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

// The convolver against a direct FIR: no added delay at any block size, both channels
// kept apart, pauses longer than the FIR (where it skips its work), the crossfade to new
// taps, and recovery from a NaN in the input.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int firLength = 1023;
    constexpr int signalLength = 6000;
    constexpr float tolerance = 1.0e-5f;

    std::vector<float> randomValues (int count, int seed, float scale)
    {
        juce::Random random (seed);
        std::vector<float> values ((size_t) count);

        for (auto& v : values)
            v = scale * (random.nextFloat() * 2.0f - 1.0f);

        return values;
    }

    std::vector<float> randomTaps (int count, int seed)
    {
        return randomValues (count, seed, 1.0f / std::sqrt ((float) count));
    }

    std::vector<float> directFir (const std::vector<float>& taps, const std::vector<float>& input)
    {
        std::vector<float> output (input.size());

        for (size_t n = 0; n < input.size(); ++n)
        {
            double sum = 0.0;

            for (size_t k = 0; k < taps.size() && k <= n; ++k)
                sum += (double) taps[k] * input[n - k];

            output[n] = (float) sum;
        }

        return output;
    }

    /** Runs both channels through in blocks whose sizes repeat the pattern. */
    void runInBlocks (PartitionedConvolver& convolver, std::vector<float>& left, std::vector<float>* right,
                      const std::vector<int>& pattern)
    {
        size_t start = 0;

        for (size_t b = 0; start < left.size(); ++b)
        {
            const auto size = juce::jmin ((size_t) pattern[b % pattern.size()], left.size() - start);
            convolver.process (left.data() + start, right != nullptr ? right->data() + start : nullptr, (int) size);
            start += size;
        }
    }

    void expectClose (const std::vector<float>& actual, const std::vector<float>& expected, size_t from = 0)
    {
        for (size_t n = from; n < expected.size(); ++n)
            ASSERT_NEAR (actual[n], expected[n], tolerance) << "sample " << n;
    }
} // namespace

//==============================================================================
struct ConvolverCase
{
    const char* name;
    int numTaps;
    std::vector<int> blockSizes;
    bool stereo = true;
    bool withPauses = false;
};

class ConvolverMatchesDirectFir : public ::testing::TestWithParam<ConvolverCase> {};

TEST_P (ConvolverMatchesDirectFir, SampleForSample)
{
    const auto& c = GetParam();
    const auto taps = randomTaps (c.numTaps, c.numTaps);
    auto inputLeft = randomValues (signalLength, 1, 0.5f);
    auto inputRight = randomValues (signalLength, 2, 0.5f);

    if (c.withPauses)
    {
        // A pause longer than the FIR, one shorter, and one on a single channel.
        std::fill (inputLeft.begin() + 1000, inputLeft.begin() + 3300, 0.0f);
        std::fill (inputRight.begin() + 1000, inputRight.begin() + 3300, 0.0f);
        std::fill (inputLeft.begin() + 4000, inputLeft.begin() + 4100, 0.0f);
        std::fill (inputRight.begin() + 4000, inputRight.begin() + 4100, 0.0f);
        std::fill (inputRight.begin() + 4500, inputRight.end(), 0.0f);
    }

    PartitionedConvolver convolver;
    convolver.prepare (rate, firLength);
    convolver.setTaps (taps.data(), (int) taps.size());

    auto left = inputLeft, right = inputRight;
    runInBlocks (convolver, left, c.stereo ? &right : nullptr, c.blockSizes);

    expectClose (left, directFir (taps, inputLeft));

    if (c.stereo)
        expectClose (right, directFir (taps, inputRight));
}

INSTANTIATE_TEST_SUITE_P (
    BlockSizesAndLengths, ConvolverMatchesDirectFir,
    ::testing::Values (
        ConvolverCase { "Single", firLength, { 1 } },
        ConvolverCase { "Seven", firLength, { 7 } },
        ConvolverCase { "OnePartition", firLength, { PartitionedConvolver::partitionSize } },
        ConvolverCase { "Host128", firLength, { 128 } },
        ConvolverCase { "Odd511", firLength, { 511 } },
        ConvolverCase { "Large1024", firLength, { 1024 } },
        ConvolverCase { "Varying", firLength, { 1, 63, 0, 64, 65, 300, 2, 1500, 17 } },
        ConvolverCase { "MonoVarying", firLength, { 5, 128, 77 }, false },
        ConvolverCase { "PausesHost128", firLength, { 128 }, true, true },
        ConvolverCase { "PausesVarying", firLength, { 1, 63, 0, 64, 65, 300, 2, 1500, 17 }, true, true },
        ConvolverCase { "ShorterThanTheHead", 10, { 128 } },
        ConvolverCase { "HeadPlusOneTap", PartitionedConvolver::partitionSize + 1, { 33 } },
        ConvolverCase { "EvenLength", 1000, { 100 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// The output moves linearly from the old FIR's to the new FIR's over the fade, starting
// mid-partition, and is the new FIR alone from then on.
TEST (PartitionedConvolver, CrossfadesFromTheOldTapsToTheNew)
{
    const auto oldTaps = randomTaps (firLength, 11);
    const auto newTaps = randomTaps (firLength, 12);
    const auto input = randomValues (signalLength, 3, 0.5f);
    const auto oldOutput = directFir (oldTaps, input);
    const auto newOutput = directFir (newTaps, input);

    PartitionedConvolver convolver;
    convolver.prepare (rate, firLength);
    convolver.setTaps (oldTaps.data(), firLength);

    constexpr int fadeStart = 1500 + 7;
    const auto fadeLength = juce::roundToInt (rate * PartitionedConvolver::crossfadeSeconds);
    auto output = input;
    convolver.process (output.data(), nullptr, fadeStart);

    convolver.crossfadeTo (newTaps.data(), firLength);
    ASSERT_TRUE (convolver.isCrossfading());

    // Another design during the fade is refused; the caller offers it again later.
    const auto ignored = randomTaps (firLength, 13);
    convolver.crossfadeTo (ignored.data(), firLength);

    for (int start = fadeStart; start < signalLength; start += 37)
        convolver.process (output.data() + start, nullptr, juce::jmin (37, signalLength - start));

    EXPECT_FALSE (convolver.isCrossfading());

    for (int n = 0; n < signalLength; ++n)
    {
        const auto gain = juce::jlimit (0.0f, 1.0f, (float) (n - fadeStart + 1) / (float) fadeLength);
        const auto expected = oldOutput[(size_t) n] + gain * (newOutput[(size_t) n] - oldOutput[(size_t) n]);
        ASSERT_NEAR (output[(size_t) n], expected, tolerance) << "sample " << n;
    }
}

// A NaN or an infinity reaching the input poisons the partition it arrived in; the
// history is cleared at that partition's end, so the output afterwards is clean and is
// the FIR of the input heard since.
class ConvolverRecovers : public ::testing::TestWithParam<float> {};

TEST_P (ConvolverRecovers, FromANonFiniteInputSample)
{
    constexpr int badIndex = 2000;
    constexpr auto partition = PartitionedConvolver::partitionSize;
    constexpr int cleanFrom = (badIndex / partition + 1) * partition;

    const auto taps = randomTaps (firLength, 21);
    auto input = randomValues (signalLength, 4, 0.5f);
    input[(size_t) badIndex] = GetParam();

    PartitionedConvolver convolver;
    convolver.prepare (rate, firLength);
    convolver.setTaps (taps.data(), firLength);

    auto left = input, right = input;
    runInBlocks (convolver, left, &right, { 128 });

    auto heardSince = input;
    std::fill (heardSince.begin(), heardSince.begin() + cleanFrom, 0.0f);
    const auto expected = directFir (taps, heardSince);

    expectClose (left, expected, (size_t) cleanFrom);
    expectClose (right, expected, (size_t) cleanFrom);
}

INSTANTIATE_TEST_SUITE_P (Values, ConvolverRecovers,
                          ::testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity()));

// Taps before prepare() or after reset(): nothing is heard from before.
TEST (PartitionedConvolver, ResetForgetsTheInputButKeepsTheTaps)
{
    const auto taps = randomTaps (firLength, 31);
    const auto input = randomValues (2000, 5, 0.5f);

    PartitionedConvolver convolver;
    convolver.prepare (rate, firLength);
    convolver.setTaps (taps.data(), firLength);

    auto first = input;
    convolver.process (first.data(), nullptr, 1000 + 3);
    convolver.reset();

    auto second = input;
    runInBlocks (convolver, second, nullptr, { 128 });
    expectClose (second, directFir (taps, input));
}
