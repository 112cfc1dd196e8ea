/*
 * Holds the two block loops of the dynamics helpers, stereo levels in dB and per-sample gains;
 * each public function only forwards to a loop in an anonymous namespace marked ZORVIK_WIDE_LOOPS.
 */
#include "DynamicsMath.h"
#include "WideLoops.h"

namespace
{
    using namespace dynamics;

    ZORVIK_WIDE_LOOPS
    void stereoLevelsLoop (const float* left, const float* right, float* levelsDb, int numSamples) noexcept
    {
        // Taking the louder channel means a sound in one channel alone still reads at its full
        // level.
        for (int i = 0; i < numSamples; ++i)
            levelsDb[i] = fastLevelDb (std::max (std::abs (left[i]), std::abs (right[i])));
    }

    ZORVIK_WIDE_LOOPS
    void gainsLoop (float* left, float* right, const float* gainsDb, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = fastDbToGain (gainsDb[i]);
            left[i] *= gain;
            right[i] *= gain;
        }
    }
} // namespace

namespace dynamics
{
    void fastStereoLevelsDb (const float* left, const float* right, float* levelsDb, int numSamples) noexcept
    {
        stereoLevelsLoop (left, right, levelsDb, numSamples);
    }

    void applyGainsDb (float* left, float* right, const float* gainsDb, int numSamples) noexcept
    {
        gainsLoop (left, right, gainsDb, numSamples);
    }
} // namespace dynamics
