/*
 * Loads and saves the two settings-folder stores: the user master presets as an array of preset
 * objects, and the favourite names as an array of strings. Loading reads through the store size
 * and depth limits, and anything that is not an array gives an empty list. Saving builds a fresh
 * array from the whole list and hands it to replaceStoreFile with isArray as its test, so a file
 * on disk that does not parse to an array is set aside before it is overwritten.
 */
#include "MasterPresetStores.h"

#include "PresetFiles.h"
#include "engine/DataFiles.h"

namespace
{
    // The test both stores share: a file counts as readable only when it parses to an array, which
    // is exactly what the loaders accept.
    bool isArray (const juce::var& value)  { return value.isArray(); }
} // namespace

juce::File getUserPresetsFile()      { return getSettingsFile ("masterPresets.json"); }
juce::File getFavoritePresetsFile()  { return getSettingsFile ("favoritePresets.json"); }

std::vector<MasterPreset> loadUserPresets()
{
    std::vector<MasterPreset> presets;

    const auto json = PresetFiles::readStoreFile (getUserPresetsFile());

    if (const auto* elements = json.getArray())
    {
        // One preset is pushed per element, so the reserve is exact.
        presets.reserve ((size_t) elements->size());

        for (const auto& element : *elements)
            presets.push_back (masterPresetFromJson (element));
    }

    return presets;
}

bool saveUserPresets (const std::vector<MasterPreset>& presets)
{
    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated ((int) presets.size());

    for (const auto& preset : presets)
        elements.add (masterPresetToJson (preset));

    return PresetFiles::replaceStoreFile (getUserPresetsFile(), elements, isArray);
}

juce::StringArray loadFavoritePresets()
{
    juce::StringArray names;

    const auto json = PresetFiles::readStoreFile (getFavoritePresetsFile());

    if (const auto* elements = json.getArray())
        for (const auto& element : *elements)
            names.add (PresetFiles::removeControlCharacters (PresetFiles::toText (element)));

    return names;
}

bool saveFavoritePresets (const juce::StringArray& names)
{
    juce::Array<juce::var> elements;

    for (const auto& name : names)
        elements.add (name);

    return PresetFiles::replaceStoreFile (getFavoritePresetsFile(), elements, isArray);
}
