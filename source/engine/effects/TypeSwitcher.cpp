#include "TypeSwitcher.h"

void TypeSwitcher::prepare (double sampleRate, double fadeSeconds, int numChannels, int maximumBlockSize)
{
    fade.prepare (sampleRate, fadeSeconds);
    outgoing.prepare (sampleRate, numChannels, maximumBlockSize, 0);
}

void TypeSwitcher::settleOn (int picked) noexcept
{
    before = after = picked;
    fade.reset (1.0f);
}

bool TypeSwitcher::follow (int picked) noexcept
{
    // A crossfade that has ended leaves one type.
    if (fade.isSettled())
    {
        settleOn (getHeard());

        if (picked == after)
            return false;

        after = picked;
        fade.reset (0.0f);
        fade.setTarget (1.0f);
        return true;
    }

    // While it runs: back to the type it leaves turns it round; any other type waits.
    if (picked == before)
        fade.setTarget (0.0f);
    else if (picked == after)
        fade.setTarget (1.0f);

    return false;
}
