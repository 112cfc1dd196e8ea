#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "widgets/ControlButton.h"
#include "widgets/ControlSlider.h"

class HoverInfoTarget;
class HoverInfoAttachment;
class RightClickReset;
class MidiLearnEngine;

/** The Instrument channel's page of the stage view: the "EQ" button that opens the
    instrument equaliser (its owner sets the click action) and the reverb mix. */
class InstrumentContent : public juce::Component
{
public:
    static constexpr double defaultReverbMix = 20.0;

    InstrumentContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                       MidiLearnEngine& midiLearnEngine);
    ~InstrumentContent() override;

    void resized() override;

    ControlButton eqButton { "EQ" };
    ControlSlider reverbSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label reverbCaption;

    const juce::OwnedArray<RightClickReset>& getRightClickResets() const noexcept  { return rightClickResets; }

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> reverbAttachment;
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    juce::OwnedArray<RightClickReset> rightClickResets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentContent)
};
