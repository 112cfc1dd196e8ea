#include "KeyState.h"

namespace KeyState
{
    int normaliseKeyCode (int keyCode) noexcept
    {
        return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
    }

    bool isKeyDown (int keyCode)
    {
        // JUCE only tracks keys delivered to its windows; without one there is no key
        // state to ask for (and on X11 no display connection to ask through).
        if (juce::ComponentPeer::getNumPeers() == 0)
            return false;

        return juce::KeyPress::isKeyCurrentlyDown (keyCode);
    }
} // namespace KeyState
