#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class HoverInfoTarget;

/** The module's page inside its frame. Holds no controls yet. */
class AtmosphereContent : public juce::Component
{
public:
    AtmosphereContent (HoverInfoTarget&, juce::AudioProcessorValueTreeState&) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtmosphereContent)
};
