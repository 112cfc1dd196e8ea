#pragma once

#include "MasterPreset.h"

// The user's master presets ("masterPresets.json", an array of preset objects) and
// the favourite preset names ("favoritePresets.json", an array of strings) in the
// settings folder. Each is read once when an editor opens and rewritten whole after
// every change. Message thread only.

juce::File getUserPresetsFile();
juce::File getFavoritePresetsFile();

/** Every preset of the store in file order, each a user preset. Nothing is checked,
    de-duplicated or limited; an element that is not an object reads as "Untitled".
    A missing or unreadable file, or one that is not an array, gives an empty list. */
std::vector<MasterPreset> loadUserPresets();

/** Rewrites the store with the list in order. A failed write leaves the old file as it
    was and returns false; callers may ignore the result. */
bool saveUserPresets (const std::vector<MasterPreset>& presets);

/** Every element of the favourites array as text (a number in its decimal form),
    in file order, nothing filtered. Anything else gives an empty list. */
juce::StringArray loadFavoritePresets();

/** Rewrites the favourites with the names in order; false when the write failed. */
bool saveFavoritePresets (const juce::StringArray& names);
