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
    label.setColour (juce::Label::textColourId, getThemeLabelColour());
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    addThemeListener (this);
}

RotaryKnob::~RotaryKnob()
{
    removeThemeListener (this);
}

void RotaryKnob::resized()
{
    if (label.getText().isEmpty())
    {
        slider.setBounds (getLocalBounds());
        return;
    }

    auto area = getLocalBounds();
    label.setBounds (area.removeFromBottom (16));
    slider.setBounds (area);
}

void RotaryKnob::changeListenerCallback (juce::ChangeBroadcaster*)
{
    label.setColour (juce::Label::textColourId, captionColour());
    repaint();
}

void RotaryKnob::setCaptionColourSource (std::function<juce::Colour()> source)
{
    captionColourSource = std::move (source);
    label.setColour (juce::Label::textColourId, captionColour());
}

juce::Colour RotaryKnob::captionColour() const
{
    return captionColourSource ? captionColourSource() : getThemeLabelColour();
}

void RotaryKnob::setLabelFontSize (float height)
{
    label.setFont (juce::Font (height));
}

void RotaryKnob::setAccentColour (juce::Colour colour)
{
    if (colour.getAlpha() != 0)
        slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    else
        slider.removeColour (juce::Slider::rotarySliderFillColourId);

    slider.repaint();
    repaint();
}
