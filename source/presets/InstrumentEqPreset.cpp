/*
 * Converts instrument-EQ presets to and from JSON and keeps them in two settings files: one array
 * holding every preset, and one object that maps a category name to its last gains. Loading reads
 * the store through PresetFiles and parses each element on its own, so a malformed element becomes
 * an "Untitled" preset with zero gains and the load carries on. Saving the preset list replaces
 * the whole store. Saving last-used gains reads the object first, changes one property and writes
 * the object back, so the entries of other categories survive.
 */
#include "InstrumentEqPreset.h"

#include "PresetFiles.h"
#include "engine/DataFiles.h"

namespace
{
    bool isArray (const juce::var& value)   { return value.isArray(); }
    // True only for a var holding a DynamicObject; it tells whether the last-used file already
    // holds a category map.
    bool isObject (const juce::var& value)  { return value.getDynamicObject() != nullptr; }

    // Each gain goes through PresetFiles::fromFloat, so the array always holds seven numbers in
    // band order.
    juce::var gainsToJson (const std::array<float, 7>& gains)
    {
        juce::Array<juce::var> numbers;

        for (auto gain : gains)
            numbers.add (PresetFiles::fromFloat (gain));

        return numbers;
    }

    /** The first seven numbers of an array; the rest of the gains stay 0. */
    std::array<float, 7> gainsFromJson (const juce::var& json)
    {
        std::array<float, 7> gains {};

        // A var that is not an array leaves all seven gains 0. An array of three numbers fills
        // bands 0 to 2 and leaves 3 to 6 at 0. Numbers after the seventh are ignored.
        if (const auto* numbers = json.getArray())
            for (int i = 0; i < juce::jmin (numbers->size(), (int) gains.size()); ++i)
                gains[(size_t) i] = PresetFiles::toFloat (numbers->getReference (i));

        return gains;
    }
} // namespace

juce::var instrumentEqPresetToJson (const InstrumentEqPreset& preset)
{
    // The var returned below holds the DynamicObject by reference count, so it is not deleted
    // here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", preset.name);
    object->setProperty ("category", preset.category);
    object->setProperty ("bands", gainsToJson (preset.bands));
    return juce::var (object);
}

InstrumentEqPreset instrumentEqPresetFromJson (const juce::var& json)
{
    using namespace PresetFiles;

    InstrumentEqPreset preset;
    preset.name = "Untitled";

    const auto* object = json.getDynamicObject();

    if (object == nullptr)
        return preset;

    // Only a missing name keeps "Untitled". A present name replaces it, even when it is empty
    // after control characters are removed.
    if (object->hasProperty ("name"))
        preset.name = removeControlCharacters (toText (object->getProperty ("name")));

    preset.category = removeControlCharacters (toText (object->getProperty ("category")));
    preset.bands = gainsFromJson (object->getProperty ("bands"));
    return preset;
}

juce::File getInstrumentEqPresetsFile()   { return getSettingsFile ("instrumentEqPresets.json"); }
juce::File getInstrumentEqLastUsedFile()  { return getSettingsFile ("instrumentEqLastUsed.json"); }

std::vector<InstrumentEqPreset> loadInstrumentEqPresets()
{
    std::vector<InstrumentEqPreset> presets;

    const auto json = PresetFiles::readStoreFile (getInstrumentEqPresetsFile());

    // Anything that is not an array, including an unreadable file, leaves the list empty.
    if (const auto* elements = json.getArray())
    {
        presets.reserve ((size_t) elements->size());

        for (const auto& element : *elements)
            presets.push_back (instrumentEqPresetFromJson (element));
    }

    return presets;
}

bool saveInstrumentEqPresets (const std::vector<InstrumentEqPreset>& presets)
{
    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated ((int) presets.size());

    for (const auto& preset : presets)
        elements.add (instrumentEqPresetToJson (preset));

    return PresetFiles::replaceStoreFile (getInstrumentEqPresetsFile(), elements, isArray);
}

std::array<float, 7> loadInstrumentEqLastUsed (const juce::String& category)
{
    // An empty category never has an entry, so the file is not read.
    if (category.isEmpty())
        return {};

    const auto json = PresetFiles::readStoreFile (getInstrumentEqLastUsedFile());

    if (const auto* object = json.getDynamicObject())
        if (object->hasProperty (category))
            return gainsFromJson (object->getProperty (category));

    return {};
}

bool saveInstrumentEqLastUsed (const juce::String& category, const std::array<float, 7>& gains)
{
    // Every category of the table has a name; an empty one cannot be a property name.
    if (category.isEmpty())
        return false;

    const auto file = getInstrumentEqLastUsedFile();
    auto json = PresetFiles::readStoreFile (file);

    // A missing file, or one holding anything but an object, starts over as an empty object. An
    // existing regular file is first set aside, and if that fails the save fails, so its content
    // is not overwritten.
    if (! isObject (json))
    {
        if (isRegularFile (file) && ! PresetFiles::setAsideUnreadableFile (file))
            return false;

        json = new juce::DynamicObject();
    }

    // setProperty replaces an existing category entry in place or appends a new one; every other
    // category's entry stays untouched.
    json.getDynamicObject()->setProperty (category, gainsToJson (gains));
    return PresetFiles::writeJsonFile (file, json);
}
