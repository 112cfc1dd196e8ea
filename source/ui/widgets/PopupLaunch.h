#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The one way the editor opens a popup, panel or dialog from a control. A dialog
    shows above the window it was opened from, also where that window is a popup of
    its own (a call-out box, which the window manager does not stack). When it closes,
    however that happens:
    - the keyboard focus goes back to the control's window, to its innermost part that
      takes the focus (the editor, whose hot-keys then work at once);
    - the modifier keys are read afresh: a key let go while another window had the
      keyboard (Alt of an Alt+F4) is not taken as still held;
    - the control hears the mouse moves it missed, so it is not left drawn as hovered.
    Message thread only.
*/
class PopupLaunch
{
public:
    /** A dialog that can be opened from a popup (a call-out box) and shows above it.
        The window manager keeps every window it frames under the ones it leaves alone,
        as a call-out box is: a dialog opened from one is left alone too, or it would
        sit behind the box it came from, with only what sticks out of it seen. */
    class Dialog : public juce::AlertWindow
    {
    public:
        using juce::AlertWindow::AlertWindow;

        /** Set by openDialog from the window of the control it is opened for. */
        void setOpenedFromAPopup (bool fromAPopup);

    protected:
        int getDesktopWindowStyleFlags() const override;

    private:
        bool openedFromAPopup = false;
    };

    /** A call-out box holding the content, pointing at the area (screen coordinates,
        the control's bounds when empty), drawn in the control's look-and-feel. It
        belongs to JUCE's modal manager: keep a SafePointer, close it with closeBox. */
    static juce::CallOutBox& openCallOutBox (std::unique_ptr<juce::Component> content, juce::Component& control,
                                             juce::Rectangle<int> area = {});

    /** Closes a box openCallOutBox opened, at once, without deleting it (the modal
        manager does). */
    static void closeBox (juce::CallOutBox&);

    /** Shows a dialog without blocking, as one of the owner's: drawn in the owner's
        look-and-feel (the editor's, in the current theme's colours), its result passed
        to onResult. Its first text field, if any, has the keyboard, its text selected
        so typing replaces it. The owner must be on screen. */
    static void openDialog (juce::AlertWindow& dialog, juce::Component& owner, std::function<void (int)> onResult);

    /** What every launch above does when its popup closes: gives back focus, modifier
        state and hover. */
    static void closesBackTo (juce::Component& popup, juce::Component& control);

    /** Keeps a view, shown in place by a click, from taking the rest of that click: a
        double-click whose first click opened the view must not press what the view
        has put under the pointer. Presses near the opening one, within the time that
        makes them one double-click, go nowhere. */
    static void shieldFromOpeningClick (juce::Component& view);
};
