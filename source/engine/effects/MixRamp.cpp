/*
 * Ramps a share linearly toward its target, one sample per getNext() call. Each block starts with
 * beginBlock(), which takes a new target and lets a unit settled at 0 sit out. After such a pause
 * it arms a one-shot restart for takeRestart() and a hold of fillSamples before the ramp moves.
 */
#include "MixRamp.h"

void MixRamp::prepare (double sampleRate, double rampSeconds, double fillSeconds) noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // At least one sample, so the step division never divides by zero; 48000 Hz and 0.02 s give
    // 960.
    rampSamples = juce::jmax (1, juce::roundToInt (rate * rampSeconds));
    fillSamples = juce::jmax (0, juce::roundToInt (rate * fillSeconds));
    waitSamples = 0;
    primed = false;
    satOut = false;
    restart = false;
}

bool MixRamp::beginBlock() noexcept
{
    if (! primed)
    {
        current = aim = target;
        primed = true;
    }
    else
    {
        // Faded out by the end of the last block: what the unit holds is no longer
        // heard, and no longer the recent past.
        if (! isMoving() && current <= 0.0f)
            satOut = true;

        if (target != aim)
        {
            aim = target;
            // Rising from 0 to 1 over 960 samples gives a step of about 0.00104.
            step = (aim - current) / (float) rampSamples;
        }
    }

    if (! isMoving() && current <= 0.0f)
        return false;

    if (satOut)
    {
        satOut = false;
        restart = true;
        // Held samples repeat the current share before the ramp starts.
        waitSamples = fillSamples;
    }

    return true;
}

bool MixRamp::takeRestart() noexcept
{
    const auto wasRestarting = restart;
    restart = false;
    return wasRestarting;
}

float MixRamp::getNext() noexcept
{
    if (waitSamples > 0)
    {
        --waitSamples;
        return current;
    }

    if (current != aim)
    {
        current += step;

        // The last step lands on the aim exactly, from either side.
        if ((step > 0.0f && current >= aim) || (step < 0.0f && current <= aim) || step == 0.0f)
            current = aim;
    }

    return current;
}

void MixRamp::skip (int numSamples) noexcept
{
    for (int i = 0; i < numSamples && isMoving(); ++i)
        getNext();
}

void MixRamp::fill (float* shares, int numSamples) noexcept
{
    if (! isMoving())
    {
        std::fill (shares, shares + numSamples, current);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        shares[i] = getNext();
}
