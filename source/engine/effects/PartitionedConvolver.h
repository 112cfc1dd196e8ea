#pragma once

#include "ComplexFft.h"
#include "Ramp.h"

#include <array>
#include <vector>

/** Convolves two channels with one FIR without adding any delay, whatever the block
    sizes, and crossfades smoothly when the FIR is replaced.

    The first partitionSize taps run directly in the time domain, sample by sample.
    The rest run as a uniformly partitioned FFT convolution (overlap-save): whenever
    partitionSize new samples have arrived, the last two partitions of input are
    transformed once, multiplied with the spectrum of every later partition of taps
    against the matching older input spectrum, and transformed back. That result is
    the later taps' share of the next partitionSize outputs, which depend on older
    input only, so it is ready before it is needed.

    Both channels share one transform: the left channel is the real part and the
    right channel the imaginary part. The FIR is real, so the two never mix.

    While the input has been silent for longer than the FIR, the output is silent too
    and the convolution skips its work; the results are exactly those of running it.

    A new FIR fades in over crossfadeSeconds: for that time both FIRs run on the same
    input history and the output moves linearly from the old one's to the new one's.

    prepare() allocates; everything else is free of allocation, locks and waits. */
class PartitionedConvolver
{
public:
    static constexpr int partitionSize = 64;
    static constexpr double crossfadeSeconds = 0.05;
    /** The longest FIR: the head and this many later partitions. */
    static constexpr int maximumPartitions = 32;

    PartitionedConvolver();

    /** Allocates for FIRs of up to maximumTaps taps, clears the history and installs
        a silent FIR. */
    void prepare (double sampleRate, int maximumTaps);

    /** Forgets all input heard so far; a crossfade under way is completed at once. */
    void reset() noexcept;

    /** Replaces the FIR at once, without a crossfade. Taps beyond the prepared
        maximum are ignored. */
    void setTaps (const float* taps, int numTaps) noexcept;

    /** Starts fading from the current FIR to this one. Does nothing while another
        crossfade is under way (see isCrossfading()). */
    void crossfadeTo (const float* taps, int numTaps) noexcept;

    bool isCrossfading() const noexcept         { return ! fade.isSettled(); }

    /** Convolves the two channels in place; they must not be the same array. right may
        be null for a single channel. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Takes input as process() does, leaving the convolution in the same state, but
        gives no output and leaves the samples alone. */
    void feed (const float* left, const float* right, int numSamples) noexcept;

private:
    /** Floats whose first element is aligned for SIMD loads. */
    struct AlignedFloats
    {
        void allocate (int size);
        void clear() noexcept;

        std::vector<float> storage;
        float* data = nullptr;
    };

    /** One FIR: its head taps (reversed, each repeated across a SIMD register) for the
        direct part, the spectra of its later partitions, and their share of the outputs
        of the partition now being filled. */
    struct Kernel
    {
        AlignedFloats headTaps;
        AlignedFloats spectraReal, spectraImag;
        std::array<std::vector<float>, 2> tail;
    };

    void loadKernel (Kernel& kernel, const float* taps, int numTaps) noexcept;
    void computeTail (Kernel& kernel) noexcept;
    void runHead (const Kernel& kernel, int numSamples, float* left, float* right) const noexcept;
    void writeInput (int channel, const float* samples, int numSamples) noexcept;
    /** Takes a chunk of input that ends no later than the partition being filled. */
    void takeInput (const float* left, const float* right, int numSamples) noexcept;
    /** The fade ends: the new FIR becomes the current one. */
    void finishFade() noexcept;
    /** A chunk of input has been taken: ends a fade that has arrived and, with the
        partition full, moves on to the next. */
    void endChunk (int chunk) noexcept;
    void finishPartition() noexcept;
    float* inputCopy (int channel, int shift) const noexcept;
    int numShiftedCopies() const noexcept;

    static constexpr int fftSize = 2 * partitionSize;

    ComplexFft fft;
    int numPartitions = 0;     // later partitions of taps, after the head

    std::array<Kernel, 2> kernels;
    int current = 0;
    Ramp fade;                 // the new FIR's share while it fades in

    // The previous partition of input and the one being filled, per channel, kept in
    // several copies, each shifted by one more sample, so that the head finds any
    // window of input at an aligned address in one of them (on processors with 256-bit
    // registers the head reads unaligned windows of the first copy alone).
    AlignedFloats inputCopies;
    int inputCopyLength = 0;
    bool wide = false;            // the processor runs eight floats at a time: one copy does
    int fill = 0;

    // How many input samples in a row, up to now, were silent on both channels.
    int silentRun = 0;

    // Spectra of the most recent input frames, newest at newestFrame.
    AlignedFloats framesReal, framesImag;
    int newestFrame = 0;

    AlignedFloats workReal, workImag;
    std::array<std::vector<float>, 2> fadeOutput;
    std::vector<float> spareChannel;
};
