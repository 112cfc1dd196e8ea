#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a button or combo box from taking the keyboard focus, by click or by
    traversal, so key presses keep reaching the editor's hot-keys (Return would
    otherwise click the last button, arrow keys step the last combo box). */
void keepOffKeyboardFocus (juce::Component& control);

/** Applies keepOffKeyboardFocus to every button and combo box inside root. Text
    editors, sliders and everything else are left alone. */
void keepControlsOffKeyboardFocus (juce::Component& root);
