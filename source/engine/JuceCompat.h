#pragma once

#include <cmath>
#include <limits>

// Small stand-ins for JUCE 8 calls that JUCE 7.0.5 lacks or spells differently.
// Everything that needs one of these calls it from here, so moving to JUCE 8 later
// means changing this file only.
namespace zorvik
{
    /** Two floats count as equal when they differ by at most the smallest normal
        float, or by at most one float epsilon relative to the larger magnitude.
        Non-finite values compare exactly. JUCE 7's approximatelyEqual takes the
        signed maximum, which makes it almost exact for negative values. */
    inline bool approximatelyEqual (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
    }

    /** Exact comparison spelt out, for the places that must not tolerate any difference. */
    inline bool exactlyEqual (float a, float b) noexcept
    {
        return ! (a < b) && ! (b < a);
    }
} // namespace zorvik
