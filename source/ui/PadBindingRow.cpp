/*
 * Builds a pad-binding row from its Texts and forwards button clicks to the owner's onLearn and
 * onClear, while the owner drives the label through showBinding and showWaiting. resized stacks
 * the parts to a total of rowHeight.
 */
#include "PadBindingRow.h"

#include "ZorvikLookAndFeel.h"

PadBindingRow::PadBindingRow (Texts texts)
    : learnButton (texts.learn), clearButton (texts.clear), waitingText (texts.waiting)
{
    caption.setText (texts.caption, juce::dontSendNotification);
    caption.setFont (juce::Font (10.0f, juce::Font::bold));
    addAndMakeVisible (caption);

    bindingLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    bindingLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (bindingLabel);

    learnButton.setTooltip (texts.learnTooltip);
    // The callbacks are checked at click time, so they may be set after construction or left
    // empty.
    learnButton.onClick = [this] { if (onLearn) onLearn(); };
    addAndMakeVisible (learnButton);

    clearButton.onClick = [this] { if (onClear) onClear(); };
    addAndMakeVisible (clearButton);

    // The row starts out showing "Not bound".
    showBinding ({});
}

void PadBindingRow::showBinding (const juce::String& description)
{
    bindingLabel.setText (description.isEmpty() ? juce::String ("Not bound") : description, juce::dontSendNotification);
}

void PadBindingRow::showWaiting()
{
    bindingLabel.setText (waitingText, juce::dontSendNotification);
}

void PadBindingRow::lookAndFeelChanged()
{
    bindingLabel.setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeReadableDimTextColourId));
}

void PadBindingRow::resized()
{
    auto area = getLocalBounds();
    // Each row is clamped to the height left, so a short row cuts off the lower parts instead of
    // going negative.
    const auto row = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    caption.setBounds (row (16));
    bindingLabel.setBounds (row (18));
    learnButton.setBounds (row (26));
    row (4);
    clearButton.setBounds (row (26));
}
