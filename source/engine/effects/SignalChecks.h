#pragma once

#include <cstdint>
#include <cstring>

/** Quick looks at a run of samples that units use to skip work on silence. The loops
    have no early exit, so the compiler runs them several samples at a time. */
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
} // namespace signalChecks
