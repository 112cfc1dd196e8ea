#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "InstrumentContent.h"

class HoverInfoTarget;
class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

/** The live-performance view: soundboard pads, the Vocal Effects and Instrument
    frames, and a free column where the main view puts its Atmosphere frame while
    stage mode is on (atmosphereSlot, in this view's coordinates). */
class StageView : public juce::Component
{
public:
    StageView (juce::AudioProcessorValueTreeState& tree, HoverInfoTarget& hoverTarget, SoundboardEngine&,
               MidiLearnEngine& midiLearnEngine, HotkeyLearnEngine&)
        : instrumentContent (hoverTarget, tree, midiLearnEngine)
    {
        addAndMakeVisible (instrumentContent);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff0d0e12));
    }

    void resized() override
    {
        auto inner = getLocalBounds().reduced (12);
        const auto unit = inner.getWidth() / 5;
        inner.removeFromLeft (2 * unit);
        inner.removeFromLeft (unit);
        atmosphereSlot = inner.removeFromLeft (unit).reduced (4);
        instrumentContent.setBounds (inner.reduced (4));
    }

    InstrumentContent instrumentContent;
    juce::Rectangle<int> atmosphereSlot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageView)
};
