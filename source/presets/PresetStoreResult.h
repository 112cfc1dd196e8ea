#pragma once

#include <juce_core/juce_core.h>

/** What a change to a preset store came to, for the editor to report. */
enum class PresetStoreOutcome
{
    changed,        // done, and the store was written
    writeFailed,    // done in memory, but the store file could not be written
    nothingToDo,    // an empty name, nothing selected, or not a user preset
    limitReached,   // the user list already holds the most presets it may
    rejected        // an import that is not a usable preset file
};

struct PresetStoreResult
{
    PresetStoreOutcome outcome = PresetStoreOutcome::nothingToDo;
    juce::String name;  // the name stored (made unique) or removed
    juce::File file;    // the store that could not be written
    juce::String limit; // for an import refused by a limit: which one, as a short phrase
};
