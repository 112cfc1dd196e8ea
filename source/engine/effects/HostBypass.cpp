/*
 * Sets up and clears the bypass delay line and its crossfade ramp.
 */
#include "HostBypass.h"

void HostBypass::prepare (double sampleRate, int maximumDelay, int maximumBlockSize, double delayFadeSeconds)
{
    input.prepare (sampleRate, 2, maximumBlockSize, maximumDelay, delayFadeSeconds);
    processedShare.prepare (sampleRate, fadeSeconds);
    reset();
}

void HostBypass::reset() noexcept
{
    input.reset();
    // Snaps the ramp to its target, so a reset never starts a fade.
    processedShare.reset (processedShare.getTarget());
}
