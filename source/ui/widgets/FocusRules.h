#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a button or combo box from taking the keyboard focus, by click or by
    traversal, so key presses keep reaching the editor's hot-keys (Return would
    otherwise click the last button, arrow keys step the last combo box). */
void keepOffKeyboardFocus (juce::Component& control);

/** Applies keepOffKeyboardFocus to every button and combo box inside root. Text
    editors, sliders and everything else are left alone. */
void keepControlsOffKeyboardFocus (juce::Component& root);

/** When the popup (a call-out box or another modal window) closes, the keyboard focus
    goes back to the window the control sits in, to its innermost part that takes the
    focus (the editor, whose hot-keys then work at once), however it closed. Nothing is
    taken when this application was in the background as the popup began to close, nor
    while another modal window is open. */
void returnFocusWhenClosed (juce::Component& popup, juce::Component& control);

/** Gives the keyboard focus to the window the control sits in, to its innermost part
    that takes the focus, at the window system too, and for half a second takes it back
    should the window manager, settling after a closed window, hand it elsewhere.
    Nothing happens while the control is not on screen or a modal window is open. */
void giveFocusBackTo (juce::Component& control);

/** Drops the modifier keys (Shift, Ctrl, Alt) that JUCE still counts as held but the
    keyboard no longer holds. JUCE follows them through the key events its own windows
    get: one let go while the window manager or another window had the keyboard (Alt
    of an Alt+F4 that closed a window) would otherwise stay held for JUCE, and every
    hot-key would arrive with it. The key map the window system sends along with the
    focus has them right; call once a window has the focus back. */
void readModifierKeysAfresh();

/** Gives the keyboard focus to the component as soon as its window can take it: the
    window system maps a new window a little after JUCE shows it and refuses it the
    focus until then. The window is given the window system's focus, then the component
    takes JUCE's. Gives up when the component goes or after a few seconds. */
void focusWhenShown (juce::Component& target);

/**
    Keeps the keyboard focus where the editor's hot-keys hear it.

    Whenever the focus lands on the editor's window (the standalone's window, a
    host's wrapper) or on a component inside the editor that does not take keys, it is
    handed to the editor. Only a text editor keeps it, while the user types; a mouse
    press anywhere else in the editor takes the focus from it, which makes it commit
    what was typed and close.
*/
class EditorFocusKeeper : private juce::FocusChangeListener,
                          private juce::MouseListener
{
public:
    explicit EditorFocusKeeper (juce::Component& editor);
    ~EditorFocusKeeper() override;

    /** Takes the focus for the editor if it is on screen and nothing inside it (a text
        editor) has the focus. */
    void takeFocusWhenShowing();

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void mouseDown (const juce::MouseEvent&) override;
    void giveFocusToEditor();

    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE (EditorFocusKeeper)
};
