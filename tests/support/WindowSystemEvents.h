#pragma once

namespace testsupport
{
    /** Makes the X server send an event to the window (a property change), so that JUCE
        reads and handles every event the X library has already queued for it. JUCE
        reads the connection only when it has something new to read; an event that came
        in with the answer to one of its own requests (a focus change, typically) waits
        otherwise until the next one arrives. */
    void wakeWindowSystemEvents (unsigned long nativeWindow);

    /** Sends a key press and its release (an X key symbol, such as 0xff1b for Escape)
        to the window through the X server, as a keyboard would: JUCE notes the key as
        held while it handles the press, which is what a button's keyboard shortcut
        waits for. */
    void sendKeyThroughWindowSystem (unsigned long nativeWindow, unsigned long keySymbol);
}
