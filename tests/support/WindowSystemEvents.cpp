#include "WindowSystemEvents.h"

// On its own, away from JUCE's headers: the X headers define names such as KeyPress
// and None as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace testsupport
{
    namespace
    {
        Display* testDisplay()
        {
            static Display* display = XOpenDisplay (nullptr);
            return display;
        }
    } // namespace

    void wakeWindowSystemEvents (unsigned long nativeWindow)
    {
        auto* display = testDisplay();

        if (display == nullptr || nativeWindow == 0)
            return;

        const Atom ping = XInternAtom (display, "ZORVIK_TEST_PING", False);
        const long value = 1;
        XChangeProperty (display, (Window) nativeWindow, ping, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&value), 1);
        XSync (display, False);
    }

    void sendKeyThroughWindowSystem (unsigned long nativeWindow, unsigned long keySymbol)
    {
        auto* display = testDisplay();

        if (display == nullptr || nativeWindow == 0)
            return;

        XKeyEvent event {};
        event.display = display;
        event.window = (Window) nativeWindow;
        event.root = DefaultRootWindow (display);
        event.subwindow = 0;
        event.time = CurrentTime;
        event.same_screen = True;
        event.keycode = XKeysymToKeycode (display, (KeySym) keySymbol);

        for (const int type : { KeyPress, KeyRelease })
        {
            event.type = type;
            XSendEvent (display, (Window) nativeWindow, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                        reinterpret_cast<XEvent*> (&event));
        }

        XSync (display, False);
    }
}
