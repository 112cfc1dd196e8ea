#include "WindowSystemEvents.h"

// On its own, away from JUCE's headers: the X headers define names such as KeyPress
// and None as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport
{
    void wakeWindowSystemEvents (unsigned long nativeWindow)
    {
        static Display* display = XOpenDisplay (nullptr);

        if (display == nullptr || nativeWindow == 0)
            return;

        const Atom ping = XInternAtom (display, "ZORVIK_TEST_PING", False);
        const long value = 1;
        XChangeProperty (display, (Window) nativeWindow, ping, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&value), 1);
        XSync (display, False);
    }
}
