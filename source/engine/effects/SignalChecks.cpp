#include "SignalChecks.h"
#include "WideLoops.h"

#include <cmath>
#include <limits>

namespace
{
    ZORVIK_WIDE_LOOPS
    void keepFiniteLoop (const float* input, float* output, int numSamples) noexcept
    {
        // A select rather than a branch, so the loop runs several samples at a time.
        for (int i = 0; i < numSamples; ++i)
            output[i] = std::abs (input[i]) <= std::numeric_limits<float>::max() ? input[i] : 0.0f;
    }
} // namespace

namespace signalChecks
{
    void keepFinite (const float* input, float* output, int numSamples) noexcept
    {
        keepFiniteLoop (input, output, numSamples);
    }
} // namespace signalChecks
