/*
 * Turns a fixed table of factory preset rows into MasterPreset objects. Each row carries a
 * category, a name, four module-preset positions and 28 raw values in stored-parameter order.
 * addFactoryPreset normalises a few of those values, pairs each one with the parameter id at the
 * same position in getMasterPresetParameterIds, and appends the result. buildFactoryPresets walks
 * the table in order, and getFactoryPresets builds the list once, on first use, and hands out the
 * same list afterwards.
 */
#include "FactoryPresets.h"

#include <cmath>

namespace
{
    // One preset as written in the table; its values are raw, and addFactoryPreset snaps or
    // overwrites some of them before they are stored.
    struct FactoryRow
    {
        const char* category;
        const char* name;
        // These four positions are copied unchanged into the preset; texture ends up in
        // powerPresetIndex.
        int control, character, atmosphere, texture;   // module-preset positions
        // Column i gets its meaning only from entry i of getMasterPresetParameterIds, so
        // reordering those ids changes what every column of the table sets.
        std::array<float, 28> values;                // in stored-parameter order
    };

    // Twelve presets name a Texture position past the table's end (6, 7 or 8): they
    // leave the Texture type as it is and bring only their Texture amount.
    const FactoryRow factoryRows[] =
    {
        { "Core",        "Natural",       0, 0,  0, 0, { 24, 100, 15, 5200, 0, 0, 0, 0, 0.15f, 0.85f, 0, 10, 1, 12, 1.4f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Core",        "Clean",         0, 1,  0, 0, { 41, 100, 30, 5500, 0, -1, 0, 1, 0.2f, 1, 0, 45, 0, 8, 1, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Core",        "Warm",          2, 5,  1, 5, { 20, 100, 15, 4800, 0, 2.5f, 0.5f, -1.5f, 0.12f, 0.85f, 0, 10, 1, 20, 2.2f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 15, 0, 0 } },
        { "Core",        "Bright",        1, 6,  6, 8, { 45, 100, 35, 6000, 0, -2, 0, 3, 0.22f, 1, 0, 45, 0, 12, 1.3f, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Core",        "Smooth",        2, 1,  3, 0, { 30, 100, 30, 5000, 0, 1, 0.5f, -2, 0.15f, 0.95f, 0, 20, 0, 18, 1.8f, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 10, 0, 0 } },
        { "Core",        "Crisp",         1, 2,  0, 0, { 58, 100, 30, 5800, 0, -2.5f, 1, 2, 0.25f, 1, 0, 45, 0, 8, 1, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Core",        "Airy",          0, 1,  6, 8, { 18, 100, 20, 5500, 0, -1.5f, 0, 2.5f, 0.2f, 1, 0, 45, 0, 28, 2.6f, 1, 0, 0.15f, 1, 15, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Core",        "Punchy",        1, 3,  2, 4, { 83, 100, 25, 5200, 0, 1, 2, 1, 0.18f, 1, 0, 35, 1, 6, 0.8f, 1, 0, 0.25f, 0.95f, 30, 0, 2, 0, 0, 0, 15, 0, 0 } },
        { "Core",        "Powerful",      5, 5,  9, 4, { 55, 100, 25, 5000, 1, 3, 1.5f, 1, 0.1f, 1, 0, 35, 1, 22, 2, 1, 0, 0.25f, 0.95f, 25, 0, 2, 0, 0, 0, 20, 0, 0 } },
        { "Core",        "Intimate",      6, 0, 12, 0, { 33, 100, 25, 5200, 0, 1, 0, 0, 0.1f, 0.85f, 0, 10, 1, 5, 0.7f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Genres",      "Pop",           1, 6,  7, 8, { 70, 100, 30, 5800, 0, -1, 1, 2.5f, 0.2f, 1, 0, 45, 0, 15, 1.2f, 1, 0, 0.15f, 1, 30, 15, 2, 1, 1, 25, 15, 0, 0 } },
        { "Genres",      "R&B",           3, 5,  8, 5, { 67, 100, 25, 5000, 0, 2, 0.5f, -1, 0.12f, 0.85f, 0, 10, 1, 22, 2, 1, 0, 0.2f, 0.85f, 25, 10, 2, 1, 1, 20, 15, 0, 0 } },
        { "Genres",      "Soul",          2, 5,  1, 5, { 23, 100, 20, 4800, 0, 2.5f, 1, -1, 0.1f, 0.85f, 0, 10, 1, 20, 2.2f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 20, 0, 0 } },
        { "Genres",      "Ballad",        6, 0,  9, 0, { 33, 100, 20, 5000, 0, 1, 0, 1, 0.12f, 0.85f, 0, 10, 1, 30, 2.8f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 10, 0, 0 } },
        { "Genres",      "OPM",           2, 5,  7, 5, { 23, 100, 25, 5200, 0, 1.5f, 0.5f, 1, 0.12f, 0.85f, 0, 10, 1, 20, 2, 1, 0, 0.2f, 0.85f, 25, 8, 2, 0, 1, 20, 10, 0, 0 } },
        { "Genres",      "P-Pop",         1, 6,  7, 8, { 70, 100, 30, 5800, 0, -1, 1, 2.5f, 0.2f, 1, 0, 45, 0, 15, 1.3f, 1, 0, 0.15f, 1, 30, 15, 2, 1, 1, 25, 15, 0, 0 } },
        { "Genres",      "Worship",       0, 0, 13, 0, { 29, 100, 20, 5000, 0, 1.5f, 0, 1, 0.1f, 0.95f, 0, 20, 0, 35, 3.2f, 1, 0, 0.15f, 1, 15, 10, 1, 1, 1, 15, 5, 0, 0 } },
        { "Genres",      "Rock",          3, 3,  4, 4, { 72, 100, 25, 5200, 0, 0, 2.5f, 1.5f, 0.2f, 1, 0, 35, 1, 10, 1, 1, 0, 0.25f, 0.95f, 30, 0, 2, 0, 0, 0, 25, 0, 0 } },
        { "Genres",      "Country",       2, 0, 10, 5, { 20, 100, 20, 5000, 0, 1, 1.5f, 1, 0.15f, 0.85f, 0, 10, 1, 18, 1.6f, 1, 0, 0.2f, 0.85f, 25, 0, 2, 0, 0, 0, 10, 0, 0 } },
        { "Genres",      "Hip-Hop",       4, 3,  0, 4, { 61, 100, 25, 5200, 0, 2, 1, 1, 0.15f, 1, 0, 35, 1, 6, 0.8f, 1, 0, 0.25f, 0.95f, 30, 12, 3, 0, 1, 25, 20, 0, 0 } },
        { "Genres",      "Rap",           4, 3,  0, 4, { 66, 100, 25, 5200, 0, 1.5f, 1.5f, 1, 0.18f, 1, 0, 35, 1, 4, 0.6f, 1, 0, 0.25f, 0.95f, 30, 0, 2, 0, 0, 0, 20, 0, 0 } },
        { "Genres",      "Trap",          5, 3,  5, 7, { 77, 100, 30, 5500, 0, 1, 1, 1.5f, 0.28f, 1, 0, 35, 1, 8, 1, 1, 0, 0.25f, 0.95f, 30, 10, 3, 0, 1, 30, 25, 0, 0 } },
        { "Genres",      "K-Pop",         1, 6,  7, 8, { 76, 100, 35, 6000, 0, -1.5f, 1, 3, 0.22f, 1, 0, 45, 0, 15, 1.2f, 1, 0, 0.15f, 1, 30, 15, 2, 1, 1, 25, 15, 0, 0 } },
        { "Genres",      "Acoustic",      0, 1, 10, 0, { 18, 100, 15, 5000, 0, 0, 0, 0.5f, 0.12f, 0.85f, 0, 10, 1, 18, 1.8f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Genres",      "Jazz",          2, 5,  1, 5, { 13, 100, 15, 4800, 0, 1, 0, -1, 0.1f, 0.85f, 0, 10, 1, 20, 1.8f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 5, 0, 0 } },
        { "Genres",      "Gospel",        5, 5, 13, 5, { 73, 100, 25, 5000, 0, 2, 1, 1, 0.1f, 1, 0, 35, 1, 30, 3, 1, 0, 0.25f, 0.95f, 20, 0, 2, 0, 0, 0, 20, 0, 0 } },
        { "Genres",      "Reggae",        2, 5,  4, 6, { 20, 100, 20, 5000, 0, 2, 0, -0.5f, 0.12f, 0.85f, 0, 10, 1, 15, 1.5f, 1, 0, 0.2f, 0.85f, 20, 20, 1, 1, 1, 20, 10, 0, 0 } },
        { "Genres",      "Afrobeats",     3, 3,  2, 4, { 57, 100, 25, 5200, 0, 1.5f, 1, 1, 0.15f, 1, 0, 35, 1, 12, 1.2f, 1, 0, 0.25f, 0.95f, 25, 12, 2, 1, 1, 25, 15, 0, 0 } },
        { "Genres",      "Latin Pop",     1, 6,  7, 8, { 64, 100, 30, 5600, 0, -0.5f, 1, 2, 0.18f, 1, 0, 45, 0, 15, 1.4f, 1, 0, 0.15f, 1, 25, 12, 2, 1, 1, 25, 12, 0, 0 } },
        { "Genres",      "EDM",           3, 6,  5, 7, { 72, 100, 35, 6000, 0, -1, 1, 3, 0.25f, 1, 0, 45, 0, 20, 1.5f, 1, 0, 0.15f, 1, 30, 20, 3, 1, 1, 30, 25, 0, 0 } },
        { "Performance", "Live",          0, 0,  1, 0, { 56, 100, 20, 5000, 0, 0.5f, 0, 0.5f, 0.15f, 0.95f, 0, 20, 0, 15, 1.6f, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Performance", "Stage",         0, 0,  9, 2, { 56, 100, 20, 5000, 0, 0.5f, 0.5f, 1, 0.15f, 0.95f, 0, 20, 0, 20, 2.4f, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 15, 0, 0 } },
        { "Performance", "Livestream",    4, 2,  0, 0, { 52, 100, 30, 5800, 0, -1, 1, 2, 0.2f, 1, 0, 45, 0, 8, 1, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 5, 0, 0 } },
        { "Performance", "Karaoke",       3, 5,  7, 5, { 77, 100, 25, 5000, 0, 1.5f, 0.5f, 0, 0.12f, 1, 0, 35, 1, 25, 2.2f, 1, 0, 0.25f, 0.95f, 20, 10, 2, 1, 1, 20, 15, 0, 0 } },
        { "Performance", "Busking",       0, 0,  0, 0, { 56, 100, 20, 5000, 0, 0, 0, 0.5f, 0.15f, 0.95f, 0, 20, 0, 5, 0.6f, 1, 0, 0.15f, 1, 20, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Performance", "Broadcast",     4, 1,  0, 0, { 66, 100, 30, 5500, 0, -1, 0.5f, 1, 0.2f, 1, 0, 45, 0, 6, 0.8f, 1, 0, 0.15f, 1, 30, 0, 2, 0, 0, 0, 0, 0, 0 } },
        { "Performance", "Radio",         1, 6,  0, 0, { 76, 100, 35, 6000, 0, -1.5f, 1, 2.5f, 0.22f, 1, 0, 45, 0, 8, 0.9f, 1, 0, 0.15f, 1, 30, 0, 2, 0, 0, 0, 10, 0, 0 } },
        { "Performance", "Concert",       0, 0, 13, 2, { 62, 100, 20, 5000, 0, 1, 0.5f, 1, 0.12f, 0.95f, 0, 20, 0, 25, 2.8f, 1, 0, 0.15f, 1, 20, 0, 2, 0, 0, 0, 15, 0, 0 } },
        { "Character",   "Vintage",       2, 5, 11, 3, { 27, 100, 20, 4800, 0, 2, 0.5f, -1.5f, 0.12f, 0.85f, 0, 10, 1, 18, 1.8f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 25, 0, 0 } },
        { "Character",   "Modern",        1, 6,  6, 8, { 70, 100, 30, 5800, 0, -1, 0.5f, 2.5f, 0.2f, 1, 0, 45, 0, 12, 1.2f, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 10, 0, 0 } },
        { "Character",   "Dark",          3, 5,  4, 4, { 62, 100, 20, 4800, 0, 3, 0, -3, 0.1f, 0.75f, 0, 0, 1, 20, 2, 1, 0, 0.2f, 0.75f, 20, 0, 2, 0, 0, 0, 20, 0, 0 } },
        { "Character",   "Retro",         5, 5, 11, 3, { 55, 100, 20, 4800, 0, 2, 0.5f, -1, 0.12f, 0.85f, 0, 10, 1, 16, 1.6f, 1, 0, 0.2f, 0.85f, 20, 0, 2, 0, 0, 0, 20, 0, 0 } },
        { "Character",   "Lo-Fi",         2, 5, 12, 1, { 27, 100, 15, 4800, 0, 1.5f, 0, -4, 0.15f, 0.75f, 0, 0, 1, 10, 1, 1, 0, 0.2f, 0.75f, 20, 0, 2, 0, 0, 0, 35, 0, 0 } },
        { "Character",   "Cinematic",     0, 4, 13, 7, { 47, 100, 20, 5000, 0, 1, 0, 0.5f, 0.1f, 0.95f, 0, 20, 0, 35, 3.5f, 1, 0, 0.15f, 1, 15, 0, 2, 0, 0, 0, 20, 0, 0 } },
        { "Character",   "Aggressive",    1, 3,  0, 4, { 100, 100, 25, 5200, 0, 1, 2, 1.5f, 0.2f, 1, 0, 35, 1, 6, 0.6f, 1, 0, 0.25f, 0.95f, 30, 0, 2, 0, 0, 0, 30, 0, 0 } },
        { "Character",   "Ethereal",      0, 1,  6, 8, { 24, 100, 20, 5500, 0, -1.5f, 0, 2, 0.2f, 1, 0, 45, 0, 35, 3, 1, 0, 0.15f, 1, 15, 0, 2, 0, 0, 0, 25, 0, 0 } },
        { "Character",   "Radio Ready",   1, 6,  0, 0, { 83, 100, 35, 6000, 0, -1.5f, 1, 2.5f, 0.22f, 1, 0, 45, 0, 8, 0.8f, 1, 0, 0.15f, 1, 30, 0, 2, 0, 0, 0, 10, 0, 0 } },
        { "Character",   "Studio Ready",  4, 2,  1, 0, { 57, 100, 25, 5200, 0, -0.5f, 0.5f, 1, 0.18f, 1, 0, 45, 0, 12, 1.3f, 1, 0, 0.15f, 1, 25, 0, 2, 0, 0, 0, 5, 0, 0 } },
        { "Artist",      "Trelmiva",      4, 3,  5, 4, { 66, 65, 30, 5800, 0, -1, 0, 6.5f, 0.22f, 1, 0, 50, 0, 15, 1.1f, 1, 0, 0.28f, 1, 25, 10, 2, 0, 1, 25, 30, 0, 0 } },
    };

    // Positions (from 0) of the values that addFactoryPreset normalises.
    enum StoredPosition
    {
        // Indexes into the 28-value array; they must follow the stored-parameter order, or the
        // normalisation below would touch the wrong values.
        airVintage = 12, reverbOn = 15, delayRate = 21, delayStereo = 22, delayOn = 23, postAtmosphere = 26
    };

    // Threshold at one half: 0.5 or 2 become 1, while 0.49 or -1 become 0.
    float asSwitch (float value)  { return value >= 0.5f ? 1.0f : 0.0f; }
} // namespace

// Works on a copy, so the caller's array is left as given; the preset is appended at the end,
// after any already in the vector.
void addFactoryPreset (std::vector<MasterPreset>& presets, const juce::String& category, const juce::String& name,
                       int controlIndex, int characterIndex, int atmosphereIndex, int textureIndex,
                       const std::array<float, 28>& values)
{
    auto stored = values;
    // Snapping these three to exactly 0 or 1 means a row can hold any number here and still store
    // a plain off or on state.
    stored[airVintage]     = asSwitch (stored[airVintage]);
    stored[delayStereo]    = asSwitch (stored[delayStereo]);
    stored[delayOn]        = asSwitch (stored[delayOn]);
    // std::lround rounds halves away from zero, so 2.4 becomes 2 and 2.5 becomes 3; the table's
    // rows already hold whole numbers here.
    stored[delayRate]      = (float) std::lround (stored[delayRate]);
    // These two are overwritten whatever the row says, so every factory preset stores reverb on
    // and a post-atmosphere value of 0.
    stored[reverbOn]       = 1.0f;
    stored[postAtmosphere] = 0.0f;

    MasterPreset preset;
    preset.name = name;
    preset.category = category;
    preset.controlPresetIndex = controlIndex;
    preset.characterPresetIndex = characterIndex;
    preset.atmospherePresetIndex = atmosphereIndex;
    // The row's texture position is stored as the power preset index; a position past the module
    // table's end is passed through here unchanged.
    preset.powerPresetIndex = textureIndex;

    // The jassert checks only in debug builds that there is exactly one id per stored value.
    const auto& ids = getMasterPresetParameterIds();
    jassert ((size_t) ids.size() == stored.size());
    // Reserving the full 28 entries up front means the loop below never reallocates.
    preset.values.reserve (stored.size());

    // Value i is paired with id i, so the preset lists its values in stored-parameter order.
    for (size_t i = 0; i < stored.size(); ++i)
        preset.values.push_back ({ ids[(int) i], stored[i] });

    presets.push_back (std::move (preset));
}

// Clearing first makes a second call replace the list rather than append to it. The presets then
// come out one per row, in the table's order, so each category stays grouped as the table lists
// it.
void buildFactoryPresets (std::vector<MasterPreset>& presets)
{
    presets.clear();
    // std::size on the array gives its row count at compile time, so adding a row needs no other
    // change.
    presets.reserve (std::size (factoryRows));

    for (const auto& row : factoryRows)
        addFactoryPreset (presets, row.category, row.name, row.control, row.character, row.atmosphere, row.texture, row.values);
}

// The function-local static is built once, on the first call, and C++ makes that first build
// thread-safe. Every caller gets a reference to the same list, which stays valid until the program
// ends.
const std::vector<MasterPreset>& getFactoryPresets()
{
    static const std::vector<MasterPreset> factoryPresets = []
    {
        std::vector<MasterPreset> presets;
        buildFactoryPresets (presets);
        return presets;
    }();

    return factoryPresets;
}
