#include "StereoBiquad.h"

void StereoBiquad::setCoefficients (const std::array<float, 6>& design) noexcept
{
    // The same normalisation as Biquad: one over a0 multiplied in, and a0 of 0 gives a
    // silent section rather than infinities.
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    const auto nb0 = design[0] * a0Inverse;
    const auto nb1 = design[1] * a0Inverse;
    const auto nb2 = design[2] * a0Inverse;
    const auto na1 = design[4] * a0Inverse;
    const auto na2 = design[5] * a0Inverse;

    b0 = Lanes::expand (nb0);
    b1 = Lanes::expand (nb1);
    b2 = Lanes::expand (nb2);
    a1 = Lanes::expand (na1);
    a2 = Lanes::expand (na2);
    identity = nb0 == 1.0f && nb1 == na1 && nb2 == na2;
}

void StereoBiquad::reset() noexcept
{
    state1 = Lanes::expand (0.0f);
    state2 = Lanes::expand (0.0f);
}
