#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A file chooser that belongs to the view that opens it; the one way the editor and
    the settings window open choosers. One at a time: a new one closes the open one.
    It closes when the view goes, and its callback never runs after that.

    Where the desktop has a file dialog of its own (zenity or kdialog), that one is
    shown. Everywhere else JUCE shows its own file browser, which is drawn here in the
    view's look-and-feel: the theme's colours, and file names in other scripts or with
    emoji, in the list and in the typed name, in a font that has their characters. It
    sits in a window with a title bar and a close button, which closes it as Cancel
    does, as does the window manager's close request (Alt+F4), also while the browser
    asks something (whether to replace a file, a new folder's name): the question goes
    with it. Its file name field has the keyboard from the start.

    However the chooser closes (a file chosen, Cancel, Escape, the window closed), the
    keyboard focus goes back to the view's window, so the editor's hot-keys work at
    once. Message thread only.
*/
class OwnedFileChooser : private juce::FocusChangeListener
{
public:
    OwnedFileChooser();
    ~OwnedFileChooser() override;

    /** Opens a chooser for the owner (the view, on screen) without blocking; onClosed
        gets the chooser with its results (none when cancelled). flags are JUCE's
        FileBrowserComponent flags. */
    void open (juce::Component& owner, const juce::String& title, const juce::File& initialFileOrFolder,
               const juce::String& patterns, int flags, std::function<void (const juce::FileChooser&)> onClosed);

    /** Closes the open chooser, if any, without running its callback. */
    void close();

    /** Whether the desktop's own dialog is used where there is one (it is unless told
        otherwise). The tests turn it off, so the choosers they open are always JUCE's
        browser, in a window of their own process that they can close. */
    static void setDesktopDialogsAllowed (bool allowed) noexcept;

private:
    /** Draws the dialogs the browser opens over itself (a new folder's name) in its
        look-and-feel, as they take the focus. */
    void globalFocusChanged (juce::Component* focusedComponent) override;

    class BrowserWindow;

    std::unique_ptr<BrowserWindow> browserWindow;   // declared first: it outlives the browser it holds
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::FileChooserDialogBox> browserBox;

    JUCE_DECLARE_NON_COPYABLE (OwnedFileChooser)
};
