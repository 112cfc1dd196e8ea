#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "PadBindingRow.h"
#include "widgets/ControlButton.h"
#include "widgets/ControlSlider.h"

class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

/** The settings of one soundboard pad, shown in a call-out box when a pad is
    right-clicked: playback mode, retrigger option, volume, MIDI and hot-key
    learning, and emptying the pad. Every change acts at once. A hot-key armed here
    is the next key the editor gets once the box has closed: while the box is open it
    keeps the keyboard, and Escape closes it.

    The panel holds plain pointers to the engines. Its owner calls detach() when it
    goes away, after which every handler does nothing, so a box still on screen can
    never reach an engine or view that is gone. */
class SoundboardPadOptionsPanel : public juce::Component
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

    void paint (juce::Graphics&) override;
    void resized() override;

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
    PadBindingRow midiRow { { "MIDI", "Learn MIDI Note",
                              "Click, then send a Note On from your MIDI controller -- that note becomes this pad's trigger",
                              "Clear MIDI Binding", "Waiting for a MIDI note..." } };
    PadBindingRow hotkeyRow { { "HOTKEY", "Learn Hotkey", "Click, then press a key -- that key becomes this pad's trigger",
                                "Clear Hotkey Binding", "Waiting for a key press..." } };
    ControlButton clearPadButton { "Clear Pad" };
    ControlButton doneButton { "Done" };

    /** The "Hotkey + Hold Mode" question while it is open, else null. */
    juce::AlertWindow* getHoldWarning() const noexcept  { return holdWarning.get(); }

private:
    void lookAndFeelChanged() override;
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
