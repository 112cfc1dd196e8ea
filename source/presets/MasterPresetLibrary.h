#pragma once

#include "MasterPreset.h"
#include "PresetStoreResult.h"

#include <array>

/**
    The master presets of one open editor: the built-in "Default", the user presets and
    the favourites, the current preset, and every operation the top bar offers on them
    (applying, stepping, saving, deleting, favourites, import and export), without any
    window, so the editor only shows what this decides.

    Names are compared character for character. Lookup goes Default, user presets,
    factory presets, and the first match wins. Every change to a store re-reads the
    store from disk, changes the fresh list, writes it and then keeps it, so two
    instances sharing the settings folder never undo each other's presets. A change
    whose write failed stays pending: it is made again on the list read from disk
    before each later write of that store, until one succeeds, so it is kept for as
    long as this library lives.

    Message thread only.
*/
class MasterPresetLibrary
{
public:
    static constexpr int maxUserPresets = 30;
    static constexpr int maxImportedValues = 256;
    static constexpr const char* fileExtension = ".zvpreset";

    /** Reads the user presets and favourites; no preset is current. */
    explicit MasterPresetLibrary (juce::AudioProcessorValueTreeState& tree);

    //==============================================================================
    const MasterPreset& getDefaultPreset() const noexcept               { return defaultPreset; }
    const std::vector<MasterPreset>& getUserPresets() const noexcept    { return userPresets; }
    const juce::StringArray& getFavourites() const noexcept             { return favourites; }

    /** The current preset's name; empty when none is current. */
    const juce::String& getCurrentName() const noexcept                 { return currentName; }

    /** The preset this name applies, or null. Valid until the user list next changes. */
    const MasterPreset* findByName (const juce::String& name) const;

    /** Default, every user preset, every factory preset, duplicates kept (the menu's order). */
    juce::StringArray getAllNames() const;

    /** The same order with every later duplicate removed: what "<" and ">" step over,
        so each preset that a name can reach is visited once in either direction. */
    juce::StringArray getSteppingNames() const;

    /** The name that stepping by -1 or +1 from the current name would apply. */
    juce::String getStepTarget (int delta) const;

    bool isCurrentUserPreset() const;
    bool isCurrentFavourite() const;
    const MasterPreset* getCurrentUserPreset() const;

    /** One submenu of the preset menu: its title and the preset names it lists. */
    struct MenuGroup
    {
        juce::String title;
        juce::StringArray names;
    };

    /** "Favorites" (user presets, then factory presets, whose name is a favourite, each
        once), "User Presets", then one group per factory category in first-seen order. */
    std::vector<MenuGroup> getMenuGroups() const;

    //==============================================================================
    /** Applies the preset found by the name and makes it current: first the module
        entries it chose (Control, Character, Atmosphere, Texture; none for a position
        outside its table), then its stored values, so what was saved is restored
        exactly. Only the parameters a master preset stores are ever set, whatever the
        preset holds. False, changing nothing, when no preset has that name. */
    bool applyByName (const juce::String& name);

    /** Applies the neighbour of the current preset in the stepping order (-1 or +1);
        with no current preset +1 gives "Default" and -1 the last preset. */
    bool step (int delta);

    /** Applies the current preset again; false when none is current. */
    bool reapplyCurrent();

    /** The module-preset positions the selectors show: the current choices of the
        compressor curve, equaliser curve, reverb curve and Texture type. */
    std::array<int, 4> getModulePositions() const;

    //==============================================================================
    using Outcome = PresetStoreOutcome;
    using Result = PresetStoreResult;

    /** Captures the current sound as a new user preset. The typed name is trimmed and
        cut to the name limit; "Default" or a user preset's name gets a number. The new
        preset becomes current; nothing is applied. */
    Result saveCurrentAs (const juce::String& typedName);

    /** Removes the current user preset (the first one of that name) and clears the
        current name. The favourites keep the name. */
    Result deleteCurrent();

    /** Adds the current name to the favourites or removes its first occurrence. */
    Result toggleFavouriteForCurrent();

    /** Reads a preset file, stores it as a new user preset under a unique name, and
        applies it. A file that is not a preset, or holds more values than any preset
        could, is rejected; a file refused for its size, its nesting or its number of
        values names that limit in the result. Values that a master preset does not
        store are kept in the record but never applied. */
    Result importFile (const juce::File& file);

    /** The file proposed for exporting a preset: a legal file name in Documents, or in
        the home folder when there is no Documents folder. */
    static juce::File proposeExportFile (const MasterPreset& preset);

    /** The file an export writes for the file the user chose: the chosen one when its
        name ends in ".zvpreset" (in any case), else the same name with ".zvpreset"
        added, so the import chooser lists it. */
    static juce::File withPresetExtension (const juce::File& chosen);

    /** Writes the preset as stored, with the author given (trimmed and cut to the name
        limit), to the file. False when the file could not be written. */
    static bool exportPreset (MasterPreset preset, const juce::String& author, const juce::File& file);

    /** True while a change to the user presets or the favourites waits for a write. */
    bool hasPendingChanges() const noexcept { return ! pendingPresetChanges.empty() || ! pendingFavouriteChanges.empty(); }

private:
    /** A change to the user presets that is not in the file yet: a preset added, or the
        first preset of a name removed. */
    struct PresetChange
    {
        bool added = true;
        MasterPreset preset;
    };

    /** A favourite added or removed that is not in the file yet. */
    struct FavouriteChange
    {
        juce::String name;
        bool favourite = true;
    };

    static void makeChange (std::vector<MasterPreset>& presets, const PresetChange& change);
    static void makeChange (juce::StringArray& names, const FavouriteChange& change);
    std::vector<MasterPreset> readUserPresets() const;
    juce::StringArray readFavourites() const;

    juce::StringArray namesTakenByUserPresets (const std::vector<MasterPreset>& presets) const;
    void applyModuleEntries (const MasterPreset& preset);
    void applyStoredValues (const MasterPreset& preset);
    Result storeUserPresets (std::vector<MasterPreset> fresh, const juce::String& name, PresetChange change);

    juce::AudioProcessorValueTreeState& tree;
    MasterPreset defaultPreset;
    std::vector<MasterPreset> userPresets;
    juce::StringArray favourites;
    std::vector<PresetChange> pendingPresetChanges;
    std::vector<FavouriteChange> pendingFavouriteChanges;
    juce::String currentName;
    std::array<std::vector<ModulePreset>, 4> moduleTables;

    JUCE_DECLARE_NON_COPYABLE (MasterPresetLibrary)
};
