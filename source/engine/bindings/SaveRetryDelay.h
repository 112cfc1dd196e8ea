#pragma once

#include <juce_core/juce_core.h>

/** How long to wait before trying a failed save again. The wait doubles with every
    failure in a row, from a few seconds up to a minute, so a file that cannot be
    written costs only a few attempts a minute; a success starts over. */
class SaveRetryDelay
{
public:
    static constexpr int firstDelayMs = 4000;
    static constexpr int longestDelayMs = 60000;

    /** Notes a failure and returns the wait before the next attempt. */
    int failed() noexcept
    {
        delayMs = delayMs == 0 ? firstDelayMs : juce::jmin (longestDelayMs, delayMs * 2);
        return delayMs;
    }

    /** Notes a success; true when failures came before it. */
    bool succeeded() noexcept
    {
        const auto wasFailing = delayMs != 0;
        delayMs = 0;
        return wasFailing;
    }

private:
    int delayMs = 0;
};
