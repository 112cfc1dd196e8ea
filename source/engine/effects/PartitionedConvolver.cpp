#include "PartitionedConvolver.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int lanes = 8;

    /** The dot product of partitionSize taps with partitionSize samples, in eight
        running sums the compiler keeps in vector registers. */
    inline float headDot (const float* taps, const float* samples, int length) noexcept
    {
        float sums[lanes] = {};

        for (int k = 0; k < length; k += lanes)
            for (int l = 0; l < lanes; ++l)
                sums[l] += taps[k + l] * samples[k + l];

        return ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
    }

    bool allFinite (const float* samples, int numSamples) noexcept
    {
        auto sum = 0.0f;

        // Any NaN or infinity makes the product NaN, so one test covers the run.
        for (int i = 0; i < numSamples; ++i)
            sum += samples[i] * 0.0f;

        return std::isfinite (sum);
    }

    void clear (std::vector<float>& values) noexcept
    {
        std::fill (values.begin(), values.end(), 0.0f);
    }
} // namespace

static_assert (PartitionedConvolver::partitionSize % lanes == 0);

PartitionedConvolver::PartitionedConvolver()
    : fft (juce::roundToInt (std::log2 (fftSize)))
{
}

void PartitionedConvolver::prepare (double sampleRate, int maximumTaps)
{
    numPartitions = juce::jmax (1, (maximumTaps - 1) / partitionSize);
    fadeLength = juce::jmax (1, juce::roundToInt (sampleRate * crossfadeSeconds));

    const auto spectrumSize = (size_t) (numPartitions * fftSize);

    for (auto& kernel : kernels)
    {
        kernel.headReversed.assign ((size_t) partitionSize, 0.0f);
        kernel.spectraReal.assign (spectrumSize, 0.0f);
        kernel.spectraImag.assign (spectrumSize, 0.0f);

        for (auto& channel : kernel.tail)
            channel.assign ((size_t) partitionSize, 0.0f);
    }

    for (auto& channel : history)
        channel.assign ((size_t) (2 * partitionSize), 0.0f);

    for (auto& channel : fadeOutput)
        channel.assign ((size_t) partitionSize, 0.0f);

    framesReal.assign (spectrumSize, 0.0f);
    framesImag.assign (spectrumSize, 0.0f);
    workReal.assign ((size_t) fftSize, 0.0f);
    workImag.assign ((size_t) fftSize, 0.0f);
    spareChannel.assign ((size_t) partitionSize, 0.0f);

    current = 0;
    fadeRemaining = 0;
    reset();
}

void PartitionedConvolver::reset() noexcept
{
    if (fadeRemaining > 0)
    {
        current = 1 - current;
        fadeRemaining = 0;
    }

    for (auto& channel : history)
        clear (channel);

    for (auto& kernel : kernels)
        for (auto& channel : kernel.tail)
            clear (channel);

    clear (framesReal);
    clear (framesImag);
    fill = 0;
    newestFrame = 0;
}

//==============================================================================
void PartitionedConvolver::setTaps (const float* taps, int numTaps) noexcept
{
    if (fadeRemaining > 0)
    {
        current = 1 - current;
        fadeRemaining = 0;
    }

    loadKernel (kernels[(size_t) current], taps, numTaps);
    computeTail (kernels[(size_t) current]);
}

void PartitionedConvolver::crossfadeTo (const float* taps, int numTaps) noexcept
{
    if (fadeRemaining > 0)
        return;

    auto& next = kernels[(size_t) (1 - current)];
    loadKernel (next, taps, numTaps);

    // The new FIR's share of the partition being filled, from the same input history,
    // so it is exact from the first sample of the fade.
    computeTail (next);
    fadeRemaining = fadeLength;
}

void PartitionedConvolver::loadKernel (Kernel& kernel, const float* taps, int numTaps) noexcept
{
    if (kernel.headReversed.empty())
        return;

    numTaps = taps == nullptr ? 0 : juce::jlimit (0, (numPartitions + 1) * partitionSize, numTaps);
    const auto tap = [&] (int index) { return index < numTaps ? taps[index] : 0.0f; };

    for (int k = 0; k < partitionSize; ++k)
        kernel.headReversed[(size_t) k] = tap (partitionSize - 1 - k);

    // Each later partition of taps, zero-padded to the transform size; the inverse
    // transform's scale is folded in here.
    const auto scale = 1.0f / (float) fftSize;

    for (int p = 0; p < numPartitions; ++p)
    {
        auto* real = kernel.spectraReal.data() + p * fftSize;
        auto* imag = kernel.spectraImag.data() + p * fftSize;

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
    float* __restrict accReal = workReal.data();
    float* __restrict accImag = workImag.data();

    for (int p = 0; p < numPartitions; ++p)
    {
        const auto frame = (newestFrame - p + numPartitions) % numPartitions;
        const float* __restrict xr = framesReal.data() + frame * fftSize;
        const float* __restrict xi = framesImag.data() + frame * fftSize;
        const float* __restrict hr = kernel.spectraReal.data() + p * fftSize;
        const float* __restrict hi = kernel.spectraImag.data() + p * fftSize;

        if (p == 0)
        {
            for (int k = 0; k < fftSize; ++k)
            {
                accReal[k] = xr[k] * hr[k] - xi[k] * hi[k];
                accImag[k] = xr[k] * hi[k] + xi[k] * hr[k];
            }
        }
        else
        {
            for (int k = 0; k < fftSize; ++k)
            {
                accReal[k] += xr[k] * hr[k] - xi[k] * hi[k];
                accImag[k] += xr[k] * hi[k] + xi[k] * hr[k];
            }
        }
    }

    fft.inverse (accReal, accImag);
    std::copy (accReal + partitionSize, accReal + fftSize, kernel.tail[0].begin());
    std::copy (accImag + partitionSize, accImag + fftSize, kernel.tail[1].begin());
}

void PartitionedConvolver::finishPartition() noexcept
{
    newestFrame = (newestFrame + 1) % numPartitions;
    auto* real = framesReal.data() + newestFrame * fftSize;
    auto* imag = framesImag.data() + newestFrame * fftSize;

    std::copy (history[0].begin(), history[0].end(), real);
    std::copy (history[1].begin(), history[1].end(), imag);
    fft.forward (real, imag);

    for (auto& channel : history)
        std::copy (channel.begin() + partitionSize, channel.end(), channel.begin());

    fill = 0;

    // A NaN or an infinity that reached the input would stay in the history for the
    // length of the FIR: it is forgotten at once instead.
    if (! (allFinite (real, fftSize) && allFinite (imag, fftSize)))
    {
        reset();
        return;
    }

    computeTail (kernels[(size_t) current]);

    if (fadeRemaining > 0)
        computeTail (kernels[(size_t) (1 - current)]);
}

//==============================================================================
void PartitionedConvolver::runHead (const Kernel& kernel, int numSamples, float* left, float* right) const noexcept
{
    const auto* taps = kernel.headReversed.data();

    // Output fill + i takes the partitionSize samples up to and including its own input.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto position = fill + i;
        left[i]  = headDot (taps, history[0].data() + position + 1, partitionSize) + kernel.tail[0][(size_t) position];
        right[i] = headDot (taps, history[1].data() + position + 1, partitionSize) + kernel.tail[1][(size_t) position];
    }
}

void PartitionedConvolver::process (float* left, float* right, int numSamples) noexcept
{
    if (history[0].empty() || left == nullptr)
        return;

    for (int done = 0; done < numSamples;)
    {
        const auto chunk = juce::jmin (numSamples - done, partitionSize - fill);
        auto* outLeft = left + done;
        auto* outRight = right != nullptr ? right + done : spareChannel.data();

        if (right == nullptr)
            std::fill (outRight, outRight + chunk, 0.0f);

        std::copy (outLeft, outLeft + chunk, history[0].begin() + partitionSize + fill);
        std::copy (outRight, outRight + chunk, history[1].begin() + partitionSize + fill);

        runHead (kernels[(size_t) current], chunk, outLeft, outRight);

        if (fadeRemaining > 0)
        {
            runHead (kernels[(size_t) (1 - current)], chunk, fadeOutput[0].data(), fadeOutput[1].data());

            // The gain of the new FIR rises by one step per sample and stays at one
            // once the fade is complete.
            const auto step = 1.0f / (float) fadeLength;
            const auto reached = fadeLength - fadeRemaining;
            std::array<float*, 2> outputs { outLeft, outRight };

            for (size_t ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < chunk; ++i)
                {
                    const auto gain = juce::jmin (1.0f, (float) (reached + i + 1) * step);
                    outputs[ch][i] += gain * (fadeOutput[ch][(size_t) i] - outputs[ch][i]);
                }
            }

            if (fadeRemaining <= chunk)
            {
                current = 1 - current;
                fadeRemaining = 0;
            }
            else
            {
                fadeRemaining -= chunk;
            }
        }

        fill += chunk;
        done += chunk;

        if (fill == partitionSize)
            finishPartition();
    }
}
