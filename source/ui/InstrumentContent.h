#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class HoverInfoTarget;
class MidiLearnEngine;

/** The page inside the stage view's Instrument frame. Its "EQ" button opens the
    instrument-EQ view; the owner of the stage view sets the click action. */
class InstrumentContent : public juce::Component
{
public:
    InstrumentContent (HoverInfoTarget&, juce::AudioProcessorValueTreeState&, MidiLearnEngine&)
    {
        addAndMakeVisible (eqButton);
    }

    void resized() override
    {
        eqButton.setBounds (20, 0, juce::jmax (0, getWidth() - 40), juce::jmin (getHeight(), 32));
    }

    juce::TextButton eqButton { "EQ" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentContent)
};
