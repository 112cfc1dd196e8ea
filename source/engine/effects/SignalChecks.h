#pragma once

#include <cstdint>
#include <cstring>

/** Quick looks at a run of samples: units use them to skip work on silence, and the
    voice chain and its lines to keep numbers that are not finite out. The loops have
    no early exit, so the compiler runs them several samples at a time. */
namespace signalChecks
{
    /** True when every sample is zero (either sign). A sample that is not a number
        counts as sound. */
    inline bool isSilent (const float* samples, int numSamples) noexcept
    {
        std::uint32_t bits = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t sampleBits;
            std::memcpy (&sampleBits, samples + i, sizeof (sampleBits));
            bits |= sampleBits & 0x7fffffffu;
        }

        return bits == 0;
    }

    /** True when no sample is above the level in magnitude (or is not a number). */
    inline bool staysBelow (const float* samples, int numSamples, float level) noexcept
    {
        int louder = 0;

        for (int i = 0; i < numSamples; ++i)
            louder += (samples[i] <= level && samples[i] >= -level) ? 0 : 1;

        return louder == 0;
    }

    /** True when every sample is a finite number. NaN and infinity are the floats
        whose exponent bits are all set; testing the bits keeps every sample
        independent. */
    inline bool allFinite (const float* samples, int numSamples) noexcept
    {
        std::uint32_t notFinite = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t sampleBits;
            std::memcpy (&sampleBits, samples + i, sizeof (sampleBits));
            notFinite |= (sampleBits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
        }

        return notFinite == 0;
    }

    /** Copies the samples, each one that is not a finite number as silence. input and
        output may be the same array. */
    void keepFinite (const float* input, float* output, int numSamples) noexcept;

    /** The bits of a sample's magnitude (its float without the sign bit). Finite
        magnitudes order like these integers, and an integer maximum over a loop runs
        several samples at a time where a float one would have to keep the order of its
        comparisons. */
    inline std::int32_t magnitudeBits (float sample) noexcept
    {
        std::int32_t bits;
        std::memcpy (&bits, &sample, sizeof (bits));
        return bits & 0x7fffffff;
    }

    inline float magnitudeFromBits (std::int32_t bits) noexcept
    {
        float magnitude;
        std::memcpy (&magnitude, &bits, sizeof (magnitude));
        return magnitude;
    }
} // namespace signalChecks
