#pragma once

#include <algorithm>
#include <cmath>

/** The level and gain conversions and the one-pole smoothing that every dynamics unit
    of the chain shares, so they all measure and move alike. */
namespace dynamics
{
    constexpr float silenceDb = -100.0f;

    /** 20 log10 (magnitude), floored at -100 dB; -100 dB for zero. */
    inline float levelDb (float magnitude) noexcept
    {
        return magnitude > 0.0f ? std::max (silenceDb, 20.0f * std::log10 (magnitude)) : silenceDb;
    }

    /** 10^(dB / 20) above -100 dB, exactly 0 at or below it. */
    inline float dbToGain (float db) noexcept
    {
        return db > silenceDb ? std::pow (10.0f, db * 0.05f) : 0.0f;
    }

    /** The coefficient of a one-pole smoother that covers about 63 % of a step in the
        given time, in single precision. */
    inline float onePoleCoefficient (float seconds, double sampleRate) noexcept
    {
        return std::exp (-1.0f / (seconds * (float) sampleRate));
    }

    /** One step of a one-pole smoother towards the target. */
    inline float smooth (float state, float target, float coefficient) noexcept
    {
        return (state - target) * coefficient + target;
    }
} // namespace dynamics
