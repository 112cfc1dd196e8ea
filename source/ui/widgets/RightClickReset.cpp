/*
 * Adds a right-click popup to a control. A right press on the control opens a call-out box with a
 * RESET row, plus optional rows for MIDI learn and hotkey learn. Each row acts on the control's
 * parameter and then dismisses the box. There is at most one box per control: a new press closes
 * the old one, and so does the destructor.
 */
#include "RightClickReset.h"

#include "ControlButton.h"
#include "ControlSlider.h"
#include "PopupLaunch.h"
#include "../Themes.h"
#include "../ZorvikLookAndFeel.h"
#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/MidiLearnEngine.h"

namespace
{
    // These heights feed popupHeight: reset only is 40, and each learn section adds 56.
    constexpr int sectionHeight = 56;
    constexpr int resetOnlyHeight = 40;

    juce::String orNotBound (const juce::String& description)
    {
        // An empty binding description shows as "Not bound", and that same emptiness marks the
        // parameter as unbound.
        return description.isEmpty() ? juce::String ("Not bound") : description;
    }

    /** The rows of the popup. Every row acts only while the control it was opened for
        still exists, and then closes the call-out box around it. */
    class RightClickPopupContent : public juce::Component
    {
    public:
        RightClickPopupContent (juce::Component& control, std::function<void()> reset,
                                MidiLearnEngine* midi, HotkeyLearnEngine* hotkey, const juce::String& id)
            : target (&control), resetAction (std::move (reset)), midiEngine (midi), hotkeyEngine (hotkey), paramID (id)
        {
            // A learn section appears only when its engine was given and the parameter ID is not
            // empty.
            showMidi = midiEngine != nullptr && paramID.isNotEmpty();
            showHotkey = hotkeyEngine != nullptr && paramID.isNotEmpty();

            prepareButton (resetButton);
            resetButton.onClick = [this]
            {
                // target is a SafePointer, so a control deleted while the box was open is not
                // reset; the box is still dismissed.
                if (target != nullptr && resetAction)
                    resetAction();

                dismiss();
            };

            if (showMidi)
            {
                // Whether a binding exists is read once, when the popup is built. The button text,
                // and what a click does (clear the binding or start learning), stay fixed for the
                // popup's life.
                const auto description = midiEngine->describeParameterBinding (paramID);
                const bool bound = description.isNotEmpty();
                prepareLabel (midiLabel, orNotBound (description));
                midiButton.setButtonText (bound ? "Remove MIDI Learn" : "MIDI Learn");
                prepareButton (midiButton);
                midiButton.onClick = [this, bound]
                {
                    if (target != nullptr)
                    {
                        if (bound)
                            midiEngine->clearParameterBinding (paramID);
                        else
                            midiEngine->startLearningParameter (paramID);
                    }

                    dismiss();
                };
            }

            if (showHotkey)
            {
                const auto description = hotkeyEngine->describeParameterBinding (paramID);
                const bool bound = description.isNotEmpty();
                prepareLabel (hotkeyLabel, orNotBound (description));
                hotkeyButton.setButtonText (bound ? "Remove Hotkey" : "Hotkey Learn");
                prepareButton (hotkeyButton);
                hotkeyButton.onClick = [this, bound]
                {
                    if (target != nullptr)
                    {
                        if (bound)
                            hotkeyEngine->clearParameterBinding (paramID);
                        else
                            hotkeyEngine->startLearningParameter (paramID);
                    }

                    dismiss();
                };
            }

            // The size comes from popupHeight, so RightClickReset::popupHeight gives the height
            // this content is built with.
            setSize (RightClickReset::popupWidth, RightClickReset::popupHeight (showMidi, showHotkey));
        }

        void resized() override
        {
            // Layout inside an 8 px margin: the reset button is 26 px tall; each section adds an 8
            // px gap, a 16 px label and a 26 px button.
            auto area = getLocalBounds().reduced (8);
            resetButton.setBounds (area.removeFromTop (26));

            auto placeSection = [&area] (juce::Label& label, juce::Button& button)
            {
                area.removeFromTop (8);
                label.setBounds (area.removeFromTop (16));
                button.setBounds (area.removeFromTop (26));
            };

            if (showMidi)
                placeSection (midiLabel, midiButton);

            if (showHotkey)
                placeSection (hotkeyLabel, hotkeyButton);
        }

        void lookAndFeelChanged() override
        {
            // Red, lightened on a dark panel or deepened on a light one so it reads.
            resetButton.setColour (juce::TextButton::textColourOffId,
                                   firstReadableColour (findColour (ZorvikLookAndFeel::themePanelColourId),
                                                        { juce::Colour (0xFFFF0000), juce::Colour (0xFFFF5C5C), juce::Colour (0xFFB00000) },
                                                        textContrast));

            // Both labels get the dim text colour, whether or not their section is shown.
            for (auto* label : { &midiLabel, &hotkeyLabel })
                label->setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeReadableDimTextColourId));
        }

    private:
        void prepareButton (juce::TextButton& button)
        {
            // Clicking a row leaves the keyboard focus where it is, rather than moving it onto the
            // button.
            button.setWantsKeyboardFocus (false);
            button.setMouseClickGrabsKeyboardFocus (false);
            addAndMakeVisible (button);
        }

        void prepareLabel (juce::Label& label, const juce::String& text)
        {
            label.setText (text, juce::dontSendNotification);
            label.setJustificationType (juce::Justification::centred);
            label.setFont (juce::Font (10.0f));
            addAndMakeVisible (label);
        }

        void dismiss()
        {
            // The box closes on a later message, which also deletes this content.
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        }

        ControlButton resetButton { "RESET" };
        juce::Label midiLabel;
        ControlButton midiButton;
        juce::Label hotkeyLabel;
        ControlButton hotkeyButton;
        bool showMidi = false;
        bool showHotkey = false;

        juce::Component::SafePointer<juce::Component> target;
        std::function<void()> resetAction;
        // The engines are not checked when a row is clicked, so they must outlive the popup.
        MidiLearnEngine* midiEngine;
        HotkeyLearnEngine* hotkeyEngine;
        juce::String paramID;
    };

    // Turns off the slider's own popup menu and its double-click reset, leaving resetting to this
    // popup.
    void prepareSliderTarget (juce::Component& target)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&target))
        {
            slider->setPopupMenuEnabled (false);
            slider->setDoubleClickReturnValue (false, 0.0);
        }
    }
} // namespace

RightClickReset::RightClickReset (juce::Component& t, std::function<void()> reset)
    : RightClickReset (t, std::move (reset), nullptr, nullptr, {})
{
}

RightClickReset::RightClickReset (juce::Component& t, std::function<void()> reset,
                                  MidiLearnEngine* midi, HotkeyLearnEngine* hotkey, const juce::String& id)
    : target (&t), resetAction (std::move (reset)), midiEngine (midi), hotkeyEngine (hotkey), paramID (id)
{
    prepareSliderTarget (*target);
    // Listens to the target only, not its children; the target must outlive this object, since the
    // destructor reaches it through the raw pointer.
    target->addMouseListener (this, false);
}

RightClickReset::RightClickReset (juce::Component& t, std::function<void()> reset,
                                  MidiLearnEngine* midi, const juce::String& id)
    : RightClickReset (t, std::move (reset), midi, nullptr, id)
{
}

RightClickReset::~RightClickReset()
{
    // Closes any open box before detaching, so its rows never act for an owner that is gone.
    closePopup();
    target->removeMouseListener (this);
}

int RightClickReset::popupHeight (bool midiRows, bool hotkeyRows) noexcept
{
    // Example: with both sections shown the height is 40 + 56 + 56 = 152; with MIDI only it is 96.
    return resetOnlyHeight + (midiRows ? sectionHeight : 0) + (hotkeyRows ? sectionHeight : 0);
}

void RightClickReset::closePopup()
{
    // The box belongs to the modal manager and cannot be deleted here; leaving its
    // modal state hands it back to be deleted, and hiding it closes it at once.
    if (auto* box = openPopup.getComponent())
        PopupLaunch::closeBox (*box);

    // Cleared even when the box had already gone, so the next press starts with no popup recorded.
    openPopup = nullptr;
}

void RightClickReset::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // The press reaches this handler after the control's own handling: only our own
    // slider type ignores it, where a plain slider would already have jumped to the
    // mouse and written its parameter.
    jassert (dynamic_cast<juce::Slider*> (target) == nullptr || dynamic_cast<ControlSlider*> (target) != nullptr);

    // A second right press replaces the open box, so there is never more than one.
    closePopup();

    // The content gets its own copies of the reset action, the engine pointers and the parameter
    // ID.
    auto content = std::make_unique<RightClickPopupContent> (*target, resetAction, midiEngine, hotkeyEngine, paramID);
    // The box takes the focus; the editor gets it back when the box closes, so the
    // hot-keys (and a key being learned) work at once.
    openPopup = &PopupLaunch::openCallOutBox (std::move (content), *target);
}
