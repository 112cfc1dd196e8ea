/*
 * Builds the module-preset tables from the processor's choice-name lists, one entry per choice,
 * and applies an entry by setting its values in order through setPlainParameterValue. The Control,
 * Character, Texture and Motion tables come from makeChoiceTable, which sets one choice parameter
 * to the entry's index. Atmosphere pairs each reverb curve name with a decay from a fixed array
 * and lists the decay first. Applying in list order is what makes that decay land before the
 * curve.
 */
#include "ModulePresetTables.h"

#include "PresetParameters.h"
#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"

#include <array>

namespace
{
    /** One entry per choice text, each setting the choice to its own position. */
    std::vector<ModulePreset> makeChoiceTable (const juce::StringArray& names, const char* choiceParameterId)
    {
        std::vector<ModulePreset> table;
        table.reserve ((size_t) names.size());

        for (int position = 0; position < names.size(); ++position)
            table.push_back ({ names[position], { { choiceParameterId, (float) position } } });

        return table;
    }
} // namespace

std::vector<ModulePreset> makeControlModulePresets()
{
    return makeChoiceTable (ZorvikAudioProcessor::getCompressorCurveNames(), ParamIDs::control_compressor_curve);
}

std::vector<ModulePreset> makeCharacterModulePresets()
{
    return makeChoiceTable (ZorvikAudioProcessor::getEqCurveNames(), ParamIDs::character_eq_curve);
}

std::vector<ModulePreset> makeAtmosphereModulePresets()
{
    // Each reverb curve comes with the decay it was voiced for, in seconds.
    static constexpr std::array<float, 14> decays { 1.2f, 2.0f, 1.5f, 1.8f, 1.5f, 0.7f, 2.0f,
                                                    2.0f, 10.0f, 2.2f, 1.6f, 1.4f, 0.4f, 10.0f };

    const auto names = ZorvikAudioProcessor::getReverbCurveNames();
    // In debug builds this catches a name list whose length differs from the decay array.
    jassert ((size_t) names.size() == decays.size());

    std::vector<ModulePreset> table;
    table.reserve (decays.size());

    // Bounding by both sizes stops at the shorter list, so decays is never read past its 14
    // entries; with 15 names the fifteenth would get no entry.
    for (int position = 0; position < names.size() && (size_t) position < decays.size(); ++position)
        table.push_back ({ names[position], { { ParamIDs::atmosphere_reverb_decay, decays[(size_t) position] },
                                              { ParamIDs::atmosphere_reverb_curve, (float) position } } });

    return table;
}

std::vector<ModulePreset> makeTextureModulePresets()
{
    return makeChoiceTable (ZorvikAudioProcessor::getTextureTypeNames(), ParamIDs::power_preset_type);
}

std::vector<ModulePreset> makeMotionModulePresets()
{
    return makeChoiceTable (ZorvikAudioProcessor::getMotionTypeNames(), ParamIDs::motion_preset_type);
}

void applyModulePreset (juce::AudioProcessorValueTreeState& tree, const ModulePreset& preset)
{
    for (const auto& value : preset.values)
        setPlainParameterValue (tree, value.id, value.v);
}
