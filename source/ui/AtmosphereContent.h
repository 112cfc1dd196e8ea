#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CutRangeAttachment.h"
#include "PageSliderBinding.h"
#include "ValueBoxBinding.h"
#include "widgets/ControlSlider.h"
#include "widgets/ControlButton.h"
#include "widgets/DragValueBox.h"
#include "widgets/RangeSliderRightClickReset.h"
#include "widgets/RotaryKnob.h"

/** The page of the Atmosphere module: the reverb (on, amount, decay, ducking) on the
    left, the tempo delay (on, amount, note rate, stereo, ducking) on the right, and
    the low and high cut of their combined wet signal along the bottom. The reverb
    curve is picked in the module frame's preset selector; the delay follows the
    tempo of the top bar. */
class AtmosphereContent : public juce::Component,
                          private juce::Timer
{
public:
    AtmosphereContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);
    ~AtmosphereContent() override;

    void resized() override;

    ControlButton reverbOnButton { "On" };
    RotaryKnob reverbKnob { "Reverb", true };
    DragValueBox decayBox { false };
    ControlSlider reverbDuckingSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    ControlButton delayOnButton { "On" };
    RotaryKnob delayKnob { "Delay", true };
    DragValueBox rateBox { true };
    ControlButton stereoButton { "St" };
    ControlSlider delayDuckingSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    ControlSlider cutSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Label reverbDuckingCaption, delayDuckingCaption;
    juce::Label lowCutCaption { {}, "Low Cut" }, highCutCaption { {}, "High Cut" };

    /** "Ducking  40%": the caption under a ducking slider. */
    static juce::String duckingText (double percent);

private:
    void timerCallback() override;
    void lookAndFeelChanged() override;
    /** Lays out one column's on switch, knob and ducking slider; returns the row
        between knob and ducking that holds the column's value box. */
    juce::Rectangle<int> layOutColumn (juce::Rectangle<int> column, juce::Button& onButton, RotaryKnob& knob,
                                       juce::Label& duckingCaption, juce::Slider& duckingSlider);

    std::unique_ptr<PageSliderBinding> reverbBinding, reverbDuckingBinding, delayBinding, delayDuckingBinding;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> reverbOnAttachment, delayOnAttachment, stereoAttachment;
    std::unique_ptr<ValueBoxBinding> decayBinding, rateBinding;
    std::unique_ptr<CutRangeAttachment> cutAttachment;
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    std::unique_ptr<RangeSliderRightClickReset> cutReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtmosphereContent)
};
