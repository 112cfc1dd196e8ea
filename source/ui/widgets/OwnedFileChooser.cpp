#include "OwnedFileChooser.h"

#include "FocusRules.h"
#include "ui/FallbackTypeface.h"

#include <atomic>

namespace
{
    std::atomic<bool> desktopDialogsAllowed { true };

    /** JUCE's text editor has no font fallback of its own: a typed or chosen name in
        another script would show as empty boxes. */
    void useFallbackFontInTextFields (juce::Component& root)
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (&root))
        {
            field->setFont (FallbackTypeface::withFallback (field->getFont()));
            field->applyFontToAllText (field->getFont());
        }

        for (auto* child : root.getChildren())
            useFallbackFontInTextFields (*child);
    }

    /** Draws JUCE's file browser window in the look-and-feel: its colours, and a font
        with fallback for the typed name. */
    void applyLookAndFeel (juce::FileChooserDialogBox& window, juce::LookAndFeel& lookAndFeel)
    {
        // Its children follow; the browser builds its "up" button and colours again.
        window.setLookAndFeel (&lookAndFeel);
        window.setBackgroundColour (lookAndFeel.findColour (juce::AlertWindow::backgroundColourId));

        // The title was laid out in JUCE's colours when the window was built.
        if (auto* content = window.getContentComponent())
            content->resized();

        useFallbackFontInTextFields (window);
    }

    /** The first text field of the browser that takes typing: the file name. */
    juce::TextEditor* fileNameField (juce::Component& root)
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (&root); field != nullptr && ! field->isReadOnly())
            return field;

        for (auto* child : root.getChildren())
            if (auto* field = fileNameField (*child))
                return field;

        return nullptr;
    }

    /** The browser's "New Folder" button. */
    juce::Button* newFolderButton (juce::Component& root)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getButtonText() == TRANS ("New Folder"))
            return button;

        for (auto* child : root.getChildren())
            if (auto* button = newFolderButton (*child))
                return button;

        return nullptr;
    }

    /** The modal windows opened over the window, topmost first. */
    juce::Array<juce::Component*> modalWindowsAbove (juce::Component& window)
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        juce::Array<juce::Component*> above;

        for (int i = 0; i < modal.getNumModalComponents() && modal.getModalComponent (i) != &window; ++i)
            above.add (modal.getModalComponent (i));

        return above;
    }

    /** Dismisses what JUCE's browser opened over its window (its question before
        replacing a file, its new-folder dialog): without the browser those would stay
        on the desktop, modal, and keep the keyboard from every other window. JUCE
        deletes them once they are dismissed. */
    void dismissModalWindowsAbove (juce::Component& window)
    {
        juce::Array<juce::Component::SafePointer<juce::Component>> above;

        for (auto* dialog : modalWindowsAbove (window))
            above.add (dialog);

        for (auto& dialog : above)
        {
            if (dialog != nullptr)
                dialog->exitModalState (0);

            if (dialog != nullptr)
                dialog->setVisible (false);
        }
    }
} // namespace

//==============================================================================
/** The desktop window that holds JUCE's browser. JUCE's own window for it has no
    title bar and ignores the window manager's close request; this one has a title bar
    with a close button, and its close button, a close request (Alt+F4) and Escape in
    the file name field all act as the browser's Cancel. */
class OwnedFileChooser::BrowserWindow : public juce::DocumentWindow
{
public:
    BrowserWindow (const juce::String& title, juce::LookAndFeel& lookAndFeel)
        : juce::DocumentWindow (title, lookAndFeel.findColour (juce::AlertWindow::backgroundColourId),
                                juce::DocumentWindow::closeButton, false)
    {
        setLookAndFeel (&lookAndFeel);
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        setResizeLimits (300, 300, 1200, 1000);   // as JUCE's own window for the browser
    }

    ~BrowserWindow() override
    {
        clearContentComponent();
        setLookAndFeel (nullptr);
    }

    /** Puts the window, empty still, on the screen over the owner. The browser's box is
        built into it next: a box built out of sight would count as closed at once. */
    void showOver (juce::Component& owner)
    {
        holder.setSize (defaultWidth, defaultHeight);
        setContentNonOwned (&holder, true);

        auto* ownerWindow = owner.getTopLevelComponent();
        setAlwaysOnTop (ownerWindow != nullptr && ownerWindow->isAlwaysOnTop());
        centreAroundComponent (ownerWindow, getWidth(), getHeight());
        addToDesktop();
        setVisible (true);
        toFront (true);
    }

    /** Takes the browser's box, which JUCE built into the holder. */
    void hold (juce::FileChooserDialogBox& box)
    {
        browserBox = &box;
        box.setResizable (false, false);   // the window's own border resizes it
        holder.resized();

        // The file name takes the keyboard at once, so a typed name or path goes in;
        // Escape there cancels, as it does anywhere else in the box.
        if (auto* field = fileNameField (box))
        {
            field->onEscapeKey = [this] { cancel(); };

            // Return on a typed path to a file goes to its folder and shows its name;
            // a second Return would choose it. One does, as it does for a typed name.
            field->onReturnKey = [field, goToTypedName = field->onReturnKey]
            {
                const bool typedPath = field->getText().containsChar (juce::File::getSeparatorChar());
                goToTypedName();

                if (typedPath && field->getText().isNotEmpty() && ! field->getText().containsChar (juce::File::getSeparatorChar()))
                    goToTypedName();
            };

            focusWhenShown (*field);
        }

        // The new folder's name is typed at once, and Return creates it: the question
        // takes the keyboard in its name field (a new window gets no focus of its own
        // until the window manager has shown it).
        if (auto* button = newFolderButton (box))
        {
            button->onClick = [createFolder = button->onClick]
            {
                createFolder();

                if (auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
                    if (auto* name = fileNameField (*question))
                        focusWhenShown (*name);
            };
        }
    }

    /** What JUCE builds the browser's box into. */
    juce::Component& getHolder() noexcept   { return holder; }

    void closeButtonPressed() override      { cancel(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress (juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0))
        {
            cancel();
            return true;
        }

        return juce::DocumentWindow::keyPressed (key);
    }

private:
    /** Fills the window with the box. */
    struct Holder : juce::Component
    {
        void resized() override
        {
            for (auto* child : getChildren())
                child->setBounds (getLocalBounds());
        }
    };

    /** Cancels the browser, and with it whatever it was asking. */
    void cancel()
    {
        if (auto* box = browserBox.getComponent())
        {
            dismissModalWindowsAbove (*box);
            box->exitModalState (0);
        }
    }

    // The size JUCE gives its browser's box.
    static constexpr int defaultWidth = 600, defaultHeight = 500;

    Holder holder;
    juce::Component::SafePointer<juce::FileChooserDialogBox> browserBox;

    JUCE_DECLARE_NON_COPYABLE (BrowserWindow)
};

//==============================================================================
OwnedFileChooser::OwnedFileChooser() = default;

OwnedFileChooser::~OwnedFileChooser()
{
    close();
}

void OwnedFileChooser::close()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (auto* window = browserBox.getComponent())
        dismissModalWindowsAbove (*window);

    // Closes JUCE's browser or ends the desktop dialog; its callback is cleared first.
    // The browser's window goes after the browser it holds.
    chooser.reset();
    browserWindow.reset();
}

void OwnedFileChooser::setDesktopDialogsAllowed (bool allowed) noexcept
{
    desktopDialogsAllowed = allowed;
}

void OwnedFileChooser::open (juce::Component& owner, const juce::String& title, const juce::File& initialFileOrFolder,
                             const juce::String& patterns, int flags, std::function<void (const juce::FileChooser&)> onClosed)
{
    const bool desktopDialog = desktopDialogsAllowed && juce::FileChooser::isPlatformDialogAvailable();

    close();

    // JUCE builds its browser into the window given, or onto the desktop without one.
    if (! desktopDialog)
    {
        browserWindow = std::make_unique<BrowserWindow> (title, owner.getLookAndFeel());
        browserWindow->showOver (owner);
    }

    chooser = std::make_unique<juce::FileChooser> (title, initialFileOrFolder, patterns, desktopDialog, false,
                                                   desktopDialog ? nullptr : &browserWindow->getHolder());

    // The chooser, and with it this callback, goes before this object does.
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    chooser->launchAsync (flags, [this, safeOwner, onClosed = std::move (onClosed)] (const juce::FileChooser& closed)
    {
        // The owner's window takes the keyboard back before the chooser's window goes.
        // A window manager that sees the focused window go hands the focus to a window
        // of its own choosing (often one of its own), after anything asked for later;
        // while our window already has it, it has nothing to hand on.
        if (browserWindow != nullptr)
            if (auto* view = safeOwner.getComponent())
                giveFocusBackTo (*view);

        // JUCE deletes the browser after this callback; its window leaves the screen now.
        if (browserWindow != nullptr)
            browserWindow->removeFromDesktop();

        if (onClosed)
            onClosed (closed);

        // The chooser's window has gone and taken the focus with it: the window
        // system gives ours nothing back by itself. A message box the callback opened
        // keeps the focus.
        if (auto* view = safeOwner.getComponent())
            giveFocusBackTo (*view);
    });

    // JUCE's own browser has come up as the modal window, built in JUCE's default look.
    browserBox = nullptr;

    if (! desktopDialog)
        if (auto* window = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        {
            browserBox = window;
            applyLookAndFeel (*window, owner.getLookAndFeel());
            browserWindow->hold (*window);
            juce::Desktop::getInstance().addFocusChangeListener (this);
        }
}

void OwnedFileChooser::globalFocusChanged (juce::Component* focused)
{
    auto* window = browserBox.getComponent();
    auto* dialog = focused != nullptr ? dynamic_cast<juce::AlertWindow*> (focused->getTopLevelComponent()) : nullptr;

    if (window == nullptr || dialog == nullptr || &dialog->getLookAndFeel() == &window->getLookAndFeel()
        || ! modalWindowsAbove (*window).contains (dialog))
        return;

    dialog->setLookAndFeel (&window->getLookAndFeel());
    useFallbackFontInTextFields (*dialog);
}
