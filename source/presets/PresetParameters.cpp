/*
 * Converts between a parameter's normalised 0-1 value and its plain value, snapping to the range's
 * legal values both ways, with an ID lookup that reports when the tree has no such parameter.
 */
#include "PresetParameters.h"

#include <cmath>

float getPlainParameterValue (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}

void setPlainParameterValue (juce::RangedAudioParameter& parameter, float value)
{
    // A NaN is dropped before any range maths, so the parameter keeps its current value.
    if (std::isnan (value))
        return;

    const auto& range = parameter.getNormalisableRange();
    parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}

bool setPlainParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float value)
{
    auto* parameter = tree.getParameter (parameterId);

    if (parameter == nullptr)
        return false;

    setPlainParameterValue (*parameter, value);
    return true;
}
