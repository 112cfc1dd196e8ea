#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A warning box that belongs to the view that shows it: one at a time (a new message
    replaces the open one), closed when the view goes, so none is left on the desktop
    after the editor closes. Message thread only. */
class OwnedMessageBox
{
public:
    OwnedMessageBox() = default;
    ~OwnedMessageBox();

    /** Shows a warning with one "OK" button, without blocking, as
        PopupLaunch::openDialog shows it for the owner. */
    void show (juce::Component& owner, const juce::String& title, const juce::String& message);

    juce::AlertWindow* get() const noexcept             { return box.get(); }
    const juce::String& getMessage() const noexcept     { return message; }

private:
    std::unique_ptr<juce::AlertWindow> box;
    juce::String message;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OwnedMessageBox)
    JUCE_DECLARE_NON_COPYABLE (OwnedMessageBox)
};

/** A non-blocking dialog asking for one line of text: a title, a message, a text field
    of that name (at most the preset-name length), a confirming button that returns 1
    on Return and "Cancel" that returns 0 on Escape. It is drawn in the owner's
    look-and-feel, and names typed in other scripts draw in a font that has them. The
    caller owns it and shows it with PopupLaunch::openDialog. */
std::unique_ptr<juce::AlertWindow> makeTextFieldDialog (juce::Component& owner, const juce::String& title,
                                                        const juce::String& message, const juce::String& field,
                                                        const juce::String& initialText, const juce::String& confirmText);
