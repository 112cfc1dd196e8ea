#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControlSlider;

/** While the slider is dragged, JUCE's value popup shows its value as a whole
    percentage of the slider's current range ("50%"). */
void enablePercentagePopup (ControlSlider& slider);

/** The text that popup shows for a value within a range: 0% for an empty range. */
juce::String percentageText (double value, juce::Range<double> range);
