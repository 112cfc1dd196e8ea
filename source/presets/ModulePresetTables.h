#pragma once

#include "MasterPreset.h"

// The five module-preset tables. Each entry sets its module's curve or type choice to
// the entry's own position; an Atmosphere entry also sets the reverb decay, before
// the curve. Entry names are the choice texts of that parameter, in the same order,
// so a selector position, a master preset's index and the choice value all agree.

std::vector<ModulePreset> makeControlModulePresets();
std::vector<ModulePreset> makeCharacterModulePresets();
std::vector<ModulePreset> makeAtmosphereModulePresets();
std::vector<ModulePreset> makeTextureModulePresets();
std::vector<ModulePreset> makeMotionModulePresets();

/** Sets the entry's values in list order by their own units (snapped, normalised,
    host notified). A value whose parameter the tree does not know is skipped. */
void applyModulePreset (juce::AudioProcessorValueTreeState& tree, const ModulePreset& preset);
