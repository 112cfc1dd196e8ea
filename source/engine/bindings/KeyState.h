#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a key is physically held, and the key codes that the binding file keeps.

    Key codes differ between platforms: Windows reports a letter as its upper-case code
    whatever the shift key does, X11 reports the typed character. Letters are therefore
    kept and compared by their upper-case code, so "A" in a file is the same key on
    every platform. */
namespace KeyState
{
    /** The code a binding stores for a key: a-z become A-Z, every other code stays. */
    int normaliseKeyCode (int keyCode) noexcept;

    /** True while the key with this code is held down. Only keys that JUCE's own
        windows have seen count; with no window on screen every key reads as up. */
    bool isKeyDown (int keyCode);
} // namespace KeyState
