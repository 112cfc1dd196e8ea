#pragma once

#include <cmath>
#include <vector>

/** A read between two samples of a circular delay line: the two neighbouring indices
    and how far the position lies towards the second. Shared by the units that read
    their lines at moving, fractional delays (pitch shifter, chorus, widener). */
struct DelayLineTap
{
    int index = 0;
    int next = 0;
    float fraction = 0.0f;

    /** The read `delay` samples behind a write position (delay from 0 up to the line's
        length less one), split by the delay alone: the fraction comes out the same
        wherever in the line the write position stands, so two runs that hold the same
        audio at different places in their lines read the same samples. */
    static DelayLineTap behind (int writePosition, float delay, int lineLength) noexcept
    {
        const auto whole = std::ceil (delay);

        DelayLineTap tap;
        tap.fraction = whole - delay;
        tap.index = writePosition - (int) whole;
        if (tap.index < 0)
            tap.index += lineLength;
        tap.next = tap.index + 1 < lineLength ? tap.index + 1 : 0;
        return tap;
    }

    /** The line's value at the position, interpolated linearly. */
    float read (const std::vector<float>& line) const noexcept
    {
        return (1.0f - fraction) * line[(size_t) index] + fraction * line[(size_t) next];
    }
};
