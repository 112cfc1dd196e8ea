#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How presets read and write parameters, in each parameter's own units (dB, percent,
// seconds, a choice index, 0 or 1 for a switch). Every preset, module-preset and
// instrument-EQ operation goes through these two rules. Message thread only.

/** The parameter's value in its own units: the normalised value clamped to 0-1,
    mapped through the range and snapped to a legal value. A choice gives its index,
    a switch 0 or 1. */
float getPlainParameterValue (const juce::RangedAudioParameter& parameter);

/** Snaps the value to a legal value of the parameter's range (a value outside it ends
    at the nearer limit), normalises it and sets it with host notification. No change
    gesture surrounds it. A value that is not a number is ignored. */
void setPlainParameterValue (juce::RangedAudioParameter& parameter, float value);

/** The same for the parameter with this ID; false, changing nothing, when the tree
    has no such parameter. */
bool setPlainParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float value);
