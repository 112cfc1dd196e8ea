#include "OwnedMessageBox.h"

#include "presets/PresetNames.h"

OwnedMessageBox::~OwnedMessageBox()
{
    // JUCE may still call the box's callback once it has gone; it finds us gone too.
    box.reset();
}

void OwnedMessageBox::show (const juce::String& title, const juce::String& text)
{
    message = text;
    box = std::make_unique<juce::AlertWindow> (title, text, juce::MessageBoxIconType::WarningIcon);
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    juce::WeakReference<OwnedMessageBox> weak (this);
    auto* shown = box.get();
    shown->enterModalState (true, juce::ModalCallbackFunction::create ([weak, shown] (int)
                                                                       {
                                                                           if (auto* self = weak.get())
                                                                               if (self->box.get() == shown)
                                                                                   self->box.reset();
                                                                       }),
                            false);
}

std::unique_ptr<juce::AlertWindow> makeTextFieldDialog (const juce::String& title, const juce::String& message,
                                                        const juce::String& field, const juce::String& initialText,
                                                        const juce::String& confirmText)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor (field, initialText, {}, false);

    if (auto* editor = dialog->getTextEditor (field))
        editor->setInputRestrictions (PresetNames::maxLength);

    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return dialog;
}
