#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CutRangeAttachment.h"
#include "PageSliderBinding.h"
#include "widgets/AirCharacterSwitch.h"
#include "widgets/ControlSlider.h"
#include "widgets/RangeSliderRightClickReset.h"

/** The page of the Character module: the Low, Mid and High bands, the Air+ amount
    with its Modern/Vintage switch, and the low and high cut on one two-value slider.
    The equaliser curve is picked in the module frame's preset selector. */
class CharacterContent : public juce::Component
{
public:
    CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);
    ~CharacterContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    enum Band { low = 0, mid, high, air, numBands };

    std::array<ControlSlider, numBands> bandSliders;
    ControlSlider cutSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    AirCharacterSwitch airSwitch;
    std::array<juce::Label, numBands> bandCaptions;
    juce::Label lowCutCaption { {}, "Low Cut" }, highCutCaption { {}, "High Cut" };
    juce::Label modernCaption { {}, "M" }, vintageCaption { {}, "V" };

private:
    void lookAndFeelChanged() override;

    juce::Line<float> divider;

    std::array<std::unique_ptr<PageSliderBinding>, numBands> bandBindings;
    std::unique_ptr<CutRangeAttachment> cutAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> airSwitchAttachment;
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    std::unique_ptr<RangeSliderRightClickReset> cutReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CharacterContent)
};
