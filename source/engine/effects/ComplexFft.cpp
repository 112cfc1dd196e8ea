#include "ComplexFft.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
    // One run of radix-2 butterflies between a[j] and b[j] = a[j + half]. The arrays
    // never overlap, which lets the compiler run the loop several samples at a time.
    void forwardButterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                             const float* __restrict wr, const float* __restrict wi, int half) noexcept
    {
        for (int j = 0; j < half; ++j)
        {
            const auto dr = ar[j] - br[j];
            const auto di = ai[j] - bi[j];
            ar[j] += br[j];
            ai[j] += bi[j];
            br[j] = dr * wr[j] - di * wi[j];
            bi[j] = dr * wi[j] + di * wr[j];
        }
    }

    void inverseButterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                             const float* __restrict wr, const float* __restrict wi, int half) noexcept
    {
        for (int j = 0; j < half; ++j)
        {
            const auto vr = br[j] * wr[j] + bi[j] * wi[j];
            const auto vi = bi[j] * wr[j] - br[j] * wi[j];
            br[j] = ar[j] - vr;
            bi[j] = ai[j] - vi;
            ar[j] += vr;
            ai[j] += vi;
        }
    }
} // namespace

ComplexFft::ComplexFft (int order)
    : size (1 << juce::jlimit (1, 16, order))
{
    twiddleReal.resize ((size_t) size);
    twiddleImag.resize ((size_t) size);

    for (int half = 1; half < size; half *= 2)
    {
        for (int j = 0; j < half; ++j)
        {
            const auto angle = juce::MathConstants<double>::pi * j / half;
            twiddleReal[(size_t) (half - 1 + j)] = (float) std::cos (angle);
            twiddleImag[(size_t) (half - 1 + j)] = (float) -std::sin (angle);
        }
    }

    bitReversed.resize ((size_t) size);
    const auto bits = juce::jlimit (1, 16, order);

    for (int k = 0; k < size; ++k)
    {
        auto reversed = 0;

        for (int b = 0; b < bits; ++b)
            reversed |= ((k >> b) & 1) << (bits - 1 - b);

        bitReversed[(size_t) k] = reversed;
    }
}

//==============================================================================
// Decimation in frequency: the spans halve from stage to stage. The last two stages
// have fixed twiddles (1, and 1 and -i), so they are written out without multiplies.
void ComplexFft::forward (float* real, float* imag) const noexcept
{
    for (int half = size / 2; half >= 4; half /= 2)
    {
        const auto* wr = twiddleReal.data() + half - 1;
        const auto* wi = twiddleImag.data() + half - 1;

        for (int start = 0; start < size; start += 2 * half)
            forwardButterflies (real + start, imag + start, real + start + half, imag + start + half, wr, wi, half);
    }

    if (size >= 4)
    {
        for (int start = 0; start < size; start += 4)
        {
            float* r = real + start;
            float* i = imag + start;

            const auto d0r = r[0] - r[2], d0i = i[0] - i[2];
            const auto d1r = r[1] - r[3], d1i = i[1] - i[3];
            r[0] += r[2];  i[0] += i[2];
            r[1] += r[3];  i[1] += i[3];
            r[2] = d0r;    i[2] = d0i;
            r[3] = d1i;    i[3] = -d1r;    // times -i
        }
    }

    for (int start = 0; start < size; start += 2)
    {
        const auto dr = real[start] - real[start + 1];
        const auto di = imag[start] - imag[start + 1];
        real[start] += real[start + 1];
        imag[start] += imag[start + 1];
        real[start + 1] = dr;
        imag[start + 1] = di;
    }
}

// Decimation in time: the forward stages undone in reverse order, with conjugate twiddles.
void ComplexFft::inverse (float* real, float* imag) const noexcept
{
    for (int start = 0; start < size; start += 2)
    {
        const auto br = real[start + 1];
        const auto bi = imag[start + 1];
        real[start + 1] = real[start] - br;
        imag[start + 1] = imag[start] - bi;
        real[start] += br;
        imag[start] += bi;
    }

    if (size >= 4)
    {
        for (int start = 0; start < size; start += 4)
        {
            float* r = real + start;
            float* i = imag + start;

            const auto b0r = r[2], b0i = i[2];
            const auto b1r = -i[3], b1i = r[3];    // times +i
            r[2] = r[0] - b0r;  i[2] = i[0] - b0i;
            r[3] = r[1] - b1r;  i[3] = i[1] - b1i;
            r[0] += b0r;        i[0] += b0i;
            r[1] += b1r;        i[1] += b1i;
        }
    }

    for (int half = 4; half < size; half *= 2)
    {
        const auto* wr = twiddleReal.data() + half - 1;
        const auto* wi = twiddleImag.data() + half - 1;

        for (int start = 0; start < size; start += 2 * half)
            inverseButterflies (real + start, imag + start, real + start + half, imag + start + half, wr, wi, half);
    }
}
