#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ControlSlider.h"

/** A knob with a caption under it. The owner attaches `slider` to a parameter and may
    give it an accent of its own; the caption follows the theme. */
class RotaryKnob : public juce::Component
{
public:
    RotaryKnob (const juce::String& caption, bool largeLabel);
    ~RotaryKnob() override;

    void resized() override;
    void lookAndFeelChanged() override;

    void setLabelFontSize (float height);

    /** The colour of the value arc, pointer and tip; a fully transparent colour returns
        the knob to the theme's accent. */
    void setAccentColour (juce::Colour colour);

    /** Where the caption's colour comes from, now and after every theme change: the
        look-and-feel's label colour unless an owner that draws its own background says else. */
    void setCaptionColourSource (std::function<juce::Colour()> source);

    /** The knob itself; public so owners attach it and set its colours. */
    ControlSlider slider;
    /** The caption under the knob. */
    juce::Label label;
    const bool largeLabel;

private:
    std::function<juce::Colour()> captionColourSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};
