#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PageSliderBinding.h"
#include "widgets/ControlButton.h"
#include "widgets/RotaryKnob.h"

/** The page of the Texture module: one Amount knob, whose meaning depends on the
    type picked in the frame's preset selector, and the choice of running before or
    after the Atmosphere module. */
class TextureContent : public juce::Component
{
public:
    TextureContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);
    ~TextureContent() override;

    void resized() override;

    RotaryKnob amountKnob { "Amount", true };
    ControlButton preButton { "Pre atmosphere" };
    ControlButton postButton { "Post atmosphere" };

private:
    void lookAndFeelChanged() override;
    void showPosition (bool postAtmosphere);

    std::unique_ptr<PageSliderBinding> amountBinding;
    std::unique_ptr<juce::ParameterAttachment> positionAttachment;
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextureContent)
};
