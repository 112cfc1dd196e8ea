/*
 * Drives and inspects the X server directly for window tests. Keys, text, mouse moves, clicks and
 * close requests go in through XSendEvent or the XTEST extension. Focus, geometry, stacking order
 * and allowed actions come back from queries. Every function shares one Xlib connection, opened on
 * first use and separate from the one JUCE reads. Each sending function ends with XSync, so its
 * requests have reached the server before the test waits for JUCE to see the result. Without a
 * display, each function does nothing or returns 0, false or an empty area.
 */
#include "WindowSystemEvents.h"

// On its own, away from JUCE's headers: the X headers define names such as KeyPress
// and None as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <initializer_list>

namespace testsupport
{
    // Declared here rather than included, so that no JUCE header meets the X macros. clickOnScreen
    // uses it to dispatch messages while a button is held.
    bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

    namespace
    {
        Display* testDisplay()
        {
            // Opened from DISPLAY on the first call and then reused. A null result is cached too,
            // so every later call also sees no display.
            static Display* display = XOpenDisplay (nullptr);
            return display;
        }
    } // namespace

    void wakeWindowSystemEvents (unsigned long nativeWindow)
    {
        auto* display = testDisplay();

        if (display == nullptr || nativeWindow == 0)
            return;

        // Neither the property's name nor its value matters. Replacing any property makes the
        // server send PropertyNotify to clients watching that window's properties, which gives
        // JUCE's connection something new to read.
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

        // A hand-built event. XSendEvent delivers it to the named window whether or not that
        // window has the keyboard focus.
        XKeyEvent event {};
        event.display = display;
        event.window = (Window) nativeWindow;
        event.root = DefaultRootWindow (display);
        event.subwindow = 0;
        event.time = CurrentTime;
        event.same_screen = True;
        // A key symbol that has no key in the current keymap gives keycode 0.
        event.keycode = XKeysymToKeycode (display, (KeySym) keySymbol);

        // Press first and then release, with the same fields; only the type and the event mask
        // change between the two.
        for (const int type : { KeyPress, KeyRelease })
        {
            event.type = type;
            XSendEvent (display, (Window) nativeWindow, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                        reinterpret_cast<XEvent*> (&event));
        }

        XSync (display, False);
    }

    unsigned long windowWithTheKeyboard()
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return 0;

        Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);

        // None, PointerRoot and the root window all come back as 0, so a caller comparing the
        // result with a native window handle never matches them.
        if (focused == None || focused == PointerRoot || focused == DefaultRootWindow (display))
            return 0;

        return (unsigned long) focused;
    }

    void typeKeyOnKeyboard (unsigned long keySymbol, std::initializer_list<unsigned long> heldKeys)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return;

        // Modifiers go down first and come up last, so the server sees the key while they are
        // held; with heldKeys { 0xffe9 } and F4 that is Alt down, F4 down, F4 up, Alt up.
        for (auto held : heldKeys)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, (KeySym) held), True, CurrentTime);

        const auto code = XKeysymToKeycode (display, (KeySym) keySymbol);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);

        for (auto held : heldKeys)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, (KeySym) held), False, CurrentTime);

        XSync (display, False);
    }

    void rollKeysOnKeyboard (std::initializer_list<unsigned long> pressed, std::initializer_list<unsigned long> released)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return;

        for (auto key : pressed)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, (KeySym) key), True, CurrentTime);

        for (auto key : released)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, (KeySym) key), False, CurrentTime);

        XSync (display, False);
    }

    void typeTextOnKeyboard (const char* text)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return;

        for (auto* p = text; *p != 0; ++p)
        {
            // Printable ASCII characters are their own key symbols; a character on a
            // key's second level needs Shift.
            const auto symbol = (KeySym) (unsigned char) *p;
            const auto code = XKeysymToKeycode (display, symbol);
            // Level 0 of a key is its unshifted symbol. On a usual US keymap 'A' sits on the key
            // whose level 0 is 'a', so Shift is held; for 'a' the symbols match and no Shift is
            // sent.
            const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;

            if (shifted)
                typeKeyOnKeyboard (symbol, { 0xffe1 });   // Shift_L
            else
                typeKeyOnKeyboard (symbol);
        }
    }

    void clickOnScreen (int x, int y, int button, int holdMs)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return;

        // Screen -1 means the screen the pointer is on, so x and y are root-window coordinates.
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, (unsigned int) button, True, CurrentTime);

        if (holdMs > 0)
        {
            // Flushed before waiting, so the press has reached the server and JUCE can handle it
            // while the loop runs.
            XSync (display, False);
            const auto release = std::chrono::steady_clock::now() + std::chrono::milliseconds (holdMs);
            // The loop's timeout is a second longer than the hold, so in normal running the
            // release time, not the timeout, ends the wait.
            runMessageLoopUntil ([release] { return std::chrono::steady_clock::now() >= release; }, holdMs + 1000);
        }

        XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
        XSync (display, False);
    }

    // XInternAtom with only_if_exists False creates each name on the server. The returned atoms
    // are not kept, because creating them is the whole point.
    void nameWindowManagerAtoms()
    {
        // Kept on the server by this connection, which stays open: a bare X server
        // forgets its names when its last client goes.
        if (auto* display = testDisplay())
            for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                      "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE",
                                      "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE" })
                XInternAtom (display, name, False);
    }

    void moveOnScreen (int x, int y)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return;

        Window root = 0, child = 0;
        int fromX = 0, fromY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        // The glide starts from the pointer's current position on the root window.
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &fromX, &fromY, &windowX, &windowY, &mask);

        constexpr int steps = 8;

        // Integer steps: moving from x 0 to 100 gives 12, 25, 37, 50, 62, 75, 87, 100, and the
        // last step always lands exactly on the target.
        for (int i = 1; i <= steps; ++i)
            XTestFakeMotionEvent (display, -1, fromX + (x - fromX) * i / steps, fromY + (y - fromY) * i / steps, CurrentTime);

        XSync (display, False);
    }

    ScreenArea windowArea (unsigned long nativeWindow)
    {
        auto* display = testDisplay();
        XWindowAttributes attributes {};

        // An all-zero area is returned when the attributes cannot be read.
        if (display == nullptr || nativeWindow == 0 || XGetWindowAttributes (display, (Window) nativeWindow, &attributes) == 0)
            return {};

        int x = 0, y = 0;
        Window child = 0;
        // The attributes give x and y relative to the parent, which may be a window manager's
        // frame. Translating the window's origin to the root gives its place on the screen.
        XTranslateCoordinates (display, (Window) nativeWindow, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    namespace
    {
        /** The child of the root window that holds the window (itself, or a frame). */
        Window desktopWindowHolding (Display* display, Window window)
        {
            // Climbs through the parents until the parent is the root; that ancestor is the one
            // listed in the root's stacking order. A failed query gives 0.
            for (;;)
            {
                Window root = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;

                if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                    return 0;

                // XQueryTree allocates the children list on every step, even though only the
                // parent is used, so the list is freed each time.
                if (children != nullptr)
                    XFree (children);

                // A parent of 0 means the window is itself the root.
                if (parent == root || parent == 0)
                    return window;

                window = parent;
            }
        }
    } // namespace

    bool isStackedAbove (unsigned long upperWindow, unsigned long lowerWindow)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return false;

        const auto upper = desktopWindowHolding (display, (Window) upperWindow);
        const auto lower = desktopWindowHolding (display, (Window) lowerWindow);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (upper == 0 || lower == 0 || XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return false;

        // Bottom first.
        int upperIndex = -1, lowerIndex = -1;

        for (unsigned int i = 0; i < count; ++i)
        {
            if (children[i] == upper) upperIndex = (int) i;
            if (children[i] == lower) lowerIndex = (int) i;
        }

        if (children != nullptr)
            XFree (children);

        // If both windows resolve to the same desktop window, for example one frame, the two
        // indexes are equal and the result is false.
        return upperIndex >= 0 && lowerIndex >= 0 && upperIndex > lowerIndex;
    }

    void askWindowToClose (unsigned long nativeWindow)
    {
        auto* display = testDisplay();

        if (display == nullptr || nativeWindow == 0)
            return;

        // The same message a window manager sends: WM_PROTOCOLS as its type, WM_DELETE_WINDOW in
        // the first data slot and a timestamp in the second.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) nativeWindow;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask, XSendEvent delivers the message to the client that created the
        // window, which is how a window manager's protocol messages arrive.
        XSendEvent (display, (Window) nativeWindow, False, NoEventMask, &event);
        XSync (display, False);
    }

    bool windowOffersClose (unsigned long nativeWindow)
    {
        auto* display = testDisplay();

        if (display == nullptr || nativeWindow == 0)
            return false;

        const Atom allowed = XInternAtom (display, "_NET_WM_ALLOWED_ACTIONS", False);
        const Atom close = XInternAtom (display, "_NET_WM_ACTION_CLOSE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        // The length 64 is in 32-bit units, so up to 64 atoms are read. A window without the
        // property gives no data and counts as not closable.
        if (XGetWindowProperty (display, (Window) nativeWindow, allowed, 0, 64, False, XA_ATOM, &type, &format,
                                &count, &remaining, &data) != Success || data == nullptr)
            return false;

        bool offered = false;

        // Every atom read is checked, so the close action counts wherever it sits in the list.
        for (unsigned long i = 0; i < count; ++i)
            offered = offered || reinterpret_cast<const Atom*> (data)[i] == close;

        XFree (data);
        return offered;
    }
}
