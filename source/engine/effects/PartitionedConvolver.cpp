#include "PartitionedConvolver.h"

#include "SignalChecks.h"
#include "WideLoops.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    using Vector = juce::dsp::SIMDRegister<float>;
    constexpr int lanes = (int) Vector::SIMDNumElements;
    constexpr int head = PartitionedConvolver::partitionSize;

    static_assert (head % lanes == 0);

    /** The head taps' outputs for numSamples consecutive samples: output i sums
        taps[k] * x[first + i + k] over the reversed head taps, in tap order. copies[s]
        holds x shifted by s samples, so every run of lanes samples is an aligned load
        from one of them. An output sums in the same order whether it is computed in a
        vector lane or alone, so the result never depends on how the host splits its
        blocks. */
    void runHeadTaps (const float* expandedTaps, const float* const* copies, int first,
                      float* output, int numSamples) noexcept
    {
        constexpr int groups = 4;   // outputs in flight: groups * lanes
        int i = 0;

        const auto runGroups = [&] (auto numGroups)
        {
            constexpr int count = decltype (numGroups)::value;
            const float* sources[lanes];

            for (int j = 0; j < lanes; ++j)
            {
                const auto index = first + i + j;
                sources[j] = copies[index % lanes] + index - index % lanes;
            }

            Vector sums[(size_t) count];

            for (auto& sum : sums)
                sum = Vector::expand (0.0f);

            for (int k = 0; k < head; k += lanes)
            {
                for (int j = 0; j < lanes; ++j)
                {
                    const auto tap = Vector::fromRawArray (expandedTaps + (k + j) * lanes);

                    for (int g = 0; g < count; ++g)
                        sums[g] = sums[g] + tap * Vector::fromRawArray (sources[j] + k + g * lanes);
                }
            }

            alignas (Vector::SIMDRegisterSize) float values[lanes];

            for (int g = 0; g < count; ++g)
            {
                sums[g].copyToRawArray (values);
                std::copy (values, values + lanes, output + i + g * lanes);
            }

            i += count * lanes;
        };

        while (i + groups * lanes <= numSamples)
            runGroups (std::integral_constant<int, groups>());

        while (i + lanes <= numSamples)
            runGroups (std::integral_constant<int, 1>());

        for (; i < numSamples; ++i)
        {
            auto sum = 0.0f;

            for (int k = 0; k < head; ++k)
                sum += expandedTaps[k * lanes] * copies[0][first + i + k];

            output[i] = sum;
        }
    }

   #if ZORVIK_WIDE_BUILDS
    /*  Processors with 256-bit registers run the two hot loops eight floats at a time.
        Every lane still multiplies and adds the same numbers in the same order (these
        loops are built without fused multiply-adds), so the samples are the same to the
        bit on every processor. */
    using Wide = float __attribute__ ((vector_size (32)));
    constexpr int wideLanes = 8;

    /** runHeadTaps, from the one unshifted copy of the input. */
    __attribute__ ((target ("avx")))
    void runHeadTapsWide (const float* expandedTaps, const float* input, int first, float* output, int numSamples) noexcept
    {
        constexpr int groups = 4;
        int i = 0;

        // Four registers of outputs in flight, each its own variable so that it stays
        // in its register.
        for (; i + groups * wideLanes <= numSamples; i += groups * wideLanes)
        {
            Wide sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
            const auto* x = input + first + i;

            for (int k = 0; k < head; ++k)
            {
                const auto tap = expandedTaps[k * lanes];
                const Wide taps = { tap, tap, tap, tap, tap, tap, tap, tap };
                Wide x0, x1, x2, x3;
                std::memcpy (&x0, x + k, sizeof (Wide));
                std::memcpy (&x1, x + k + wideLanes, sizeof (Wide));
                std::memcpy (&x2, x + k + 2 * wideLanes, sizeof (Wide));
                std::memcpy (&x3, x + k + 3 * wideLanes, sizeof (Wide));
                sum0 = sum0 + taps * x0;
                sum1 = sum1 + taps * x1;
                sum2 = sum2 + taps * x2;
                sum3 = sum3 + taps * x3;
            }

            std::memcpy (output + i, &sum0, sizeof (Wide));
            std::memcpy (output + i + wideLanes, &sum1, sizeof (Wide));
            std::memcpy (output + i + 2 * wideLanes, &sum2, sizeof (Wide));
            std::memcpy (output + i + 3 * wideLanes, &sum3, sizeof (Wide));
        }

        for (; i + wideLanes <= numSamples; i += wideLanes)
        {
            Wide sum = {};

            for (int k = 0; k < head; ++k)
            {
                const auto tap = expandedTaps[k * lanes];
                const Wide taps = { tap, tap, tap, tap, tap, tap, tap, tap };
                Wide x;
                std::memcpy (&x, input + first + i + k, sizeof (x));
                sum = sum + taps * x;
            }

            std::memcpy (output + i, &sum, sizeof (sum));
        }

        for (; i < numSamples; ++i)
        {
            auto sum = 0.0f;

            for (int k = 0; k < head; ++k)
                sum += expandedTaps[k * lanes] * input[first + i + k];

            output[i] = sum;
        }
    }

    /** The bin-by-bin products of computeTail, summed over the partitions. */
    __attribute__ ((target ("avx")))
    void sumProductsWide (const float* const* inputReal, const float* const* inputImag,
                          const float* spectraReal, const float* spectraImag, int numPartitions, int size,
                          float* outReal, float* outImag) noexcept
    {
        // Two registers of bins at a time, so four sums are under way at once.
        for (int bin = 0; bin < size; bin += 2 * wideLanes)
        {
            Wide real0 = {}, imag0 = {}, real1 = {}, imag1 = {};

            for (int p = 0; p < numPartitions; ++p)
            {
                const auto* x = inputReal[p] + bin;
                const auto* y = inputImag[p] + bin;
                const auto* h = spectraReal + p * size + bin;
                const auto* g = spectraImag + p * size + bin;
                Wide xr0, xi0, hr0, hi0, xr1, xi1, hr1, hi1;
                std::memcpy (&xr0, x, sizeof (Wide));
                std::memcpy (&xi0, y, sizeof (Wide));
                std::memcpy (&hr0, h, sizeof (Wide));
                std::memcpy (&hi0, g, sizeof (Wide));
                std::memcpy (&xr1, x + wideLanes, sizeof (Wide));
                std::memcpy (&xi1, y + wideLanes, sizeof (Wide));
                std::memcpy (&hr1, h + wideLanes, sizeof (Wide));
                std::memcpy (&hi1, g + wideLanes, sizeof (Wide));

                real0 = real0 + (xr0 * hr0 - xi0 * hi0);
                imag0 = imag0 + (xr0 * hi0 + xi0 * hr0);
                real1 = real1 + (xr1 * hr1 - xi1 * hi1);
                imag1 = imag1 + (xr1 * hi1 + xi1 * hr1);
            }

            std::memcpy (outReal + bin, &real0, sizeof (Wide));
            std::memcpy (outImag + bin, &imag0, sizeof (Wide));
            std::memcpy (outReal + bin + wideLanes, &real1, sizeof (Wide));
            std::memcpy (outImag + bin + wideLanes, &imag1, sizeof (Wide));
        }
    }
   #endif
} // namespace

//==============================================================================
void PartitionedConvolver::AlignedFloats::allocate (int size)
{
    storage.assign ((size_t) (size + lanes), 0.0f);
    data = Vector::getNextSIMDAlignedPtr (storage.data());
}

void PartitionedConvolver::AlignedFloats::clear() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
}

PartitionedConvolver::PartitionedConvolver()
    : fft (juce::roundToInt (std::log2 (fftSize)))
{
}

void PartitionedConvolver::prepare (double sampleRate, int maximumTaps)
{
    numPartitions = juce::jlimit (1, maximumPartitions, (maximumTaps - 1) / partitionSize);
    wide = wideLoops::processorHasAvx();
    const auto rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? juce::jmin (sampleRate, 1.0e7) : 44100.0;
    fade.prepare (rate, crossfadeSeconds);

    const auto spectrumSize = numPartitions * fftSize;

    for (auto& kernel : kernels)
    {
        kernel.headTaps.allocate (partitionSize * lanes);
        kernel.spectraReal.allocate (spectrumSize);
        kernel.spectraImag.allocate (spectrumSize);

        for (auto& channel : kernel.tail)
            channel.assign ((size_t) partitionSize, 0.0f);
    }

    inputCopyLength = 2 * partitionSize + lanes;
    inputCopies.allocate (2 * lanes * inputCopyLength);

    for (auto& channel : fadeOutput)
        channel.assign ((size_t) partitionSize, 0.0f);

    framesReal.allocate (spectrumSize);
    framesImag.allocate (spectrumSize);
    workReal.allocate (fftSize);
    workImag.allocate (fftSize);
    spareChannel.assign ((size_t) partitionSize, 0.0f);

    current = 0;
    fade.reset (0.0f);
    reset();
}

void PartitionedConvolver::finishFade() noexcept
{
    current = 1 - current;
    fade.reset (0.0f);
}

void PartitionedConvolver::reset() noexcept
{
    if (isCrossfading())
        finishFade();

    inputCopies.clear();

    for (auto& kernel : kernels)
        for (auto& channel : kernel.tail)
            std::fill (channel.begin(), channel.end(), 0.0f);

    framesReal.clear();
    framesImag.clear();
    fill = 0;
    newestFrame = 0;
    silentRun = 0;
}

int PartitionedConvolver::numShiftedCopies() const noexcept
{
    return wide ? 1 : lanes;
}

float* PartitionedConvolver::inputCopy (int channel, int shift) const noexcept
{
    return inputCopies.data + (channel * lanes + shift) * inputCopyLength;
}

//==============================================================================
void PartitionedConvolver::setTaps (const float* taps, int numTaps) noexcept
{
    if (isCrossfading())
        finishFade();

    loadKernel (kernels[(size_t) current], taps, numTaps);
    computeTail (kernels[(size_t) current]);
}

void PartitionedConvolver::crossfadeTo (const float* taps, int numTaps) noexcept
{
    if (isCrossfading())
        return;

    auto& next = kernels[(size_t) (1 - current)];
    loadKernel (next, taps, numTaps);

    // The new FIR's share of the partition being filled, from the same input history,
    // so it is exact from the first sample of the fade.
    computeTail (next);
    fade.setTarget (1.0f);
}

void PartitionedConvolver::loadKernel (Kernel& kernel, const float* taps, int numTaps) noexcept
{
    if (kernel.headTaps.data == nullptr)
        return;

    numTaps = taps == nullptr ? 0 : juce::jlimit (0, (numPartitions + 1) * partitionSize, numTaps);
    const auto tap = [&] (int index) { return index < numTaps ? taps[index] : 0.0f; };

    for (int k = 0; k < partitionSize; ++k)
        std::fill_n (kernel.headTaps.data + k * lanes, lanes, tap (partitionSize - 1 - k));

    // Each later partition of taps, zero-padded to the transform size; the inverse
    // transform's scale is folded in here.
    const auto scale = 1.0f / (float) fftSize;

    for (int p = 0; p < numPartitions; ++p)
    {
        auto* real = kernel.spectraReal.data + p * fftSize;
        auto* imag = kernel.spectraImag.data + p * fftSize;

        for (int j = 0; j < fftSize; ++j)
        {
            real[j] = j < partitionSize ? scale * tap ((p + 1) * partitionSize + j) : 0.0f;
            imag[j] = 0.0f;
        }

        fft.forward (real, imag);
    }
}

// The later partitions' share of the outputs of the partition being filled: partition p
// of taps meets the input frame p partitions older than the newest. Overlap-save: the
// second half of the inverse transform is the part free of circular wrap.
void PartitionedConvolver::computeTail (Kernel& kernel) noexcept
{
    std::array<const float*, maximumPartitions> inputReal, inputImag;

    for (int p = 0; p < numPartitions; ++p)
    {
        const auto frame = (newestFrame - p + numPartitions) % numPartitions;
        inputReal[(size_t) p] = framesReal.data + frame * fftSize;
        inputImag[(size_t) p] = framesImag.data + frame * fftSize;
    }

   #if ZORVIK_WIDE_BUILDS
    if (wide)
    {
        sumProductsWide (inputReal.data(), inputImag.data(), kernel.spectraReal.data, kernel.spectraImag.data,
                         numPartitions, fftSize, workReal.data, workImag.data);
    }
    else
   #endif
    // Two registers of bins at a time through every partition, so their sums never
    // leave the registers.
    for (int bin = 0; bin < fftSize; bin += 2 * lanes)
    {
        auto real0 = Vector::expand (0.0f), imag0 = real0, real1 = real0, imag1 = real0;

        for (int p = 0; p < numPartitions; ++p)
        {
            const auto* xr = inputReal[(size_t) p] + bin;
            const auto* xi = inputImag[(size_t) p] + bin;
            const auto* hr = kernel.spectraReal.data + p * fftSize + bin;
            const auto* hi = kernel.spectraImag.data + p * fftSize + bin;

            const auto xr0 = Vector::fromRawArray (xr), xi0 = Vector::fromRawArray (xi);
            const auto hr0 = Vector::fromRawArray (hr), hi0 = Vector::fromRawArray (hi);
            const auto xr1 = Vector::fromRawArray (xr + lanes), xi1 = Vector::fromRawArray (xi + lanes);
            const auto hr1 = Vector::fromRawArray (hr + lanes), hi1 = Vector::fromRawArray (hi + lanes);

            real0 = real0 + (xr0 * hr0 - xi0 * hi0);
            imag0 = imag0 + (xr0 * hi0 + xi0 * hr0);
            real1 = real1 + (xr1 * hr1 - xi1 * hi1);
            imag1 = imag1 + (xr1 * hi1 + xi1 * hr1);
        }

        real0.copyToRawArray (workReal.data + bin);
        imag0.copyToRawArray (workImag.data + bin);
        real1.copyToRawArray (workReal.data + bin + lanes);
        imag1.copyToRawArray (workImag.data + bin + lanes);
    }

    fft.inverse (workReal.data, workImag.data);
    std::copy (workReal.data + partitionSize, workReal.data + fftSize, kernel.tail[0].begin());
    std::copy (workImag.data + partitionSize, workImag.data + fftSize, kernel.tail[1].begin());
}

void PartitionedConvolver::writeInput (int channel, const float* samples, int numSamples) noexcept
{
    for (int shift = 0; shift < numShiftedCopies(); ++shift)
        std::copy (samples, samples + numSamples, inputCopy (channel, shift) + partitionSize + fill - shift);
}

void PartitionedConvolver::finishPartition() noexcept
{
    newestFrame = (newestFrame + 1) % numPartitions;
    auto* real = framesReal.data + newestFrame * fftSize;
    auto* imag = framesImag.data + newestFrame * fftSize;

    // A frame of silence has a silent spectrum.
    if (silentRun >= fftSize)
    {
        std::fill (real, real + fftSize, 0.0f);
        std::fill (imag, imag + fftSize, 0.0f);
    }
    else
    {
        std::copy (inputCopy (0, 0), inputCopy (0, 0) + fftSize, real);
        std::copy (inputCopy (1, 0), inputCopy (1, 0) + fftSize, imag);
        fft.forward (real, imag);
    }

    // The partition just filled becomes the previous one in every copy.
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int shift = 0; shift < numShiftedCopies(); ++shift)
        {
            auto* copy = inputCopy (channel, shift);
            std::copy (copy + partitionSize, copy + fftSize, copy);
        }
    }

    fill = 0;

    // A NaN or an infinity that reached the input would stay in the history for the
    // length of the FIR: it is forgotten at once instead.
    if (! (signalChecks::allFinite (real, fftSize) && signalChecks::allFinite (imag, fftSize)))
    {
        reset();
        return;
    }

    // Once every frame the later partitions meet is silent, so is their share.
    if (silentRun >= (numPartitions + 1) * partitionSize)
    {
        for (auto& kernel : kernels)
            for (auto& channel : kernel.tail)
                std::fill (channel.begin(), channel.end(), 0.0f);

        return;
    }

    computeTail (kernels[(size_t) current]);

    if (isCrossfading())
        computeTail (kernels[(size_t) (1 - current)]);
}

//==============================================================================
void PartitionedConvolver::runHead (const Kernel& kernel, int numSamples, float* left, float* right) const noexcept
{
    // Output fill + i takes the partitionSize samples up to and including its own input;
    // when all of them are silent, only the later partitions' share is left.
    if (silentRun >= partitionSize + numSamples)
    {
        std::copy (kernel.tail[0].begin() + fill, kernel.tail[0].begin() + fill + numSamples, left);
        std::copy (kernel.tail[1].begin() + fill, kernel.tail[1].begin() + fill + numSamples, right);
        return;
    }

   #if ZORVIK_WIDE_BUILDS
    if (wide)
    {
        runHeadTapsWide (kernel.headTaps.data, inputCopy (0, 0), fill + 1, left, numSamples);
        runHeadTapsWide (kernel.headTaps.data, inputCopy (1, 0), fill + 1, right, numSamples);
    }
    else
   #endif
    {
        std::array<const float*, 2 * lanes> copies;

        for (int channel = 0; channel < 2; ++channel)
            for (int shift = 0; shift < lanes; ++shift)
                copies[(size_t) (channel * lanes + shift)] = inputCopy (channel, shift);

        runHeadTaps (kernel.headTaps.data, copies.data(), fill + 1, left, numSamples);
        runHeadTaps (kernel.headTaps.data, copies.data() + lanes, fill + 1, right, numSamples);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        left[i]  += kernel.tail[0][(size_t) (fill + i)];
        right[i] += kernel.tail[1][(size_t) (fill + i)];
    }
}

void PartitionedConvolver::takeInput (const float* left, const float* right, int numSamples) noexcept
{
    // Counted up to a bound that covers every use, so it never overflows.
    const auto silent = signalChecks::isSilent (left, numSamples) && signalChecks::isSilent (right, numSamples);
    silentRun = silent ? juce::jmin (silentRun + numSamples, (maximumPartitions + 3) * partitionSize) : 0;

    writeInput (0, left, numSamples);
    writeInput (1, right, numSamples);
}

void PartitionedConvolver::process (float* left, float* right, int numSamples) noexcept
{
    if (inputCopies.data == nullptr || left == nullptr)
        return;

    for (int done = 0; done < numSamples;)
    {
        const auto chunk = juce::jmin (numSamples - done, partitionSize - fill);
        auto* outLeft = left + done;
        auto* outRight = right != nullptr ? right + done : spareChannel.data();

        if (right == nullptr)
            std::fill (outRight, outRight + chunk, 0.0f);

        takeInput (outLeft, outRight, chunk);
        runHead (kernels[(size_t) current], chunk, outLeft, outRight);

        if (isCrossfading())
        {
            runHead (kernels[(size_t) (1 - current)], chunk, fadeOutput[0].data(), fadeOutput[1].data());

            // The new FIR's share rises by one step per sample; the fade ends on one.
            float shares[partitionSize];
            fade.fill (shares, chunk);
            std::array<float*, 2> outputs { outLeft, outRight };

            for (size_t ch = 0; ch < 2; ++ch)
                for (int i = 0; i < chunk; ++i)
                    outputs[ch][i] += shares[i] * (fadeOutput[ch][(size_t) i] - outputs[ch][i]);
        }

        endChunk (chunk);
        done += chunk;
    }
}

void PartitionedConvolver::endChunk (int chunk) noexcept
{
    if (fade.isSettledAt (1.0f))
        finishFade();

    fill += chunk;

    if (fill == partitionSize)
        finishPartition();
}

void PartitionedConvolver::feed (const float* left, const float* right, int numSamples) noexcept
{
    if (inputCopies.data == nullptr || left == nullptr)
        return;

    for (int done = 0; done < numSamples;)
    {
        const auto chunk = juce::jmin (numSamples - done, partitionSize - fill);
        const auto* inRight = right != nullptr ? right + done : spareChannel.data();

        if (right == nullptr)
            std::fill (spareChannel.begin(), spareChannel.begin() + chunk, 0.0f);

        takeInput (left + done, inRight, chunk);

        fade.skip (chunk);
        endChunk (chunk);
        done += chunk;
    }
}
