/*
 * Keeps the in-memory list of instrument-EQ presets. It changes the store by re-reading it,
 * editing the fresh list and writing it back, so edits made by another instance are kept. Both
 * save and remove end in store, which adopts the list even when the write fails. A refused save,
 * or a removal that finds nothing, still refreshes the list from the store.
 */
#include "InstrumentEqPresetLibrary.h"

#include "PresetFiles.h"
#include "PresetNames.h"

#include <cstring>

namespace
{
    /** Equal gains bit for bit, as a store read back returns them. */
    bool isSamePreset (const InstrumentEqPreset& a, const InstrumentEqPreset& b)
    {
        // memcmp compares the gains byte for byte, so 0.0 and -0.0 count as different and a NaN
        // matches an identical NaN, unlike comparing the floats with ==.
        return a.name == b.name && a.category == b.category
            && std::memcmp (a.bands.data(), b.bands.data(), sizeof (a.bands)) == 0;
    }
} // namespace

InstrumentEqPresetLibrary::InstrumentEqPresetLibrary()
    : presets (loadInstrumentEqPresets())
{
}

void InstrumentEqPresetLibrary::reload()
{
    presets = loadInstrumentEqPresets();
}

PresetStoreResult InstrumentEqPresetLibrary::store (std::vector<InstrumentEqPreset> fresh, const juce::String& name)
{
    // The list is kept even when the write fails, so the view still shows the change; the result
    // then names the store file.
    const bool written = saveInstrumentEqPresets (fresh);
    presets = std::move (fresh);
    return { written ? PresetStoreOutcome::changed : PresetStoreOutcome::writeFailed, name,
             written ? juce::File() : getInstrumentEqPresetsFile() };
}

PresetStoreResult InstrumentEqPresetLibrary::save (const juce::String& typedName, const juce::String& category,
                                                   const std::array<float, 7>& bands)
{
    const auto name = PresetNames::limit (PresetFiles::removeControlCharacters (typedName));

    if (name.isEmpty() || category.isEmpty())
        return {};

    auto fresh = loadInstrumentEqPresets();

    // The limit counts the presets of all categories together: with 30 stored in any mix of
    // categories, a 31st is refused.
    if ((int) fresh.size() >= maxPresets)
    {
        presets = std::move (fresh);
        return { PresetStoreOutcome::limitReached, {}, {} };
    }

    fresh.push_back ({ name, category, bands });
    return store (std::move (fresh), name);
}

PresetStoreResult InstrumentEqPresetLibrary::remove (const InstrumentEqPreset& preset)
{
    auto fresh = loadInstrumentEqPresets();
    // The search runs in the freshly read list, so a preset that another instance has removed
    // since is simply not found.
    const auto stored = std::find_if (fresh.begin(), fresh.end(),
                                      [&] (const InstrumentEqPreset& p) { return isSamePreset (p, preset); });

    if (stored == fresh.end())
    {
        presets = std::move (fresh);
        return {};
    }

    fresh.erase (stored);
    return store (std::move (fresh), preset.name);
}
