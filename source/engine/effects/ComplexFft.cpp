/*
 * Computes an in-place complex FFT on split real and imaginary arrays of 2^order points: the
 * forward pass by decimation in frequency and the inverse by decimation in time. The constructor
 * builds one packed twiddle table for every stage, plus the bit-reversal map. forward() runs the
 * general butterfly stages from the widest span down to span 8, then the two stages whose twiddles
 * are fixed; inverse() runs those two first and then widens. With SSE and at least 16 points, the
 * fixed stages run on four 4-point groups at once through a transposed register layout; otherwise
 * scalar loops do them.
 */
#include "ComplexFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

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
            // The twiddle multiplies the difference after the sum is taken, which is the
            // decimation-in-frequency butterfly; the inverse below multiplies before combining.
            br[j] = dr * wr[j] - di * wi[j];
            bi[j] = dr * wi[j] + di * wr[j];
        }
    }

    void inverseButterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                             const float* __restrict wr, const float* __restrict wi, int half) noexcept
    {
        for (int j = 0; j < half; ++j)
        {
            // b times the conjugate twiddle: with w = e^(-i pi j / h), this applies e^(+i pi j /
            // h) without a second table.
            const auto vr = br[j] * wr[j] + bi[j] * wi[j];
            const auto vi = bi[j] * wr[j] - br[j] * wi[j];
            br[j] = ar[j] - vr;
            bi[j] = ai[j] - vi;
            ar[j] += vr;
            ai[j] += vi;
        }
    }

   #if JUCE_USE_SSE_INTRINSICS
    /** Sixteen points as four runs of four, turned so that register k holds point k of
        every run: the last two stages then work on four runs at once, each lane doing
        exactly what the plain loop does for its run. */
    struct SixteenPoints
    {
        __m128 r[4], i[4];

        SixteenPoints (const float* real, const float* imag) noexcept
        {
            for (int k = 0; k < 4; ++k)
            {
                r[k] = _mm_loadu_ps (real + 4 * k);
                i[k] = _mm_loadu_ps (imag + 4 * k);
            }

            // Before transposing, register k holds points 4k to 4k+3, one whole run; afterwards
            // lane m of register k holds point k of run m.
            _MM_TRANSPOSE4_PS (r[0], r[1], r[2], r[3]);
            _MM_TRANSPOSE4_PS (i[0], i[1], i[2], i[3]);
        }

        void store (float* real, float* imag) noexcept
        {
            // A 4x4 transpose is its own inverse, so transposing again restores the natural layout
            // before storing.
            _MM_TRANSPOSE4_PS (r[0], r[1], r[2], r[3]);
            _MM_TRANSPOSE4_PS (i[0], i[1], i[2], i[3]);

            for (int k = 0; k < 4; ++k)
            {
                _mm_storeu_ps (real + 4 * k, r[k]);
                _mm_storeu_ps (imag + 4 * k, i[k]);
            }
        }

        // Flips only the sign bit of each lane, so zeros, infinities and NaNs keep their
        // magnitudes.
        static __m128 negate (__m128 x) noexcept   { return _mm_xor_ps (x, _mm_set1_ps (-0.0f)); }

        /** a, b = a + b, a - b, for points a and b of every run. */
        void sumAndDifference (int a, int b) noexcept
        {
            const auto dr = _mm_sub_ps (r[a], r[b]);
            const auto di = _mm_sub_ps (i[a], i[b]);
            r[a] = _mm_add_ps (r[a], r[b]);
            i[a] = _mm_add_ps (i[a], i[b]);
            r[b] = dr;
            i[b] = di;
        }

        void forwardLastStages() noexcept
        {
            // The difference of points 1 and 3 is taken first because the next lines overwrite
            // r[1] and i[1] with their sum.
            const auto d1r = _mm_sub_ps (r[1], r[3]);
            const auto d1i = _mm_sub_ps (i[1], i[3]);
            sumAndDifference (0, 2);
            r[1] = _mm_add_ps (r[1], r[3]);
            i[1] = _mm_add_ps (i[1], i[3]);
            r[3] = d1i;
            i[3] = negate (d1r);       // times -i
            // The span-2 stage pairs points (0,2) and (1,3); this span-1 stage then pairs (0,1)
            // and (2,3), as the scalar loops do.
            sumAndDifference (0, 1);
            sumAndDifference (2, 3);
        }

        void inverseFirstStages() noexcept
        {
            // Span-1 stage of the inverse, pairing points (0,1) and (2,3) in every run.
            for (const auto a : { 0, 2 })
            {
                const auto br = r[a + 1], bi = i[a + 1];
                r[a + 1] = _mm_sub_ps (r[a], br);
                i[a + 1] = _mm_sub_ps (i[a], bi);
                r[a] = _mm_add_ps (r[a], br);
                i[a] = _mm_add_ps (i[a], bi);
            }

            const auto b0r = r[2], b0i = i[2];
            const auto b1r = negate (i[3]), b1i = r[3];    // times +i
            r[2] = _mm_sub_ps (r[0], b0r);  i[2] = _mm_sub_ps (i[0], b0i);
            r[3] = _mm_sub_ps (r[1], b1r);  i[3] = _mm_sub_ps (i[1], b1i);
            r[0] = _mm_add_ps (r[0], b0r);  i[0] = _mm_add_ps (i[0], b0i);
            r[1] = _mm_add_ps (r[1], b1r);  i[1] = _mm_add_ps (i[1], b1i);
        }
    };

    /** Runs the last two forward stages, or the first two inverse ones, in sixteens. */
    template <typename Stages>
    void inSixteens (float* real, float* imag, int size, Stages&& stages) noexcept
    {
        // The size is a power of two of at least 16 here, so the groups of sixteen cover the
        // arrays exactly.
        for (int start = 0; start < size; start += 16)
        {
            SixteenPoints points (real + start, imag + start);
            stages (points);
            points.store (real + start, imag + start);
        }
    }
   #endif
} // namespace

ComplexFft::ComplexFft (int order)
    : size (1 << juce::jlimit (1, 16, order))
{
    twiddleReal.resize ((size_t) size);
    twiddleImag.resize ((size_t) size);

    // For 8 points, the halves 1, 2 and 4 fill entries 0, then 1 to 2, then 3 to 6. For example,
    // half 4 with j 1 stores cos(pi/4) = 0.7071 and -sin(pi/4) = -0.7071 at entry 4. One slot
    // stays unused.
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
    // Uses the same clamp as size, so each reversed index lies below size.
    const auto bits = juce::jlimit (1, 16, order);

    for (int k = 0; k < size; ++k)
    {
        auto reversed = 0;

        // Mirrors the low bits of k: with 3 bits, k = 1 (001) maps to 4 (100) and k = 3 (011) maps
        // to 6 (110).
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
    // Only spans of 8 or more need the twiddle table; for 2 or 4 points this loop never runs.
    for (int half = size / 2; half >= 4; half /= 2)
    {
        const auto* wr = twiddleReal.data() + half - 1;
        const auto* wi = twiddleImag.data() + half - 1;

        for (int start = 0; start < size; start += 2 * half)
            forwardButterflies (real + start, imag + start, real + start + half, imag + start + half, wr, wi, half);
    }

   #if JUCE_USE_SSE_INTRINSICS
    if (size >= 16)
    {
        // The SSE path performs both fixed stages, so it returns instead of falling through to the
        // scalar loops.
        inSixteens (real, imag, size, [] (SixteenPoints& points) { points.forwardLastStages(); });
        return;
    }
   #endif

    // A 2-point transform has no span-2 stage and goes straight to the final sum and difference.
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
            // The second twiddle of the span-2 stage is e^(-i pi / 2) = -i: (d1r + i d1i)(-i) =
            // d1i - i d1r.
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
    inverseFirstStages (real, imag);

    // Starts at span 8 because inverseFirstStages has already completed spans 2 and 4.
    for (int half = 4; half < size; half *= 2)
    {
        const auto* wr = twiddleReal.data() + half - 1;
        const auto* wi = twiddleImag.data() + half - 1;

        for (int start = 0; start < size; start += 2 * half)
            inverseButterflies (real + start, imag + start, real + start + half, imag + start + half, wr, wi, half);
    }
}

void ComplexFft::inverseFirstStages (float* real, float* imag) const noexcept
{
   #if JUCE_USE_SSE_INTRINSICS
    if (size >= 16)
    {
        inSixteens (real, imag, size, [] (SixteenPoints& points) { points.inverseFirstStages(); });
        return;
    }
   #endif

    // The order is reversed from forward(): the span-1 stage runs before the span-2 stage, undoing
    // the forward pass's last steps first.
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
            // Multiplying by +i, the conjugate of the forward -i: (r + i q) i = -q + i r.
            const auto b1r = -i[3], b1i = r[3];    // times +i
            r[2] = r[0] - b0r;  i[2] = i[0] - b0i;
            r[3] = r[1] - b1r;  i[3] = i[1] - b1i;
            r[0] += b0r;        i[0] += b0i;
            r[1] += b1r;        i[1] += b1i;
        }
    }
}
