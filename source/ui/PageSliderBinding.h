#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "widgets/HoverInfoAttachment.h"
#include "widgets/RightClickReset.h"

/** What every slider and knob of a module page carries: an attachment to its
    parameter, its help text and a right-click popup whose "RESET" moves the slider
    to the reset value, which the attachment then writes. Destroyed before the
    slider it serves. */
class PageSliderBinding
{
public:
    /** The help text is shown while the mouse is over hoverArea (a knob, or the
        slider itself); the reset popup opens on the slider. */
    PageSliderBinding (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
                       juce::Slider& slider, juce::Component& hoverArea,
                       HoverInfoTarget& hoverTarget, const juce::String& helpText,
                       double resetValue);

private:
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;
    HoverInfoAttachment hover;
    RightClickReset reset;

    JUCE_DECLARE_NON_COPYABLE (PageSliderBinding)
};
