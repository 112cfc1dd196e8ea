#include "MixRamp.h"

void MixRamp::prepare (double sampleRate, double rampSeconds) noexcept
{
    ramp.reset (sampleRate > 0.0 ? sampleRate : 44100.0, rampSeconds);
    primed = false;
    satOut = false;
    restart = false;
}

bool MixRamp::beginBlock() noexcept
{
    if (primed)
    {
        ramp.setTargetValue (target);
    }
    else
    {
        ramp.setCurrentAndTargetValue (target);
        primed = true;
    }

    if (! ramp.isSmoothing() && ramp.getCurrentValue() <= 0.0f)
    {
        satOut = true;
        return false;
    }

    if (satOut)
    {
        satOut = false;
        restart = true;
    }

    return true;
}

bool MixRamp::takeRestart() noexcept
{
    const auto wasRestarting = restart;
    restart = false;
    return wasRestarting;
}

void MixRamp::fill (float* shares, int numSamples) noexcept
{
    if (! ramp.isSmoothing())
    {
        std::fill (shares, shares + numSamples, ramp.getCurrentValue());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        shares[i] = ramp.getNextValue();
}
