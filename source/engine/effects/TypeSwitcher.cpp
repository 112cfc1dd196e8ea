#include "TypeSwitcher.h"

void TypeSwitcher::prepare (double sampleRate, double fadeSeconds) noexcept
{
    fade.prepare (sampleRate, fadeSeconds);
    primed = false;
}

bool TypeSwitcher::follow (int picked) noexcept
{
    // The first block after prepare starts with its type.
    if (! primed)
    {
        primed = true;
        before = after = picked;
        fade.reset (true);
        return false;
    }

    // A crossfade that has ended leaves one type.
    if (fade.isSettled())
    {
        if (fade.getShare() <= 0.0f)
            after = before;

        before = after;
        fade.reset (true);

        if (picked == after)
            return false;

        after = picked;
        fade.reset (false);
        fade.setTarget (true);
        return true;
    }

    // While it runs: back to the type it leaves turns it round; any other type waits.
    if (picked == before)
        fade.setTarget (false);
    else if (picked == after)
        fade.setTarget (true);

    return false;
}
