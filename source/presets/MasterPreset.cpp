/*
 * Builds master presets from the parameter tree, and converts them to and from JSON and single
 * preset files. The fixed ID list decides which parameters a capture records and which the Default
 * preset holds. A parameter missing from the tree is skipped, so a preset may hold fewer values
 * than the list names. Reading accepts any JSON object and fills missing fields with defaults; the
 * file reader also requires "name" and "values".
 */
#include "MasterPreset.h"

#include "PresetFiles.h"
#include "PresetParameters.h"
#include "engine/ParamIDs.h"

const juce::StringArray& getMasterPresetParameterIds()
{
    using namespace ParamIDs;

    // A function-local static built on the first call. Its order is the stored order that the
    // factory value arrays pair up with.
    static const juce::StringArray ids {
        control_compressor_macro, control_color_amount, control_deesser_amount, control_deesser_freq, control_gain_db,
        character_low_gain, character_mid_gain, character_high_gain, character_low_cut, character_high_cut,
        character_gain_db, character_air_gain, character_air_vintage,
        atmosphere_reverb_amount, atmosphere_reverb_decay, atmosphere_reverb_on, atmosphere_gain_db,
        atmosphere_low_cut, atmosphere_high_cut, atmosphere_reverb_ducking,
        atmosphere_delay_amount, atmosphere_delay_rate, atmosphere_delay_stereo, atmosphere_delay_on,
        atmosphere_delay_ducking,
        power_amount, power_post_atmosphere, power_gain_db
    };

    return ids;
}

MasterPreset captureMasterPreset (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                                  int controlIndex, int characterIndex, int atmosphereIndex, int textureIndex)
{
    MasterPreset preset;
    preset.name = name;
    // isUser is what lets the library treat this preset as deletable; it is never written to JSON.
    preset.isUser = true;
    preset.controlPresetIndex = controlIndex;
    preset.characterPresetIndex = characterIndex;
    preset.atmospherePresetIndex = atmosphereIndex;
    preset.powerPresetIndex = textureIndex;

    // getParameter gives null for an ID the tree lacks; such IDs are left out rather than stored
    // as 0.
    for (const auto& id : getMasterPresetParameterIds())
        if (const auto* parameter = tree.getParameter (id))
            preset.values.push_back ({ id, getPlainParameterValue (*parameter) });

    return preset;
}

MasterPreset makeDefaultMasterPreset (const juce::AudioProcessorValueTreeState& tree)
{
    MasterPreset preset;
    preset.name = "Default";

    for (const auto& id : getMasterPresetParameterIds())
    {
        if (const auto* parameter = tree.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            // The normalised default is clamped to 0..1, converted to the parameter's own units,
            // then snapped to the nearest legal value, so a stepped parameter lands on a valid
            // step.
            const auto normalisedDefault = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
            preset.values.push_back ({ id, range.snapToLegalValue (range.convertFrom0to1 (normalisedDefault)) });
        }
    }

    return preset;
}

juce::var masterPresetToJson (const MasterPreset& preset)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated ((int) preset.values.size());

    for (const auto& value : preset.values)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", value.id);
        entry->setProperty ("v", PresetFiles::fromFloat (value.v));
        values.add (juce::var (entry));
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("name", preset.name);
    object->setProperty ("author", preset.author);
    object->setProperty ("controlPresetIndex", preset.controlPresetIndex);
    object->setProperty ("characterPresetIndex", preset.characterPresetIndex);
    object->setProperty ("atmospherePresetIndex", preset.atmospherePresetIndex);
    object->setProperty ("powerPresetIndex", preset.powerPresetIndex);
    object->setProperty ("values", values);
    return juce::var (object);
}

MasterPreset masterPresetFromJson (const juce::var& json)
{
    using namespace PresetFiles;

    MasterPreset preset;
    // isUser and "Untitled" are set before the null check, so even input that is not an object
    // gives a user preset named "Untitled".
    preset.isUser = true;
    preset.name = "Untitled";

    const auto* object = json.getDynamicObject();

    if (object == nullptr)
        return preset;

    if (object->hasProperty ("name"))
        preset.name = removeControlCharacters (toText (object->getProperty ("name")));

    preset.author = removeControlCharacters (toText (object->getProperty ("author")));
    preset.controlPresetIndex    = toInt (object->getProperty ("controlPresetIndex"));
    preset.characterPresetIndex  = toInt (object->getProperty ("characterPresetIndex"));
    preset.atmospherePresetIndex = toInt (object->getProperty ("atmospherePresetIndex"));
    preset.powerPresetIndex      = toInt (object->getProperty ("powerPresetIndex"));

    if (const auto* values = object->getProperty ("values").getArray())
    {
        preset.values.reserve ((size_t) values->size());

        for (const auto& element : *values)
            preset.values.push_back ({ toText (element.getProperty ("id", {})), toFloat (element.getProperty ("v", {})) });
    }

    return preset;
}

bool readMasterPresetFile (const juce::File& file, MasterPreset& preset, JsonReadProblem* problem)
{
    const auto json = PresetFiles::readPresetFile (file, problem);
    const auto* object = json.getDynamicObject();

    // Both properties must be present; masterPresetFromJson on its own would accept an empty
    // object.
    if (object == nullptr || ! object->hasProperty ("name") || ! object->hasProperty ("values"))
        return false;

    preset = masterPresetFromJson (json);
    // A name that is empty once control characters are removed still fails, e.g. a name made only
    // of a newline.
    return preset.name.isNotEmpty();
}

bool writeMasterPresetFile (const MasterPreset& preset, const juce::File& file)
{
    // The user chose the folder; a folder that has gone missing is a failed export,
    // not something to recreate.
    if (! file.getParentDirectory().isDirectory())
        return false;

    // writeJsonFile's result is passed straight back, so false covers any failed write.
    return PresetFiles::writeJsonFile (file, masterPresetToJson (preset));
}
