/*
 * Builds a page slider's parameter attachment, hover help and right-click reset, in member order.
 */
#include "PageSliderBinding.h"

PageSliderBinding::PageSliderBinding (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
                                      juce::Slider& slider, juce::Component& hoverArea,
                                      HoverInfoTarget& hoverTarget, const juce::String& helpText,
                                      double resetValue)
    : attachment (state, paramID, slider),
      hover (hoverArea, hoverTarget, helpText),
      reset (slider, [safeSlider = juce::Component::SafePointer<juce::Slider> (&slider), resetValue]
             {
                 // SafePointer makes the reset a no-op once the slider is gone; the async value
                 // change then reaches the attachment.
                 if (safeSlider != nullptr)
                     safeSlider->setValue (resetValue, juce::sendNotificationAsync);
             })
{
}
