#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/ControlButton.h"
#include "widgets/ControlSlider.h"

class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

/** The settings of one soundboard pad, shown in a call-out box when a pad is
    right-clicked: playback mode, retrigger option, volume, MIDI and hot-key
    learning, and emptying the pad. Every change acts at once.

    The panel holds plain pointers to the engines. Its owner calls detach() when it
    goes away, after which every handler does nothing, so a box still on screen can
    never reach an engine or view that is gone. */
class SoundboardPadOptionsPanel : public juce::Component,
                                  private juce::ChangeListener
{
public:
    static constexpr int panelWidth = 240;
    static constexpr int panelHeight = 762;

    SoundboardPadOptionsPanel();
    ~SoundboardPadOptionsPanel() override;

    /** Fills the panel for one pad; called once, before the panel is shown. */
    void setPad (int pad, const juce::String& title, SoundboardEngine* soundboard,
                 MidiLearnEngine* midi, HotkeyLearnEngine* hotkeys);

    /** Forgets the engines and closes the hold warning; the panel is inert after. */
    void detach();

    /** Asks the call-out box holding the panel, if any, to close. */
    void closeCallOutBox();

    /** While the panel waits for a hotkey, the key pressed goes here, as it would
        have gone to the editor without the box around the panel. */
    std::function<bool (const juce::KeyPress&)> onLearningKey;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    // The controls, for the owner's layout checks and for tests.
    juce::Label titleLabel;
    juce::Label problemLabel;     // why the pad's file is not loaded; hidden when there is nothing to tell
    juce::Label playbackCaption;
    juce::OwnedArray<ControlButton> modeButtons;
    juce::Label retriggerCaption;
    juce::OwnedArray<ControlButton> retriggerButtons;
    juce::Label retriggerNote;
    juce::Label volumeCaption;
    ControlSlider volumeSlider;
    juce::Label midiCaption;
    juce::Label midiBindingLabel;
    ControlButton midiLearnButton { "Learn MIDI Note" };
    ControlButton midiClearButton { "Clear MIDI Binding" };
    juce::Label hotkeyCaption;
    juce::Label hotkeyBindingLabel;
    ControlButton hotkeyLearnButton { "Learn Hotkey" };
    ControlButton hotkeyClearButton { "Clear Hotkey Binding" };
    ControlButton clearPadButton { "Clear Pad" };
    ControlButton doneButton { "Done" };

    /** The "Hotkey + Hold Mode" question while it is open, else null. */
    juce::AlertWindow* getHoldWarning() const noexcept  { return holdWarning.get(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();
    void updateRetriggerEnablement();
    bool hasPad() const noexcept;

    void modeChosen (int mode);
    void learnHotkeyClicked();
    void showHoldWarning();
    void armHotkeyLearning();
    void takeKeys();

    int padIndex = -1;
    SoundboardEngine* soundboard = nullptr;
    MidiLearnEngine* midiLearnEngine = nullptr;
    HotkeyLearnEngine* hotkeyLearnEngine = nullptr;
    std::unique_ptr<juce::AlertWindow> holdWarning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPadOptionsPanel)
};
