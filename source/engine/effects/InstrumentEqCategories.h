#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One band of an instrument category: where it sits and what kind of filter it is. */
struct InstrumentEqBandSpec
{
    enum Type { peak = 0, lowShelf = 1, highShelf = 2 };

    juce::String name;
    float frequency = 1000.0f;
    float q = 0.7f;
    int type = peak;
};

/** An instrument category of the instrument equaliser, with three to seven bands. */
struct InstrumentEqCategory
{
    juce::String name;
    std::vector<InstrumentEqBandSpec> bands;
};

/** The fixed table of instrument categories; a category's number is its position.
    Built on the first call (thread-safe), read-only afterwards, so the audio thread
    and the editor may both read it. */
const std::vector<InstrumentEqCategory>& getInstrumentEqCategories();
