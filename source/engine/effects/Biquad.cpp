#include "Biquad.h"

void Biquad::setCoefficients (const std::array<float, 6>& design) noexcept
{
    // Everything is divided by a0, as a one over a0 multiplied in; a0 of 0 gives a
    // silent section rather than infinities.
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    b0 = design[0] * a0Inverse;
    b1 = design[1] * a0Inverse;
    b2 = design[2] * a0Inverse;
    a1 = design[4] * a0Inverse;
    a2 = design[5] * a0Inverse;
}
