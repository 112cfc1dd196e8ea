#pragma once

#include <cstddef>
#include <vector>

/** A power-of-two complex FFT on split arrays (real parts in one, imaginary parts in
    another), made for fast convolution.

    The forward transform leaves the bins in bit-reversed order and the inverse takes
    them in that order, so a convolution that multiplies two spectra bin by bin never
    pays for reordering. binPosition() says where bin k sits, for anyone who needs
    the spectrum itself.

    Neither direction scales: a forward transform followed by the inverse multiplies
    the signal by getSize(). Every butterfly stage is a plain loop over contiguous
    samples with a contiguous table of twiddles, which the compiler runs several
    samples at a time. */
class ComplexFft
{
public:
    /** A transform of 2^order points (order 1 to 16). Allocates its tables. */
    explicit ComplexFft (int order);

    int getSize() const noexcept                    { return size; }

    /** e^(-i...) transform in place: natural order in, bit-reversed order out. */
    void forward (float* real, float* imag) const noexcept;

    /** e^(+i...) transform in place: bit-reversed order in, natural order out. */
    void inverse (float* real, float* imag) const noexcept;

    /** Where the forward transform puts bin k. */
    int binPosition (int bin) const noexcept        { return bitReversed[(std::size_t) bin]; }

private:
    /** The inverse's first two stages, whose twiddles are 1, and 1 and +i. */
    void inverseFirstStages (float* real, float* imag) const noexcept;

    int size;

    // The stage whose butterflies span 2h points uses entries h - 1 ... 2h - 2:
    // e^(-i pi j / h) for j = 0 ... h - 1.
    std::vector<float> twiddleReal, twiddleImag;
    std::vector<int> bitReversed;
};
