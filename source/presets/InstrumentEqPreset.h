#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** A named set of the seven instrument-EQ band gains (dB, band order) that belongs to
    one instrument category, kept by the category's name. Always seven gains, also for
    a category with fewer bands: the extra gains are carried along. */
struct InstrumentEqPreset
{
    juce::String name;
    juce::String category;
    std::array<float, 7> bands {};
};

/** { "name", "category", "bands": [seven numbers] } in that order. */
juce::var instrumentEqPresetToJson (const InstrumentEqPreset& preset);

/** Every property optional: a missing name reads as "Untitled", a missing category as
    empty; the first seven numbers of "bands" fill the gains, missing ones stay 0.
    Control characters are removed from name and category. */
InstrumentEqPreset instrumentEqPresetFromJson (const juce::var& json);

// "instrumentEqPresets.json" holds the presets of every category as one array;
// "instrumentEqLastUsed.json" one object mapping a category name to the seven gains
// it had when the user last left it. Message thread only.

juce::File getInstrumentEqPresetsFile();
juce::File getInstrumentEqLastUsedFile();

/** Every preset in file order, nothing filtered or limited; an unreadable file or one
    that is not an array gives an empty list. */
std::vector<InstrumentEqPreset> loadInstrumentEqPresets();

/** Rewrites the preset store with the list in order; false when the write failed. */
bool saveInstrumentEqPresets (const std::vector<InstrumentEqPreset>& presets);

/** The gains last left in this category (the name compared exactly, case included);
    seven zeros when there are none. A shorter entry leaves the remaining gains 0. */
std::array<float, 7> loadInstrumentEqLastUsed (const juce::String& category);

/** Stores the category's gains: an existing entry keeps its place, a new one goes last,
    every other entry is kept as it was. A file that is not such an object is replaced
    by one holding only this category. False when the write failed. */
bool saveInstrumentEqLastUsed (const juce::String& category, const std::array<float, 7>& gains);
