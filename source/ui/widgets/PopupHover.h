#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** While a popup (a call-out box) is open, the controls under it hear nothing of the
    mouse: when it moves off the control that opened the popup to click elsewhere, the
    control is never told, and goes on being drawn as hovered (its help text up) until
    the mouse passes over it again. When the popup closes, the control hears the moves
    it missed: the mouse passes over it once more and on to where the mouse is now, so
    it ends as a control the mouse has left, once no mouse button is held (a click
    elsewhere closes the popup on its press). Nothing happens while the mouse is over
    the control. */
void replayHoverWhenClosed (juce::Component& popup, juce::Component& control);
