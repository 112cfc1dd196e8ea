#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "InstrumentContent.h"
#include "ModuleFrame.h"
#include "engine/soundboard/PadFileLoader.h"
#include "SoundboardPad.h"
#include "SoundboardPadOptionsPanel.h"
#include "VocalEffectsContent.h"
#include "widgets/OwnedFileChooser.h"

class HoverInfoTarget;
class RightClickReset;
class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

/** The live-performance view: twelve soundboard pads in a 3 x 4 grid, the "Vocal
    Effects" frame with the stage macros, a free column that the main view fills with
    its Atmosphere frame, and the "Instrument" frame.

    A click plays a pad, a release ends a HOLD pad, a click on an empty pad or a drop
    loads a sample (read on a background thread, the pad showing "Loading..."), and a
    right click opens the pad's options. A 66 ms timer keeps every pad's state in step
    with the engine, whoever started or loaded it (mouse, hot-key, MIDI, batch import).

    The view holds references to the engines, never ownership. What it opens on the
    desktop (the options box, the effects' right-click popups, the hold warning) is
    closed by its destructor. */
class StageView : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int timerPeriodMs = 66;

    /** Pads are loaded through the given loader, shared with everything else that
        loads pads (the processor's); without one the view makes its own. */
    StageView (juce::AudioProcessorValueTreeState& parameters, HoverInfoTarget& hoverTarget,
               SoundboardEngine& soundboard, MidiLearnEngine& midiLearnEngine,
               HotkeyLearnEngine& hotkeyLearnEngine, PadFileLoader* sharedLoader = nullptr);
    ~StageView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Loads a file into a pad in the background. */
    void assignFileToPad (int pad, const juce::File& file);

    /** Loads the first readable file among dropped paths, tried in order. */
    void assignDroppedFilesToPad (int pad, const juce::StringArray& paths);

    /** Opens the options panel of a pad in a call-out box beside it. */
    void showPadOptions (int pad);

    /** Closes the options box if it is open; the panel left on screen until the box
        goes is detached from the engines at once. */
    void closePadOptions();

    /** The panel that is open, or null. */
    SoundboardPadOptionsPanel* getOpenPadOptions() const noexcept  { return openOptionsPanel.getComponent(); }
    juce::CallOutBox* getOpenPadOptionsBox() const noexcept         { return openOptionsBox.getComponent(); }

    /** The options panel as it goes into its call-out box on a screen area of the
        given height: the panel itself when it fits, else a scrolling view of it no
        higher than the area allows, so every row (and "Done") stays reachable. */
    static std::unique_ptr<juce::Component> fitPadOptionsToHeight (std::unique_ptr<SoundboardPadOptionsPanel> panel,
                                                                   int availableHeight);

    /** Where the Atmosphere frame goes while it is a child of this view. */
    juce::Rectangle<int> atmosphereSlot;

    SoundboardPad& getPad (int pad) const            { return *pads[pad]; }
    const PadFileLoader& getPadFileLoader() const    { return padFileLoader; }
    RightClickReset& getInstrumentBypassReset()      { return *rightClickResets.getFirst(); }

    /** One pass of the state refresh the timer runs. */
    void refreshPadStates();

private:
    void timerCallback() override;
    void importFileForPad (int pad);
    bool isPadBusy (int pad) const noexcept;
    juce::String describePadForTitle (int pad) const;

    SoundboardEngine& soundboard;
    MidiLearnEngine& midiLearnEngine;
    HotkeyLearnEngine& hotkeyLearnEngine;

    std::unique_ptr<PadFileLoader> ownLoader;
    PadFileLoader& padFileLoader;
    juce::OwnedArray<SoundboardPad> pads;
    OwnedFileChooser fileChooser;

public:
    // The two pages and their frames; the main view wires the "EQ" button.
    VocalEffectsContent vocalEffectsContent;
    ModuleFrame vocalEffectsFrame;
    InstrumentContent instrumentContent;
    ModuleFrame instrumentFrame;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> instrumentOnAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> instrumentVolumeAttachment;
    juce::OwnedArray<RightClickReset> rightClickResets;

    juce::Component::SafePointer<juce::CallOutBox> openOptionsBox;
    juce::Component::SafePointer<SoundboardPadOptionsPanel> openOptionsPanel;
    int openOptionsPad = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageView)
};
