#include "WetShare.h"

void WetShare::prepare (double sampleRate, double rampSeconds, double fillSeconds) noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    ramp.prepare (rate, rampSeconds);
    fillSamples = juce::jmax (0, juce::roundToInt (rate * fillSeconds));
    primed = false;
    satOut = false;
    restart = false;
}

bool WetShare::beginBlock() noexcept
{
    if (! primed)
    {
        ramp.reset (target);
        primed = true;
    }
    else
    {
        // Faded out by the end of the last block: what the unit holds is no longer
        // heard, and no longer the recent past.
        if (ramp.isSettled() && ramp.getCurrent() <= 0.0f)
            satOut = true;

        ramp.setTarget (target);
    }

    if (ramp.isSettled() && ramp.getCurrent() <= 0.0f)
        return false;

    if (satOut)
    {
        satOut = false;
        restart = true;
        ramp.wait (fillSamples);
    }

    return true;
}

bool WetShare::takeRestart() noexcept
{
    const auto wasRestarting = restart;
    restart = false;
    return wasRestarting;
}
