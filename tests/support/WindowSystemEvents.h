#pragma once

#include <initializer_list>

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

    /** The window that has the keyboard focus at the X server; 0 when none of the
        screen's windows has it (the root window or nothing holds it). */
    unsigned long windowWithTheKeyboard();

    /** A key pressed and let go on the keyboard (through the X server's test
        extension), while the modifier keys given (0xffe9 for Alt) are held: it goes
        wherever the X server sends keys, the window with the focus. */
    void typeKeyOnKeyboard (unsigned long keySymbol, std::initializer_list<unsigned long> heldKeys = {});

    /** Keys pressed on the keyboard in one order and let go in another (through the X
        server's test extension), as a hand rolls them: Alt+F4 with Alt let go first is
        { Alt, F4 } pressed and { Alt, F4 } let go. */
    void rollKeysOnKeyboard (std::initializer_list<unsigned long> pressed, std::initializer_list<unsigned long> released);

    /** Text typed on the keyboard, character by character, with Shift where the
        character needs it. Printable ASCII only. */
    void typeTextOnKeyboard (const char* text);

    /** The mouse moved to a point of the screen and its button (1 left, 3 right)
        clicked there, through the X server's test extension, as a hand on the mouse does.
        With a hold time, the message loop runs between the press and the release, so
        the application handles the press while the button is still down, as it does
        for a hand (which holds a button 80-150 ms). */
    void clickOnScreen (int x, int y, int button = 1, int holdMs = 0);

    /** The mouse moved to a point of the screen through the X server's test extension,
        in a few steps, as a hand moves it. */
    void moveOnScreen (int x, int y);

    /** Puts the names a window manager speaks with (WM_PROTOCOLS, WM_DELETE_WINDOW,
        _NET_WM_ALLOWED_ACTIONS...) on the X server, as a desktop's window manager has
        them there before any application starts. JUCE only looks them up: under a bare
        X server it would neither hear a close request nor offer its windows' buttons.
        Call before JUCE opens its display. */
    void nameWindowManagerAtoms();

    /** Where a window is on the screen, as the X server has it. */
    struct ScreenArea { int x = 0, y = 0, width = 0, height = 0; };
    ScreenArea windowArea (unsigned long nativeWindow);

    /** Whether the first window is shown above the second on the screen: the desktop
        window that holds it (the window manager's frame around it, if any) comes later
        in the X server's stacking order. */
    bool isStackedAbove (unsigned long upperWindow, unsigned long lowerWindow);

    /** Asks the window to close as a window manager does for its close button or
        Alt+F4: a WM_DELETE_WINDOW message, through the X server. */
    void askWindowToClose (unsigned long nativeWindow);

    /** Whether the window tells the window manager that it can be closed
        (_NET_WM_ACTION_CLOSE among its allowed actions). */
    bool windowOffersClose (unsigned long nativeWindow);
}
