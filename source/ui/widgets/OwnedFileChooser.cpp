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

    /** The modal windows opened over the window, topmost first. */
    juce::Array<juce::Component*> modalWindowsAbove (juce::Component& window)
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        juce::Array<juce::Component*> above;

        for (int i = 0; i < modal.getNumModalComponents() && modal.getModalComponent (i) != &window; ++i)
            above.add (modal.getModalComponent (i));

        return above;
    }
} // namespace

OwnedFileChooser::~OwnedFileChooser()
{
    close();
}

void OwnedFileChooser::close()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // What JUCE's browser opened over itself (its question before replacing a file, its
    // new-folder dialog) would stay on the desktop without it: those are the modal
    // windows above it. JUCE deletes them once they are dismissed.
    if (auto* window = browserWindow.getComponent())
    {
        juce::Array<juce::Component::SafePointer<juce::Component>> above;

        for (auto* dialog : modalWindowsAbove (*window))
            above.add (dialog);

        for (auto& dialog : above)
        {
            if (dialog != nullptr)
                dialog->exitModalState (0);

            if (dialog != nullptr)
                dialog->setVisible (false);
        }
    }

    // Closes JUCE's browser window or ends the desktop dialog; its callback is cleared first.
    chooser.reset();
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
    chooser = std::make_unique<juce::FileChooser> (title, initialFileOrFolder, patterns, desktopDialog);

    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    chooser->launchAsync (flags, [safeOwner, onClosed = std::move (onClosed)] (const juce::FileChooser& closed)
    {
        if (onClosed)
            onClosed (closed);

        // The chooser's window has gone and taken the focus with it: the window
        // system gives ours nothing back by itself. A message box the callback opened
        // keeps the focus.
        if (auto* view = safeOwner.getComponent())
            giveFocusBackTo (*view);
    });

    // JUCE's own browser has come up as the modal window, built in JUCE's default look.
    browserWindow = nullptr;

    if (! desktopDialog)
        if (auto* window = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        {
            browserWindow = window;
            applyLookAndFeel (*window, owner.getLookAndFeel());
            juce::Desktop::getInstance().addFocusChangeListener (this);
        }
}

void OwnedFileChooser::globalFocusChanged (juce::Component* focused)
{
    auto* window = browserWindow.getComponent();
    auto* dialog = focused != nullptr ? dynamic_cast<juce::AlertWindow*> (focused->getTopLevelComponent()) : nullptr;

    if (window == nullptr || dialog == nullptr || &dialog->getLookAndFeel() == &window->getLookAndFeel()
        || ! modalWindowsAbove (*window).contains (dialog))
        return;

    dialog->setLookAndFeel (&window->getLookAndFeel());
    useFallbackFontInTextFields (*dialog);
}
