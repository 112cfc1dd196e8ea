/*
 * Tests ComplexFft at orders 1 to 10. Forward output is compared bin by bin with a
 * double-precision direct DFT, each bin found through binPosition, and forward then inverse must
 * return the input scaled by the size. randomSignal gives each order input that is the same on
 * every run.
 */
#include <gtest/gtest.h>

#include "engine/effects/ComplexFft.h"

#include <juce_core/juce_core.h>

#include <complex>
#include <vector>

// The split-array FFT against a plain DFT, with its bins in bit-reversed order, and the
// round trip the convolution relies on.

namespace
{
    struct Signal
    {
        std::vector<float> real, imag;
    };

    // Fills both arrays with values in [-1, 1) from a Random seeded by seed.
    Signal randomSignal (int size, int seed)
    {
        juce::Random random (seed);
        Signal s { std::vector<float> ((size_t) size), std::vector<float> ((size_t) size) };

        for (int i = 0; i < size; ++i)
        {
            s.real[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
            s.imag[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        }

        return s;
    }
} // namespace

class ComplexFftOrders : public ::testing::TestWithParam<int> {};

TEST_P (ComplexFftOrders, ForwardMatchesTheDftInBitReversedOrder)
{
    const ComplexFft fft (GetParam());
    const auto size = fft.getSize();
    ASSERT_EQ (size, 1 << GetParam());

    const auto input = randomSignal (size, GetParam());
    auto output = input;
    fft.forward (output.real.data(), output.imag.data());

    // Marks each slot binPosition returns, so two bins landing in one slot fail the assertion and
    // the mapping must cover 0..size-1 exactly once.
    std::vector<bool> used ((size_t) size, false);

    for (int k = 0; k < size; ++k)
    {
        std::complex<double> expected;

        for (int n = 0; n < size; ++n)
            expected += std::complex<double> (input.real[(size_t) n], input.imag[(size_t) n])
                      * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * n / size);

        const auto position = fft.binPosition (k);
        ASSERT_TRUE (position >= 0 && position < size && ! used[(size_t) position]) << k;
        used[(size_t) position] = true;

        // The tolerance grows with size because each bin sums size float terms; at order 10 it is
        // about 0.01.
        EXPECT_NEAR (output.real[(size_t) position], expected.real(), 1.0e-5 * size) << "bin " << k;
        EXPECT_NEAR (output.imag[(size_t) position], expected.imag(), 1.0e-5 * size) << "bin " << k;
    }
}

TEST_P (ComplexFftOrders, InverseOfForwardGivesTheInputTimesTheSize)
{
    const ComplexFft fft (GetParam());
    const auto size = fft.getSize();
    const auto input = randomSignal (size, 100 + GetParam());
    auto signal = input;

    fft.forward (signal.real.data(), signal.imag.data());
    fft.inverse (signal.real.data(), signal.imag.data());

    for (int n = 0; n < size; ++n)
    {
        // The round trip is unnormalised and multiplies by size (8 at order 3), so the input is
        // scaled before comparing.
        ASSERT_NEAR (signal.real[(size_t) n], (float) size * input.real[(size_t) n], 1.0e-5 * size) << n;
        ASSERT_NEAR (signal.imag[(size_t) n], (float) size * input.imag[(size_t) n], 1.0e-5 * size) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, ComplexFftOrders, ::testing::Values (1, 2, 3, 4, 7, 10));
