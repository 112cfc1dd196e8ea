#pragma once

#include "InstrumentEqPreset.h"
#include "PresetStoreResult.h"

/**
    The instrument-EQ presets of one open view, and the saving and deleting that its
    preset controls offer, without any window.

    Every change re-reads "instrumentEqPresets.json", changes the fresh list, writes it
    and keeps it, so two instances sharing the settings folder lose nothing. A preset
    is deleted by what it is (name, category and gains), never by a position in a list
    that another instance may have changed since.

    Message thread only.
*/
class InstrumentEqPresetLibrary
{
public:
    static constexpr int maxPresets = 30;

    /** Reads the store. */
    InstrumentEqPresetLibrary();

    /** Every preset of every category, in file order. */
    const std::vector<InstrumentEqPreset>& getPresets() const noexcept  { return presets; }

    /** Reads the store again, for a view about to show it. */
    void reload();

    /** Stores a new preset of the category with the gains given; the name is trimmed and
        cut to the name limit. Refused when the store already holds the most presets the
        user may add (all categories counted). */
    PresetStoreResult save (const juce::String& typedName, const juce::String& category, const std::array<float, 7>& bands);

    /** Removes the first stored preset equal to this one in name, category and gains. */
    PresetStoreResult remove (const InstrumentEqPreset& preset);

private:
    PresetStoreResult store (std::vector<InstrumentEqPreset> fresh, const juce::String& name);

    std::vector<InstrumentEqPreset> presets;

    JUCE_DECLARE_NON_COPYABLE (InstrumentEqPresetLibrary)
};
