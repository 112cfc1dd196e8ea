/*
 * Holds the master-preset state of one processor: the built-in Default, the user presets and
 * favourites read from their stores, the factory list, and the four module-preset tables. Presets
 * are found by name in the order Default, user, factory, so a user preset shadows a factory preset
 * of the same name. Applying sets the module-table entries first and the stored values after, so
 * stored values win. Changes to user presets and favourites re-read the store and replay earlier
 * changes whose write failed before writing again. currentName ties together stepping, favourites,
 * deleting and reapplying.
 */
#include "MasterPresetLibrary.h"

#include "FactoryPresets.h"
#include "MasterPresetStores.h"
#include "ModulePresetTables.h"
#include "PresetFiles.h"
#include "PresetNames.h"
#include "PresetParameters.h"
#include "engine/ParamIDs.h"

#include <cmath>

namespace
{
    /** The parameters whose choice is a module selector's position, in selector order. */
    constexpr std::array<const char*, 4> moduleChoiceIds { ParamIDs::control_compressor_curve,
                                                           ParamIDs::character_eq_curve,
                                                           ParamIDs::atmosphere_reverb_curve,
                                                           ParamIDs::power_preset_type };

    std::array<int, 4> modulePositionsOf (const MasterPreset& preset)
    {
        return { preset.controlPresetIndex, preset.characterPresetIndex,
                 preset.atmospherePresetIndex, preset.powerPresetIndex };
    }

    /** The limit of the preset-file reader that a refused file broke, or empty text. */
    juce::String describeLimit (JsonReadProblem problem)
    {
        // Shifting right by 20 turns bytes into whole megabytes, rounding down.
        if (problem == JsonReadProblem::tooLarge)
            return "it is larger than " + juce::String ((int) (PresetFiles::maxPresetFileBytes >> 20))
                 + " MB, the most a preset file may be";

        if (problem == JsonReadProblem::tooDeep)
            return "it is nested more than " + juce::String (PresetFiles::maxJsonDepth) + " levels deep";

        // Every other problem gives no reason text.
        return {};
    }
} // namespace

MasterPresetLibrary::MasterPresetLibrary (juce::AudioProcessorValueTreeState& treeToUse)
    : tree (treeToUse),
      defaultPreset (makeDefaultMasterPreset (treeToUse)),
      userPresets (loadUserPresets()),
      favourites (loadFavoritePresets()),
      moduleTables { makeControlModulePresets(), makeCharacterModulePresets(),
                     makeAtmosphereModulePresets(), makeTextureModulePresets() }
{
}

//==============================================================================
const MasterPreset* MasterPresetLibrary::findByName (const juce::String& name) const
{
    // Default is checked first, so a stored preset named "Default" is never found.
    if (name == defaultPreset.name)
        return &defaultPreset;

    // User presets come before factory ones, so when both share a name the user preset is
    // returned.
    for (const auto* list : { &userPresets, &getFactoryPresets() })
        for (const auto& preset : *list)
            if (preset.name == name)
                return &preset;

    return nullptr;
}

juce::StringArray MasterPresetLibrary::getAllNames() const
{
    // The order is Default, user presets, factory presets; duplicates are kept here.
    juce::StringArray names { defaultPreset.name };

    for (const auto* list : { &userPresets, &getFactoryPresets() })
        for (const auto& preset : *list)
            names.add (preset.name);

    return names;
}

juce::StringArray MasterPresetLibrary::getSteppingNames() const
{
    auto names = getAllNames();
    // Each name is kept once, at its first position, compared case-sensitively.
    names.removeDuplicates (false);
    return names;
}

juce::String MasterPresetLibrary::getStepTarget (int delta) const
{
    const auto names = getSteppingNames();
    const auto size = names.size();
    const auto position = names.indexOf (currentName);

    // A current name that is not in the list (empty or deleted) steps to the first name going
    // forward and the last going back. The list always holds at least Default, so size is never 0.
    if (position < 0)
        return delta > 0 ? names[0] : names[size - 1];

    // The double modulo wraps negative steps: with 5 names at position 0 and delta -1, (-1 % 5 +
    // 5) % 5 = 4, the last name.
    return names[((position + delta) % size + size) % size];
}

bool MasterPresetLibrary::isCurrentUserPreset() const
{
    return getCurrentUserPreset() != nullptr;
}

bool MasterPresetLibrary::isCurrentFavourite() const
{
    return currentName.isNotEmpty() && favourites.contains (currentName);
}

const MasterPreset* MasterPresetLibrary::getCurrentUserPreset() const
{
    const auto* preset = findByName (currentName);
    // Because findByName prefers user presets to factory ones, a factory name shadowed by a user
    // preset counts as a user preset.
    return preset != nullptr && preset->isUser ? preset : nullptr;
}

std::vector<MasterPresetLibrary::MenuGroup> MasterPresetLibrary::getMenuGroups() const
{
    // Favourites are listed in preset order, user presets first and then factory ones, not in the
    // order they were marked. A favourite name that no preset has is not shown.
    MenuGroup favouriteGroup { "Favorites", {} };
    MenuGroup userGroup { "User Presets", {} };
    std::vector<MenuGroup> categories;

    for (const auto& preset : userPresets)
    {
        userGroup.names.add (preset.name);

        if (favourites.contains (preset.name))
            favouriteGroup.names.add (preset.name);
    }

    for (const auto& preset : getFactoryPresets())
    {
        if (favourites.contains (preset.name))
            favouriteGroup.names.add (preset.name);

        // A category group is created the first time the category is seen, so the groups follow
        // the factory list's order.
        auto group = std::find_if (categories.begin(), categories.end(),
                                   [&] (const MenuGroup& g) { return g.title == preset.category; });

        if (group == categories.end())
            group = categories.insert (categories.end(), { preset.category, {} });

        group->names.add (preset.name);
    }

    // Favorites and User Presets always come first, even when they are empty.
    std::vector<MenuGroup> groups { favouriteGroup, userGroup };
    groups.insert (groups.end(), categories.begin(), categories.end());
    return groups;
}

//==============================================================================
bool MasterPresetLibrary::applyByName (const juce::String& name)
{
    const auto* found = findByName (name);

    if (found == nullptr)
        return false;

    // A copy: applying notifies listeners, and nothing they do may pull the record away.
    const auto preset = *found;
    // Module entries go first, so the stored values that follow override any parameter both of
    // them set.
    applyModuleEntries (preset);
    applyStoredValues (preset);
    currentName = name;
    return true;
}

bool MasterPresetLibrary::step (int delta)
{
    return applyByName (getStepTarget (delta));
}

bool MasterPresetLibrary::reapplyCurrent()
{
    // An empty current name fails without a lookup; a name that is no longer found fails too.
    return currentName.isNotEmpty() && applyByName (currentName);
}

void MasterPresetLibrary::applyModuleEntries (const MasterPreset& preset)
{
    const auto positions = modulePositionsOf (preset);

    // A position outside its table, including -1, leaves that module untouched; e.g. index 12 for
    // a 10-entry table applies nothing.
    for (size_t module = 0; module < moduleTables.size(); ++module)
        if (juce::isPositiveAndBelow (positions[module], (int) moduleTables[module].size()))
            applyModulePreset (tree, moduleTables[module][(size_t) positions[module]]);
}

void MasterPresetLibrary::applyStoredValues (const MasterPreset& preset)
{
    const auto& storedIds = getMasterPresetParameterIds();

    for (const auto& value : preset.values)
        if (value.id != ParamIDs::control_gate_amount && storedIds.contains (value.id))
            setPlainParameterValue (tree, value.id, value.v);
}

std::array<int, 4> MasterPresetLibrary::getModulePositions() const
{
    std::array<int, 4> positions { -1, -1, -1, -1 };

    // A missing choice parameter leaves -1. The plain value is rounded to the nearest whole index,
    // e.g. 2.9999 gives 3.
    for (size_t module = 0; module < moduleChoiceIds.size(); ++module)
        if (const auto* parameter = tree.getParameter (moduleChoiceIds[module]))
            positions[module] = (int) std::lround (getPlainParameterValue (*parameter));

    return positions;
}

//==============================================================================
juce::StringArray MasterPresetLibrary::namesTakenByUserPresets (const std::vector<MasterPreset>& presets) const
{
    // Default always counts as taken, so no user preset can be named "Default". Factory names are
    // not included, so a user name may match one, and it then shadows the factory preset.
    juce::StringArray names { defaultPreset.name };

    for (const auto& preset : presets)
        names.add (preset.name);

    return names;
}

void MasterPresetLibrary::makeChange (std::vector<MasterPreset>& presets, const PresetChange& change)
{
    // An add always appends; keeping names unique is left to the callers, which pass the name
    // through makeUnique first.
    if (change.added)
    {
        presets.push_back (change.preset);
        return;
    }

    // Only the first preset with that name is removed.
    const auto stored = std::find_if (presets.begin(), presets.end(),
                                      [&] (const MasterPreset& p) { return p.name == change.preset.name; });

    // Another instance may already have removed it from the store.
    if (stored != presets.end())
        presets.erase (stored);
}

void MasterPresetLibrary::makeChange (juce::StringArray& names, const FavouriteChange& change)
{
    const auto position = names.indexOf (change.name);

    // Adding an existing favourite or removing an absent one changes nothing, so replaying the
    // same change again is harmless.
    if (change.favourite && position < 0)
        names.add (change.name);
    else if (! change.favourite && position >= 0)
        names.remove (position);
}

std::vector<MasterPreset> MasterPresetLibrary::readUserPresets() const
{
    auto presets = loadUserPresets();

    // Changes whose write failed are replayed in order on top of the store's content, so they are
    // not lost when a later write succeeds.
    for (const auto& change : pendingPresetChanges)
        makeChange (presets, change);

    return presets;
}

juce::StringArray MasterPresetLibrary::readFavourites() const
{
    auto names = loadFavoritePresets();

    for (const auto& change : pendingFavouriteChanges)
        makeChange (names, change);

    return names;
}

MasterPresetLibrary::Result MasterPresetLibrary::storeUserPresets (std::vector<MasterPreset> fresh, const juce::String& name,
                                                                   PresetChange change)
{
    // The in-memory list adopts the fresh one whatever the write gives.
    const bool written = saveUserPresets (fresh);
    userPresets = std::move (fresh);

    // After a successful write the store holds every pending change, so the queue is emptied. On
    // failure this change joins the queue and is replayed by the next read.
    if (written)
        pendingPresetChanges.clear();
    else
        pendingPresetChanges.push_back (std::move (change));

    return { written ? Outcome::changed : Outcome::writeFailed, name, written ? juce::File() : getUserPresetsFile() };
}

MasterPresetLibrary::Result MasterPresetLibrary::saveCurrentAs (const juce::String& typedName)
{
    const auto trimmed = PresetNames::limit (PresetFiles::removeControlCharacters (typedName));

    if (trimmed.isEmpty())
        return {};

    auto fresh = readUserPresets();

    // The limit is checked against the store plus the pending changes, so presets whose write
    // failed also count.
    if ((int) fresh.size() >= maxUserPresets)
        return { Outcome::limitReached, {}, {} };

    // makeUnique, given the taken names, decides the final name, which may differ from the one
    // typed.
    const auto name = PresetNames::makeUnique (trimmed, namesTakenByUserPresets (fresh));
    // The module positions are read from the selector choice parameters, with -1 for any parameter
    // that is missing.
    const auto positions = getModulePositions();
    PresetChange change { true, captureMasterPreset (tree, name, positions[0], positions[1], positions[2], positions[3]) };
    makeChange (fresh, change);

    auto result = storeUserPresets (std::move (fresh), name, std::move (change));
    // The new name becomes current even when the write failed, because userPresets already holds
    // the preset.
    currentName = name;
    return result;
}

MasterPresetLibrary::Result MasterPresetLibrary::deleteCurrent()
{
    // Only a current user preset can be deleted; Default and factory presets give an empty result.
    if (! isCurrentUserPreset())
        return {};

    const auto name = currentName;
    auto fresh = readUserPresets();

    // A removal change carries only the name, which is all that makeChange compares.
    PresetChange change;
    change.added = false;
    change.preset.name = name;
    makeChange (fresh, change);

    auto result = storeUserPresets (std::move (fresh), name, std::move (change));
    // currentName is cleared, so the next step starts from the first or the last name.
    currentName.clear();
    return result;
}

MasterPresetLibrary::Result MasterPresetLibrary::toggleFavouriteForCurrent()
{
    if (currentName.isEmpty())
        return {};

    auto fresh = readFavourites();
    // The new state is the opposite of what the freshly read list holds, not of the cached list,
    // so a change made by another instance is respected.
    const FavouriteChange change { currentName, ! fresh.contains (currentName) };
    makeChange (fresh, change);

    const bool written = saveFavoritePresets (fresh);
    favourites = std::move (fresh);

    if (written)
        pendingFavouriteChanges.clear();
    else
        pendingFavouriteChanges.push_back (change);

    return { written ? Outcome::changed : Outcome::writeFailed, currentName,
             written ? juce::File() : getFavoritePresetsFile() };
}

MasterPresetLibrary::Result MasterPresetLibrary::importFile (const juce::File& file)
{
    MasterPreset preset;
    JsonReadProblem problem = JsonReadProblem::none;

    // describeLimit gives a reason only for the size and depth limits; other refusals carry empty
    // text.
    if (! readMasterPresetFile (file, preset, &problem))
        return { Outcome::rejected, {}, {}, describeLimit (problem) };

    if ((int) preset.values.size() > maxImportedValues)
        return { Outcome::rejected, {}, {}, "it holds " + juce::String ((int) preset.values.size()) + " values, more than the "
                                                + juce::String (maxImportedValues) + " a preset may hold" };

    // masterPresetFromJson has already removed control characters from the name; here it is cut to
    // the name limit.
    const auto trimmedName = PresetNames::limit (preset.name);

    if (trimmedName.isEmpty())
        return { Outcome::rejected, {}, {} };

    auto fresh = readUserPresets();

    if ((int) fresh.size() >= maxUserPresets)
        return { Outcome::limitReached, {}, {} };

    // The category is cleared and the user flag set, so the import behaves like any captured user
    // preset.
    preset.name = PresetNames::makeUnique (trimmedName, namesTakenByUserPresets (fresh));
    preset.author = PresetNames::limit (preset.author);
    preset.category.clear();
    preset.isUser = true;
    const auto name = preset.name;
    PresetChange change { true, std::move (preset) };
    makeChange (fresh, change);

    auto result = storeUserPresets (std::move (fresh), name, std::move (change));
    // The import is applied by its new unique name even when the write failed, since userPresets
    // already holds it; a user preset shadows any factory one, so this finds the import.
    applyByName (name);
    return result;
}

juce::File MasterPresetLibrary::proposeExportFile (const MasterPreset& preset)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Falls back to the home folder when the documents folder does not exist.
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    return folder.getChildFile (PresetNames::makeLegalFileName (preset.name, fileExtension));
}

juce::File MasterPresetLibrary::withPresetExtension (const juce::File& chosen)
{
    // An empty File comes back as it is. A name without the extension gets fileExtension appended,
    // so "Lead.txt" becomes "Lead.txt" followed by fileExtension; a name already ending in it is
    // unchanged.
    if (chosen == juce::File() || chosen.hasFileExtension (fileExtension))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + fileExtension);
}

bool MasterPresetLibrary::exportPreset (MasterPreset preset, const juce::String& author, const juce::File& file)
{
    // The preset is taken by value, so setting the author does not touch any stored preset.
    preset.author = PresetNames::limit (PresetFiles::removeControlCharacters (author));
    return writeMasterPresetFile (preset, file);
}
