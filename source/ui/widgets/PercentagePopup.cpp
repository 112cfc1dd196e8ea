#include "PercentagePopup.h"

#include "ControlSlider.h"

juce::String percentageText (double value, juce::Range<double> range)
{
    int percent = 0;

    if (range.getEnd() > range.getStart())
        percent = juce::roundToInt (std::round ((value - range.getStart()) * 100.0 / range.getLength()));

    return juce::String (percent) + "%";
}

void enablePercentagePopup (ControlSlider& slider)
{
    slider.setPopupDisplayEnabled (true, false, nullptr, 2000);
    slider.setNumDecimalPlacesToDisplay (0);

    // The range is read at each call, so after an attachment has given the slider its
    // parameter's range the text is the position within that range. A parameter
    // attachment replaces a slider's text function, so the slider keeps the rule in
    // itself instead.
    slider.setShowsPercentage (true);
}
