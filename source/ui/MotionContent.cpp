/*
 * Builds the Motion page's one knob, bound to the motion amount parameter with help text and a
 * reset to 0, and reapplies the Motion accent on each look-and-feel change.
 */
#include "MotionContent.h"

#include "PageStyle.h"
#include "Themes.h"
#include "engine/ParamIDs.h"

MotionContent::MotionContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state)
{
    amountKnob.slider.setRange (0.0, 100.0);
    addAndMakeVisible (amountKnob);
    amountBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::motion_amount, amountKnob.slider, amountKnob, hoverTarget,
        "Amount -- effect intensity; what it controls depends on the selected preset", 0.0);
    PageStyle::applyModuleAccent (PageStyle::motion, { &amountKnob.slider });
}

MotionContent::~MotionContent()
{
}

void MotionContent::lookAndFeelChanged()
{
    PageStyle::applyModuleAccent (PageStyle::motion, { &amountKnob.slider });
}

void MotionContent::resized()
{
    // The knob is the largest centred square with 4 px spare: 200 x 120 gives 116 px at x 42, y 2.
    const auto side = juce::jmax (0, juce::jmin (getWidth(), getHeight()) - 4);
    amountKnob.setBounds ((getWidth() - side) / 2, (getHeight() - side) / 2, side, side);
}
