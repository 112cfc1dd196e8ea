#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The full-width editor of the Instrument channel's equaliser, shown in place of the
    stage view. Holds no controls yet. */
class InstrumentEqView : public juce::Component
{
public:
    explicit InstrumentEqView (juce::AudioProcessorValueTreeState&) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentEqView)
};
