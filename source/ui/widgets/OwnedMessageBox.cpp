#include "OwnedMessageBox.h"

#include "PopupLaunch.h"
#include "presets/PresetNames.h"
#include "ui/FallbackTypeface.h"

OwnedMessageBox::~OwnedMessageBox()
{
    // JUCE may still call the box's callback once it has gone; it finds us gone too.
    box.reset();
}

void OwnedMessageBox::show (juce::Component& owner, const juce::String& title, const juce::String& text)
{
    message = text;
    box = std::make_unique<juce::AlertWindow> (title, text, juce::MessageBoxIconType::WarningIcon);
    box->setLookAndFeel (&owner.getLookAndFeel());
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    juce::WeakReference<OwnedMessageBox> weak (this);
    auto* shown = box.get();
    PopupLaunch::openDialog (*shown, owner, [weak, shown] (int)
                     {
                         if (auto* self = weak.get())
                             if (self->box.get() == shown)
                                 self->box.reset();
                     });
}

std::unique_ptr<juce::AlertWindow> makeTextFieldDialog (juce::Component& owner, const juce::String& title,
                                                        const juce::String& message, const juce::String& field,
                                                        const juce::String& initialText, const juce::String& confirmText)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);

    // Set before the text field is added, which takes its font and outline from it.
    dialog->setLookAndFeel (&owner.getLookAndFeel());
    dialog->addTextEditor (field, initialText, {}, false);

    if (auto* editor = dialog->getTextEditor (field))
    {
        editor->setInputRestrictions (PresetNames::maxLength);

        // JUCE's text editor has no font fallback: a name typed in another script
        // would show as empty boxes.
        editor->onTextChange = [editor, plain = editor->getFont()]
        {
            editor->applyFontToAllText (FallbackTypeface::fontFor (editor->getText(), plain));
        };
    }

    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return dialog;
}
