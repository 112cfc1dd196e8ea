#pragma once

namespace testsupport
{
    /** Makes the X server send an event to the window (a property change), so that JUCE
        reads and handles every event the X library has already queued for it. JUCE
        reads the connection only when it has something new to read; an event that came
        in with the answer to one of its own requests (a focus change, typically) waits
        otherwise until the next one arrives. */
    void wakeWindowSystemEvents (unsigned long nativeWindow);
}
