#pragma once

#include "MasterPreset.h"

#include <array>

// The 49 master presets that ship with ZORVIK, in five categories ("Core", "Genres",
// "Performance", "Character", "Artist", in that order). Nobody can change or delete
// them; the user can only capture their sound under a new name.

/** The factory list, built on first use (thread-safe) and never changed. */
const std::vector<MasterPreset>& getFactoryPresets();

/** Fills the list with the 49 factory presets in menu order, replacing its content. */
void buildFactoryPresets (std::vector<MasterPreset>& presets);

/** Appends one factory preset: the values pair up with the stored parameter IDs in
    stored order. Switches are stored as 0 or 1 and the delay rate as a whole number;
    the reverb switch is always on and the Texture stage always before the Atmosphere. */
void addFactoryPreset (std::vector<MasterPreset>& presets, const juce::String& category, const juce::String& name,
                       int controlIndex, int characterIndex, int atmosphereIndex, int textureIndex,
                       const std::array<float, 28>& values);
