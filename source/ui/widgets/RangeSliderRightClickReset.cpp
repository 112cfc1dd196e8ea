/*
 * Resets one thumb of a two-value slider on a right press, with no popup. It maps the press's x
 * position linearly onto the slider's range and picks the nearer thumb. Then it sets that thumb to
 * its default and sends the notification asynchronously.
 */
#include "RangeSliderRightClickReset.h"

RangeSliderRightClickReset::RangeSliderRightClickReset (juce::Slider& s, double lower, double upper)
    : slider (&s), lowerDefault (lower), upperDefault (upper)
{
    // Listens to the slider itself only, not its children; the slider must outlive this listener,
    // since the destructor reaches it through the raw pointer.
    slider->addMouseListener (this, false);
}

RangeSliderRightClickReset::~RangeSliderRightClickReset()
{
    slider->removeMouseListener (this);
}

void RangeSliderRightClickReset::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // In double precision, so a click half-way between the thumbs is a tie.
    const double width = slider->getWidth() < 2 ? 1.0 : (double) slider->getWidth();
    // Example: width 200, press at x = 50, so p = 0.25 and range 0..1 gives v = 0.25. With thumbs
    // at 0.2 and 0.8 the distances are 0.05 and 0.55, so the lower thumb resets.
    const double p = juce::jlimit (0.0, 1.0, (double) e.getEventRelativeTo (slider).position.x / width);
    const auto range = slider->getRange();
    const double v = range.getStart() + range.getLength() * p;

    // The other thumb is never nudged, and a tie resets the lower thumb.
    if (std::abs (v - slider->getMinValue()) <= std::abs (v - slider->getMaxValue()))
        slider->setMinValue (lowerDefault, juce::sendNotificationAsync, false);
    else
        slider->setMaxValue (upperDefault, juce::sendNotificationAsync, false);
}
