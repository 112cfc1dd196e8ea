#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

/** The level and gain conversions and the one-pole smoothing that every dynamics unit
    of the chain shares, so they all measure and move alike. */
namespace dynamics
{
    constexpr float silenceDb = -100.0f;

    /** fastLevelDb() gives every magnitude below this one the same level, its floor. */
    constexpr float levelFloorMagnitude = 9.9e-6f;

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

    //==============================================================================
    // Level and gain conversions for the hot loops. They agree with the library
    // functions above to about a millionth of a dB (a relative gain error near 1e-7,
    // the size of a float's own rounding), but are plain arithmetic without calls or
    // branches, so a loop over a block of them runs several samples at a time.

    /** 20 log10 (magnitude), floored at -100 dB; -100 dB for zero, for anything below
        -100 dB and for a value that is not a number. */
    inline float fastLevelDb (float magnitude) noexcept
    {
        // magnitude = m 2^e with m in [0.707, 1.414); 20 log10 = e 20 log10 (2) + 20 log10 (m),
        // the latter from ln (m) = 2 atanh (t), t = (m - 1) / (m + 1), |t| < 0.172. Below
        // 9.9e-6 (and for a value that is not a number) the level lands below -100 dB.
        const float x = magnitude >= levelFloorMagnitude ? magnitude : levelFloorMagnitude;
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));

        const std::int32_t mantissa = bits & 0x007fffff;
        const std::int32_t upperHalf = mantissa > 0x003504f3 ? 1 : 0;   // mantissa above sqrt (2)
        const std::int32_t exponent = (bits >> 23) - 127 + upperHalf;
        const std::int32_t mantissaBits = mantissa | ((127 - upperHalf) << 23);
        float m;
        std::memcpy (&m, &mantissaBits, sizeof (m));

        const auto t = (m - 1.0f) / (m + 1.0f);
        const auto t2 = t * t;
        const auto series = 1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f))));
        const auto db = (float) exponent * 6.0205999f + t * series * 17.371779f;   // 2 * 20 / ln (10)

        return std::max (silenceDb, db);
    }

    /** The level of each stereo sample pair (the louder channel), in dB as fastLevelDb
        gives it: the detector input that the gate, the compressor and the ducker share. */
    void fastStereoLevelsDb (const float* left, const float* right, float* levelsDb, int numSamples) noexcept;

    /** The whole number nearest to x (for |x| below 2^22): adding and removing
        1.5 * 2^23 leaves the rounding to the float addition itself. */
    inline float nearestWhole (float x) noexcept
    {
        return (x + 12582912.0f) - 12582912.0f;
    }

    /** 2^n for a whole n in [-126, 127], put straight into the exponent bits. */
    inline float exp2OfWhole (float n) noexcept
    {
        const auto bits = ((std::int32_t) n + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return scale;
    }

    /** 2^y for y in about [-126, 127], to a relative error near 1e-7. */
    inline float fastExp2 (float y) noexcept
    {
        y = std::min (127.0f, std::max (-126.0f, y));

        const auto whole = nearestWhole (y);
        const auto f = (y - whole) * 0.69314718f;   // the rest, as a natural exponent in [-0.35, 0.35]
        const auto p = 1.0f + f * (1.0f + f * (0.5f + f * (1.0f / 6.0f + f * (1.0f / 24.0f + f * (1.0f / 120.0f
                           + f * (1.0f / 720.0f + f * (1.0f / 5040.0f)))))));

        return p * exp2OfWhole (whole);
    }

    /** e^x for x <= 0, held at e^-87 below -87: x = n ln 2 + r with |r| <= ln 2 / 2, ln 2 taken
        in two parts so that r keeps its precision, e^r from its series. A shorter
        series than fastExp2's; the saturation curves are built on it. */
    inline float fastExpOfNonPositive (float x) noexcept
    {
        x = std::max (x, -87.0f);
        const auto n = nearestWhole (x * 1.44269504f);
        const auto r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
        const auto p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f))))));
        return p * exp2OfWhole (n);
    }

    /** 10^(dB / 20) above -100 dB, exactly 0 at or below it. */
    inline float fastDbToGain (float db) noexcept
    {
        const auto gain = fastExp2 (db * 0.16609640f);   // log2 (10) / 20
        return db > silenceDb ? gain : 0.0f;
    }

    /** Multiplies both channels by the gain each sample's dB value gives (fastDbToGain). */
    void applyGainsDb (float* left, float* right, const float* gainsDb, int numSamples) noexcept;

    /** tanh (x), to an absolute error near 1e-7. */
    inline float fastTanh (float x) noexcept
    {
        const auto magnitude = std::min (std::abs (x), 40.0f);
        const auto e = fastExp2 (magnitude * 2.8853900f);   // exp (2 |x|)
        const auto positive = 1.0f - 2.0f / (e + 1.0f);
        return x < 0.0f ? -positive : positive;
    }

    /** The coefficient of a one-pole smoother that covers about 63 % of a step in the
        given time, in single precision. */
    inline float onePoleCoefficient (float seconds, double sampleRate) noexcept
    {
        return std::exp (-1.0f / (seconds * (float) sampleRate));
    }

    /** One step of a one-pole smoother towards the target. Written so that the state
        passes through one multiply and one add only: in a loop the target's share does
        not wait for the previous step, which makes the chain from sample to sample short. */
    inline float smooth (float state, float target, float coefficient) noexcept
    {
        return state * coefficient + target * (1.0f - coefficient);
    }

    /** One step of a smoother that moves up with one coefficient and down with the
        other: exactly smooth() with riseCoefficient when the target is above the state,
        with fallCoefficient otherwise. It takes both steps and keeps the right one
        without a branch on the signal (which a processor cannot predict): when rising
        is the faster (the smaller coefficient) the right step is always the higher of
        the two, otherwise always the lower. */
    inline float smoothRiseFall (float state, float target, float riseCoefficient, float fallCoefficient) noexcept
    {
        const auto rise = smooth (state, target, riseCoefficient);
        const auto fall = smooth (state, target, fallCoefficient);
        return riseCoefficient <= fallCoefficient ? std::max (rise, fall) : std::min (rise, fall);
    }
} // namespace dynamics
