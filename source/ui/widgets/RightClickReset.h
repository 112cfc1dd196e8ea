#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MidiLearnEngine;
class HotkeyLearnEngine;

/** Gives one control a right-click popup: "RESET", which runs the control's reset
    action, and for a control bound to a parameter the rows that arm or remove MIDI
    learn and hot-key learn for it. The popup is a call-out box on the desktop; it is
    closed when this handler goes, and its rows act only while the control exists.
    The owner deletes the handler before the control. A knob is given its inner slider;
    a slider must be a ControlSlider, which leaves the right press to this handler. When
    the popup closes, the keyboard focus goes back to the editor. */
class RightClickReset : public juce::MouseListener
{
public:
    /** Reset row only. */
    RightClickReset (juce::Component& target, std::function<void()> resetAction);

    /** Reset, MIDI learn and hot-key learn for the parameter. */
    RightClickReset (juce::Component& target, std::function<void()> resetAction,
                     MidiLearnEngine* midiEngine, HotkeyLearnEngine* hotkeyEngine, const juce::String& paramID);

    /** Reset and MIDI learn only. */
    RightClickReset (juce::Component& target, std::function<void()> resetAction,
                     MidiLearnEngine* midiEngine, const juce::String& paramID);

    ~RightClickReset() override;

    void mouseDown (const juce::MouseEvent&) override;

    /** The popup while it is open, else null. */
    juce::CallOutBox* getOpenPopup() const noexcept     { return openPopup.getComponent(); }

    /** Closes the popup if it is open. */
    void closePopup();

    static constexpr int popupWidth = 175;
    /** 40 px for the reset row, 56 px more for each learn section. */
    static int popupHeight (bool midiRows, bool hotkeyRows) noexcept;

private:
    juce::Component* target;
    std::function<void()> resetAction;
    MidiLearnEngine* midiEngine = nullptr;
    HotkeyLearnEngine* hotkeyEngine = nullptr;
    juce::String paramID;

    juce::Component::SafePointer<juce::CallOutBox> openPopup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickReset)
};
