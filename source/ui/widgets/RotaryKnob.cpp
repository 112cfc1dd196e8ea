/*
 * Builds a knob from a ControlSlider with a caption label laid out under it. The slider runs from
 * 0 to 1 with no text box and starts at 0.5 without notifying anyone. The caption colour is pulled
 * from a stored source on every look-and-feel change. The accent colour is either set on the
 * slider or removed from it.
 */
#include "RotaryKnob.h"

#include "PercentagePopup.h"
#include "../Themes.h"

RotaryKnob::RotaryKnob (const juce::String& caption, bool large)
    : largeLabel (large)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (0.5, juce::dontSendNotification);
    addAndMakeVisible (slider);
    enablePercentagePopup (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (largeLabel ? 12.0f : 10.0f));
    // Presses on the caption go to the knob component rather than being taken by the label.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

RotaryKnob::~RotaryKnob() = default;

void RotaryKnob::resized()
{
    // An empty caption gives the whole area to the slider; otherwise the caption takes the bottom
    // 16 px and the slider takes the rest.
    if (label.getText().isEmpty())
    {
        slider.setBounds (getLocalBounds());
        return;
    }

    auto area = getLocalBounds();
    label.setBounds (area.removeFromBottom (16));
    slider.setBounds (area);
}

void RotaryKnob::lookAndFeelChanged()
{
    if (captionColourSource)
        label.setColour (juce::Label::textColourId, captionColourSource());
}

void RotaryKnob::setCaptionColourSource (std::function<juce::Colour()> source)
{
    captionColourSource = std::move (source);
    // Applies the new source at once instead of waiting for the next theme change.
    lookAndFeelChanged();
}

void RotaryKnob::setLabelFontSize (float height)
{
    label.setFont (juce::Font (height));
}

void RotaryKnob::setAccentColour (juce::Colour colour)
{
    // A fully transparent colour means no accent of its own: removing the colour lets the slider
    // fall back to the look-and-feel's fill colour.
    if (colour.getAlpha() != 0)
        slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    else
        slider.removeColour (juce::Slider::rotarySliderFillColourId);

    slider.repaint();
    repaint();
}
