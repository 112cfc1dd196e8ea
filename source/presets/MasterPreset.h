#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/DataFiles.h"

#include <vector>

/** One stored parameter value, in the parameter's own units. */
struct ParamValue
{
    juce::String id;   // a parameter ID; any text when read from a file
    float v = 0.0f;
};

/** A named list of values that one module's preset selector applies, in list order. */
struct ModulePreset
{
    juce::String name;
    std::vector<ParamValue> values;
};

/** A whole sound: the stored parameter values and the chosen entries of the Control,
    Character, Atmosphere and Texture module-preset tables. Presets are identified by
    name, compared character for character. An index outside its table (-1 when the
    selector showed nothing) selects no entry. */
struct MasterPreset
{
    juce::String name;
    juce::String category;          // factory presets only; never written to a file
    bool isUser = false;            // captured or read from a file; never written
    juce::String author;
    std::vector<ParamValue> values;
    int controlPresetIndex = 0;
    int characterPresetIndex = 0;
    int atmospherePresetIndex = 0;
    int powerPresetIndex = 0;       // the Texture table
};

/** The 28 parameter IDs that a master preset stores, in stored order. The module
    switches, the curve and type choices, the gate, the de-esser listen switch, the
    tempo and every global, Motion, Stage and Instrument parameter are left out, so
    a master preset never changes them. */
const juce::StringArray& getMasterPresetParameterIds();

/** The current sound as a user preset: the plain value of every stored parameter
    in stored order, with the four module-preset positions given (-1 for none). */
MasterPreset captureMasterPreset (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                                  int controlIndex, int characterIndex, int atmosphereIndex, int textureIndex);

/** The built-in preset "Default": every stored parameter at its default, all four
    module-preset positions 0. */
MasterPreset makeDefaultMasterPreset (const juce::AudioProcessorValueTreeState& tree);

/** The preset as a JSON object: "name", "author", the four indices, then "values"
    as an array of { "id", "v" } objects. Category and user flag are not written. */
juce::var masterPresetToJson (const MasterPreset& preset);

/** A preset from a JSON object. Every property is optional: a missing name reads as
    "Untitled", missing indices as 0, missing values as none. The result is a user
    preset without category; control characters are removed from name and author. */
MasterPreset masterPresetFromJson (const juce::var& json);

/** Reads a single preset file. False, leaving the preset unusable, for anything but a
    readable JSON object with both "name" and "values" whose name is not empty; a file
    the JSON reader refused says why through problem when one is given. */
bool readMasterPresetFile (const juce::File& file, MasterPreset& preset, JsonReadProblem* problem = nullptr);

/** Writes a single preset file whole. The folder must already exist: it is not created.
    True only when the file was replaced. */
bool writeMasterPresetFile (const MasterPreset& preset, const juce::File& file);
