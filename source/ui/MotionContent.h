#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PageSliderBinding.h"
#include "widgets/RotaryKnob.h"

/** The page of the Motion module: one Amount knob, whose meaning depends on the
    type picked in the frame's preset selector. */
class MotionContent : public juce::Component
{
public:
    MotionContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);
    ~MotionContent() override;

    void resized() override;

    RotaryKnob amountKnob { "Amount", true };

private:
    void lookAndFeelChanged() override;

    std::unique_ptr<PageSliderBinding> amountBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionContent)
};
