#include "DynamicsMath.h"
#include "WideLoops.h"

namespace dynamics
{
    ZORVIK_WIDE_LOOPS
    void fastStereoLevelsDb (const float* left, const float* right, float* levelsDb, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            levelsDb[i] = fastLevelDb (std::max (std::abs (left[i]), std::abs (right[i])));
    }

    ZORVIK_WIDE_LOOPS
    void applyGainsDb (float* left, float* right, const float* gainsDb, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = fastDbToGain (gainsDb[i]);
            left[i] *= gain;
            right[i] *= gain;
        }
    }
} // namespace dynamics
