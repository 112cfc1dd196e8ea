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

    /** Splits a read position for a line of lineLength samples. The position may be
        negative by up to a few line lengths; it is wrapped with comparisons rather
        than an integer division per sample. */
    static DelayLineTap at (float readPosition, int lineLength) noexcept
    {
        while (readPosition < 0.0f)
            readPosition += (float) lineLength;

        // The position now lies in [0, lineLength] (the sum can round up onto the
        // length itself), so one comparison wraps it.
        const auto whole = std::floor (readPosition);

        DelayLineTap tap;
        tap.fraction = readPosition - whole;
        tap.index = (int) whole;
        if (tap.index >= lineLength)
            tap.index -= lineLength;
        tap.next = tap.index + 1 < lineLength ? tap.index + 1 : 0;
        return tap;
    }

    /** The line's value at the position, interpolated linearly. */
    float read (const std::vector<float>& line) const noexcept
    {
        return (1.0f - fraction) * line[(size_t) index] + fraction * line[(size_t) next];
    }
};
