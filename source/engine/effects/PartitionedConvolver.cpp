#include "PartitionedConvolver.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /** Outputs of the head taps for numSamples consecutive samples: output i is the sum
        of taps[k] * samples[i + k] over the reversed taps, added in tap order. Each
        output sums in the same order however the host splits its blocks, and the
        loop over outputs runs several of them at a time. */
    void runHeadTaps (const float* __restrict taps, const float* __restrict samples,
                      float* __restrict output, int numSamples) noexcept
    {
        std::fill (output, output + numSamples, 0.0f);

        for (int k = 0; k < PartitionedConvolver::partitionSize; ++k)
        {
            const auto tap = taps[k];

            for (int i = 0; i < numSamples; ++i)
                output[i] += tap * samples[i + k];
        }
    }

    /** acc += x * h, bin by bin (or acc = x * h when accumulate is false). */
    void multiplyAccumulate (float* __restrict accReal, float* __restrict accImag,
                             const float* __restrict xr, const float* __restrict xi,
                             const float* __restrict hr, const float* __restrict hi, bool accumulate) noexcept
    {
        constexpr auto size = 2 * PartitionedConvolver::partitionSize;

        if (! accumulate)
        {
            std::fill (accReal, accReal + size, 0.0f);
            std::fill (accImag, accImag + size, 0.0f);
        }

        for (int k = 0; k < size; ++k)
        {
            accReal[k] += xr[k] * hr[k] - xi[k] * hi[k];
            accImag[k] += xr[k] * hi[k] + xi[k] * hr[k];
        }
    }

    bool allFinite (const float* samples, int numSamples) noexcept
    {
        int bad = 0;

        // A count rather than an early exit, so the loop runs several samples at a time.
        for (int i = 0; i < numSamples; ++i)
            bad += std::abs (samples[i]) <= std::numeric_limits<float>::max() ? 0 : 1;

        return bad == 0;
    }

    void clear (std::vector<float>& values) noexcept
    {
        std::fill (values.begin(), values.end(), 0.0f);
    }
} // namespace

PartitionedConvolver::PartitionedConvolver()
    : fft (juce::roundToInt (std::log2 (fftSize)))
{
}

void PartitionedConvolver::prepare (double sampleRate, int maximumTaps)
{
    numPartitions = juce::jlimit (1, maximumPartitions, (maximumTaps - 1) / partitionSize);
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
    auto* accReal = workReal.data();
    auto* accImag = workImag.data();

    for (int p = 0; p < numPartitions; ++p)
    {
        const auto frame = (newestFrame - p + numPartitions) % numPartitions;
        multiplyAccumulate (accReal, accImag,
                            framesReal.data() + frame * fftSize, framesImag.data() + frame * fftSize,
                            kernel.spectraReal.data() + p * fftSize, kernel.spectraImag.data() + p * fftSize,
                            p > 0);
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
    // Output fill + i takes the partitionSize samples up to and including its own input.
    runHeadTaps (kernel.headReversed.data(), history[0].data() + fill + 1, left, numSamples);
    runHeadTaps (kernel.headReversed.data(), history[1].data() + fill + 1, right, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        left[i]  += kernel.tail[0][(size_t) (fill + i)];
        right[i] += kernel.tail[1][(size_t) (fill + i)];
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
