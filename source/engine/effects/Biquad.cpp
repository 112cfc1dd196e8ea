#include "Biquad.h"

std::array<float, 5> Biquad::normalised (const std::array<float, 6>& design) noexcept
{
    // Everything is divided by a0, as a one over a0 multiplied in; a0 of 0 gives a
    // silent section rather than infinities.
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    return { design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse,
             design[4] * a0Inverse, design[5] * a0Inverse };
}

void Biquad::setCoefficients (const std::array<float, 6>& design) noexcept
{
    const auto coefficients = normalised (design);
    b0 = coefficients[0];
    b1 = coefficients[1];
    b2 = coefficients[2];
    a1 = coefficients[3];
    a2 = coefficients[4];
}
