#pragma once

#include "BindingType.h"

/** One controller or note, on one MIDI channel or on any, mapped to one target. */
struct MidiBinding
{
    int type = BindingType::parameter;  // BindingType
    int channel = 0;                    // 0 matches any channel, else 1-16
    bool isNoteOn = false;              // true: a note binding; false: a controller binding
    int ccOrNote = 0;                   // controller or note number
    juce::String paramID;               // the target parameter; empty for a pad binding
    int padIndex = -1;                  // the target pad 0-11; -1 for a parameter binding
};
