#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PageSliderBinding.h"
#include "ValueBoxBinding.h"
#include "widgets/ControlSlider.h"
#include "widgets/ControlButton.h"
#include "widgets/DragValueBox.h"
#include "widgets/RotaryKnob.h"

/** The page of the Control module: the noise gate, the compressor with its Color
    amount, and the de-esser with its frequency and listen switch. The compressor
    curve is picked in the module frame's preset selector. */
class ControlContent : public juce::Component,
                       private juce::Timer
{
public:
    ControlContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);
    ~ControlContent() override;

    void resized() override;

    ControlSlider gateSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    RotaryKnob compressorKnob { "Compressor", true };
    DragValueBox colorBox { false };
    RotaryKnob deesserKnob { "De-esser", false };
    DragValueBox freqBox { false };
    ControlButton listenButton { "L" };
    juce::Label gateCaption { {}, "Gate" };

private:
    void timerCallback() override;
    void lookAndFeelChanged() override;

    std::unique_ptr<PageSliderBinding> gateBinding, compressorBinding, deesserBinding;
    std::unique_ptr<ValueBoxBinding> colorBinding, freqBinding;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> listenAttachment;
    std::unique_ptr<HoverInfoAttachment> listenHover;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlContent)
};
