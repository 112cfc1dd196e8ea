/*
 * Checks the factory presets and module-preset tables against expected content kept in the test
 * itself. parseFactoryTable turns the text table into ExpectedPreset rows, which are matched
 * against getFactoryPresets field by field, with each stored value compared bit for bit by
 * storedIds position. expectedModuleTables pairs each module-table builder with its selector
 * parameter and entry names. Tests using testsupport::ParameterHost then check that values are
 * legal for their parameters, that entry names equal the selector's choice texts, and that
 * applyModulePreset moves only the selector, plus the reverb decay for Atmosphere.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/ModulePresetTables.h"
#include "presets/PresetParameters.h"
#include "support/ParameterHost.h"

#include <cstdlib>
#include <cstring>

// The factory presets and module-preset tables are product content: every name,
// category, position and value must be exactly what the sound designers chose. The
// expected tables below are kept as text, apart from the code that builds the real
// ones, and compared entry for entry.

namespace
{
    // Position k here is the column k+1 of the stored values in each table row, so reordering this
    // list silently shifts which number is checked against which parameter.
    const char* const storedIds[28] = {
        "control_compressor_macro", "control_color_amount", "control_deesser_amount", "control_deesser_freq",
        "control_gain_db", "character_low_gain", "character_mid_gain", "character_high_gain", "character_low_cut",
        "character_high_cut", "character_gain_db", "character_air_gain", "character_air_vintage",
        "atmosphere_reverb_amount", "atmosphere_reverb_decay", "atmosphere_reverb_on", "atmosphere_gain_db",
        "atmosphere_low_cut", "atmosphere_high_cut", "atmosphere_reverb_ducking", "atmosphere_delay_amount",
        "atmosphere_delay_rate", "atmosphere_delay_stereo", "atmosphere_delay_on", "atmosphere_delay_ducking",
        "power_amount", "power_post_atmosphere", "power_gain_db"
    };

    // | # | category | name | C | Ch | A | T | stored values 1-28 |
    const char* const factoryTable = R"TABLE(
| 1 | "Core" | "Natural" | 0 | 0 | 0 | 0 | 24 100 15 5200 0 0 0 0 0.15 0.85 0 10 1 12 1.4 1 0 0.2 0.85 20 0 2 0 0 0 0 0 0 |
| 2 | "Core" | "Clean" | 0 | 1 | 0 | 0 | 41 100 30 5500 0 -1 0 1 0.2 1 0 45 0 8 1 1 0 0.15 1 25 0 2 0 0 0 0 0 0 |
| 3 | "Core" | "Warm" | 2 | 5 | 1 | 5 | 20 100 15 4800 0 2.5 0.5 -1.5 0.12 0.85 0 10 1 20 2.2 1 0 0.2 0.85 20 0 2 0 0 0 15 0 0 |
| 4 | "Core" | "Bright" | 1 | 6 | 6 | 8 | 45 100 35 6000 0 -2 0 3 0.22 1 0 45 0 12 1.3 1 0 0.15 1 25 0 2 0 0 0 0 0 0 |
| 5 | "Core" | "Smooth" | 2 | 1 | 3 | 0 | 30 100 30 5000 0 1 0.5 -2 0.15 0.95 0 20 0 18 1.8 1 0 0.15 1 25 0 2 0 0 0 10 0 0 |
| 6 | "Core" | "Crisp" | 1 | 2 | 0 | 0 | 58 100 30 5800 0 -2.5 1 2 0.25 1 0 45 0 8 1 1 0 0.15 1 25 0 2 0 0 0 0 0 0 |
| 7 | "Core" | "Airy" | 0 | 1 | 6 | 8 | 18 100 20 5500 0 -1.5 0 2.5 0.2 1 0 45 0 28 2.6 1 0 0.15 1 15 0 2 0 0 0 0 0 0 |
| 8 | "Core" | "Punchy" | 1 | 3 | 2 | 4 | 83 100 25 5200 0 1 2 1 0.18 1 0 35 1 6 0.8 1 0 0.25 0.95 30 0 2 0 0 0 15 0 0 |
| 9 | "Core" | "Powerful" | 5 | 5 | 9 | 4 | 55 100 25 5000 1 3 1.5 1 0.1 1 0 35 1 22 2 1 0 0.25 0.95 25 0 2 0 0 0 20 0 0 |
| 10 | "Core" | "Intimate" | 6 | 0 | 12 | 0 | 33 100 25 5200 0 1 0 0 0.1 0.85 0 10 1 5 0.7 1 0 0.2 0.85 20 0 2 0 0 0 0 0 0 |
| 11 | "Genres" | "Pop" | 1 | 6 | 7 | 8 | 70 100 30 5800 0 -1 1 2.5 0.2 1 0 45 0 15 1.2 1 0 0.15 1 30 15 2 1 1 25 15 0 0 |
| 12 | "Genres" | "R&B" | 3 | 5 | 8 | 5 | 67 100 25 5000 0 2 0.5 -1 0.12 0.85 0 10 1 22 2 1 0 0.2 0.85 25 10 2 1 1 20 15 0 0 |
| 13 | "Genres" | "Soul" | 2 | 5 | 1 | 5 | 23 100 20 4800 0 2.5 1 -1 0.1 0.85 0 10 1 20 2.2 1 0 0.2 0.85 20 0 2 0 0 0 20 0 0 |
| 14 | "Genres" | "Ballad" | 6 | 0 | 9 | 0 | 33 100 20 5000 0 1 0 1 0.12 0.85 0 10 1 30 2.8 1 0 0.2 0.85 20 0 2 0 0 0 10 0 0 |
| 15 | "Genres" | "OPM" | 2 | 5 | 7 | 5 | 23 100 25 5200 0 1.5 0.5 1 0.12 0.85 0 10 1 20 2 1 0 0.2 0.85 25 8 2 0 1 20 10 0 0 |
| 16 | "Genres" | "P-Pop" | 1 | 6 | 7 | 8 | 70 100 30 5800 0 -1 1 2.5 0.2 1 0 45 0 15 1.3 1 0 0.15 1 30 15 2 1 1 25 15 0 0 |
| 17 | "Genres" | "Worship" | 0 | 0 | 13 | 0 | 29 100 20 5000 0 1.5 0 1 0.1 0.95 0 20 0 35 3.2 1 0 0.15 1 15 10 1 1 1 15 5 0 0 |
| 18 | "Genres" | "Rock" | 3 | 3 | 4 | 4 | 72 100 25 5200 0 0 2.5 1.5 0.2 1 0 35 1 10 1 1 0 0.25 0.95 30 0 2 0 0 0 25 0 0 |
| 19 | "Genres" | "Country" | 2 | 0 | 10 | 5 | 20 100 20 5000 0 1 1.5 1 0.15 0.85 0 10 1 18 1.6 1 0 0.2 0.85 25 0 2 0 0 0 10 0 0 |
| 20 | "Genres" | "Hip-Hop" | 4 | 3 | 0 | 4 | 61 100 25 5200 0 2 1 1 0.15 1 0 35 1 6 0.8 1 0 0.25 0.95 30 12 3 0 1 25 20 0 0 |
| 21 | "Genres" | "Rap" | 4 | 3 | 0 | 4 | 66 100 25 5200 0 1.5 1.5 1 0.18 1 0 35 1 4 0.6 1 0 0.25 0.95 30 0 2 0 0 0 20 0 0 |
| 22 | "Genres" | "Trap" | 5 | 3 | 5 | 7 | 77 100 30 5500 0 1 1 1.5 0.28 1 0 35 1 8 1 1 0 0.25 0.95 30 10 3 0 1 30 25 0 0 |
| 23 | "Genres" | "K-Pop" | 1 | 6 | 7 | 8 | 76 100 35 6000 0 -1.5 1 3 0.22 1 0 45 0 15 1.2 1 0 0.15 1 30 15 2 1 1 25 15 0 0 |
| 24 | "Genres" | "Acoustic" | 0 | 1 | 10 | 0 | 18 100 15 5000 0 0 0 0.5 0.12 0.85 0 10 1 18 1.8 1 0 0.2 0.85 20 0 2 0 0 0 0 0 0 |
| 25 | "Genres" | "Jazz" | 2 | 5 | 1 | 5 | 13 100 15 4800 0 1 0 -1 0.1 0.85 0 10 1 20 1.8 1 0 0.2 0.85 20 0 2 0 0 0 5 0 0 |
| 26 | "Genres" | "Gospel" | 5 | 5 | 13 | 5 | 73 100 25 5000 0 2 1 1 0.1 1 0 35 1 30 3 1 0 0.25 0.95 20 0 2 0 0 0 20 0 0 |
| 27 | "Genres" | "Reggae" | 2 | 5 | 4 | 6 | 20 100 20 5000 0 2 0 -0.5 0.12 0.85 0 10 1 15 1.5 1 0 0.2 0.85 20 20 1 1 1 20 10 0 0 |
| 28 | "Genres" | "Afrobeats" | 3 | 3 | 2 | 4 | 57 100 25 5200 0 1.5 1 1 0.15 1 0 35 1 12 1.2 1 0 0.25 0.95 25 12 2 1 1 25 15 0 0 |
| 29 | "Genres" | "Latin Pop" | 1 | 6 | 7 | 8 | 64 100 30 5600 0 -0.5 1 2 0.18 1 0 45 0 15 1.4 1 0 0.15 1 25 12 2 1 1 25 12 0 0 |
| 30 | "Genres" | "EDM" | 3 | 6 | 5 | 7 | 72 100 35 6000 0 -1 1 3 0.25 1 0 45 0 20 1.5 1 0 0.15 1 30 20 3 1 1 30 25 0 0 |
| 31 | "Performance" | "Live" | 0 | 0 | 1 | 0 | 56 100 20 5000 0 0.5 0 0.5 0.15 0.95 0 20 0 15 1.6 1 0 0.15 1 25 0 2 0 0 0 0 0 0 |
| 32 | "Performance" | "Stage" | 0 | 0 | 9 | 2 | 56 100 20 5000 0 0.5 0.5 1 0.15 0.95 0 20 0 20 2.4 1 0 0.15 1 25 0 2 0 0 0 15 0 0 |
| 33 | "Performance" | "Livestream" | 4 | 2 | 0 | 0 | 52 100 30 5800 0 -1 1 2 0.2 1 0 45 0 8 1 1 0 0.15 1 25 0 2 0 0 0 5 0 0 |
| 34 | "Performance" | "Karaoke" | 3 | 5 | 7 | 5 | 77 100 25 5000 0 1.5 0.5 0 0.12 1 0 35 1 25 2.2 1 0 0.25 0.95 20 10 2 1 1 20 15 0 0 |
| 35 | "Performance" | "Busking" | 0 | 0 | 0 | 0 | 56 100 20 5000 0 0 0 0.5 0.15 0.95 0 20 0 5 0.6 1 0 0.15 1 20 0 2 0 0 0 0 0 0 |
| 36 | "Performance" | "Broadcast" | 4 | 1 | 0 | 0 | 66 100 30 5500 0 -1 0.5 1 0.2 1 0 45 0 6 0.8 1 0 0.15 1 30 0 2 0 0 0 0 0 0 |
| 37 | "Performance" | "Radio" | 1 | 6 | 0 | 0 | 76 100 35 6000 0 -1.5 1 2.5 0.22 1 0 45 0 8 0.9 1 0 0.15 1 30 0 2 0 0 0 10 0 0 |
| 38 | "Performance" | "Concert" | 0 | 0 | 13 | 2 | 62 100 20 5000 0 1 0.5 1 0.12 0.95 0 20 0 25 2.8 1 0 0.15 1 20 0 2 0 0 0 15 0 0 |
| 39 | "Character" | "Vintage" | 2 | 5 | 11 | 3 | 27 100 20 4800 0 2 0.5 -1.5 0.12 0.85 0 10 1 18 1.8 1 0 0.2 0.85 20 0 2 0 0 0 25 0 0 |
| 40 | "Character" | "Modern" | 1 | 6 | 6 | 8 | 70 100 30 5800 0 -1 0.5 2.5 0.2 1 0 45 0 12 1.2 1 0 0.15 1 25 0 2 0 0 0 10 0 0 |
| 41 | "Character" | "Dark" | 3 | 5 | 4 | 4 | 62 100 20 4800 0 3 0 -3 0.1 0.75 0 0 1 20 2 1 0 0.2 0.75 20 0 2 0 0 0 20 0 0 |
| 42 | "Character" | "Retro" | 5 | 5 | 11 | 3 | 55 100 20 4800 0 2 0.5 -1 0.12 0.85 0 10 1 16 1.6 1 0 0.2 0.85 20 0 2 0 0 0 20 0 0 |
| 43 | "Character" | "Lo-Fi" | 2 | 5 | 12 | 1 | 27 100 15 4800 0 1.5 0 -4 0.15 0.75 0 0 1 10 1 1 0 0.2 0.75 20 0 2 0 0 0 35 0 0 |
| 44 | "Character" | "Cinematic" | 0 | 4 | 13 | 7 | 47 100 20 5000 0 1 0 0.5 0.1 0.95 0 20 0 35 3.5 1 0 0.15 1 15 0 2 0 0 0 20 0 0 |
| 45 | "Character" | "Aggressive" | 1 | 3 | 0 | 4 | 100 100 25 5200 0 1 2 1.5 0.2 1 0 35 1 6 0.6 1 0 0.25 0.95 30 0 2 0 0 0 30 0 0 |
| 46 | "Character" | "Ethereal" | 0 | 1 | 6 | 8 | 24 100 20 5500 0 -1.5 0 2 0.2 1 0 45 0 35 3 1 0 0.15 1 15 0 2 0 0 0 25 0 0 |
| 47 | "Character" | "Radio Ready" | 1 | 6 | 0 | 0 | 83 100 35 6000 0 -1.5 1 2.5 0.22 1 0 45 0 8 0.8 1 0 0.15 1 30 0 2 0 0 0 10 0 0 |
| 48 | "Character" | "Studio Ready" | 4 | 2 | 1 | 0 | 57 100 25 5200 0 -0.5 0.5 1 0.18 1 0 45 0 12 1.3 1 0 0.15 1 25 0 2 0 0 0 5 0 0 |
| 49 | "Artist" | "Trelmiva" | 4 | 3 | 5 | 4 | 66 65 30 5800 0 -1 0 6.5 0.22 1 0 50 0 15 1.1 1 0 0.28 1 25 10 2 0 1 25 30 0 0 |
)TABLE";

    // One parsed table row; the four ints come from the C, Ch, A and T columns and are compared
    // against the preset's control, character, atmosphere and power preset indexes.
    struct ExpectedPreset
    {
        juce::String category, name;
        int control = 0, character = 0, atmosphere = 0, power = 0;
        std::vector<float> values;
    };

    // Trims, then strips the surrounding quotes, so a cell ` "Core" ` becomes Core while inner
    // text such as R&B is kept unchanged.
    juce::String unquoted (const juce::String& text)  { return text.trim().unquoted(); }

    // Rows come out in line order; the row number in the first cell is never read, so a preset's
    // position is its line's position in the table.
    std::vector<ExpectedPreset> parseFactoryTable()
    {
        std::vector<ExpectedPreset> presets;

        for (const auto& line : juce::StringArray::fromLines (factoryTable))
        {
            // The raw string begins and ends with a line break, so the first and last lines are
            // empty and must be skipped rather than counted as malformed rows.
            if (line.trim().isEmpty())
                continue;

            // Dropping the leading and trailing bars leaves seven inner bars and so eight cells:
            // number, category, name, C, Ch, A, T, values.
            auto cells = juce::StringArray::fromTokens (line.trim().substring (1).dropLastCharacters (1), "|", "");
            // Records the bad line in the failure but keeps parsing, so other rows are still
            // compared; the missing row then also trips the 49-row check.
            EXPECT_EQ (cells.size(), 8) << line;

            if (cells.size() != 8)
                continue;

            ExpectedPreset preset;
            preset.category   = unquoted (cells[1]);
            preset.name       = unquoted (cells[2]);
            preset.control    = cells[3].trim().getIntValue();
            preset.character  = cells[4].trim().getIntValue();
            preset.atmosphere = cells[5].trim().getIntValue();
            preset.power      = cells[6].trim().getIntValue();

            // The values cell is split on spaces and each token is read as a float, giving the
            // numbers in storedIds order.
            for (const auto& token : juce::StringArray::fromTokens (cells[7].trim(), " ", ""))
                preset.values.push_back (std::strtof (token.toRawUTF8(), nullptr));

            presets.push_back (preset);
        }

        return presets;
    }

    // Compares bit patterns rather than using ==, so the preset must hold exactly the float the
    // text parses to; 0.0f and -0.0f count as different here.
    bool sameBits (float a, float b)  { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    // Describes one module table: its builder, the choice parameter its positions select, and the
    // expected entry names in order.
    struct ExpectedTable
    {
        const char* label;
        // Called afresh by each test, so every test sees a newly built vector.
        std::vector<ModulePreset> (*make)();
        const char* choiceId;
        std::vector<const char*> names;
        // Non-empty only for Atmosphere, and its presence switches the expected entry shape from
        // one value to two: decay first, then the choice.
        std::vector<float> decays;   // Atmosphere only
    };

    const std::vector<ExpectedTable>& expectedModuleTables()
    {
        // Built once on first call and shared by the three module-table tests; decays[i] belongs
        // to names[i].
        static const std::vector<ExpectedTable> tables {
            { "Control", makeControlModulePresets, "control_compressor_curve",
              { "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk" }, {} },
            { "Character", makeCharacterModulePresets, "character_eq_curve",
              { "Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow" }, {} },
            { "Atmosphere", makeAtmosphereModulePresets, "atmosphere_reverb_curve",
              { "Close Quarters", "Shadow Hall", "Steel Bloom", "Clearwave", "Stone Chamber", "Quick Bloom", "Glass Air",
                "Sunlit Hall", "Everglow", "Full Bloom", "Open Space", "Old Tape", "Whisper Space", "Cathedral" },
              { 1.2f, 2.0f, 1.5f, 1.8f, 1.5f, 0.7f, 2.0f, 2.0f, 10.0f, 2.2f, 1.6f, 1.4f, 0.4f, 10.0f } },
            { "Texture", makeTextureModulePresets, "power_preset_type",
              { "Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body" }, {} },
            { "Motion", makeMotionModulePresets, "motion_preset_type",
              { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" }, {} },
        };

        return tables;
    }
} // namespace

TEST (PresetTables, StoredParameterListIsFixed)
{
    const auto& ids = getMasterPresetParameterIds();
    // ASSERT stops the test before the loop if the size differs, so ids[i] is never read past its
    // end.
    ASSERT_EQ (ids.size(), 28);

    for (int i = 0; i < 28; ++i)
        EXPECT_EQ (ids[i], storedIds[i]) << "position " << i;
}

TEST (PresetTables, FactoryPresetsMatchTheTableEntryForEntry)
{
    const auto expected = parseFactoryTable();
    const auto& factory = getFactoryPresets();
    // Guards the parse itself: a row dropped by the eight-cell check shows up here, not as a
    // misleading value mismatch.
    ASSERT_EQ (expected.size(), 49u) << "the expected table itself";
    ASSERT_EQ (factory.size(), expected.size());

    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto& got = factory[i];
        const auto& want = expected[i];
        // Tags every failure in this iteration with the preset name, since the loop index alone
        // would not say which row broke.
        SCOPED_TRACE (want.name);

        EXPECT_EQ (got.name, want.name);
        EXPECT_EQ (got.category, want.category);
        // Factory presets must carry no user flag and no author.
        EXPECT_FALSE (got.isUser);
        EXPECT_TRUE (got.author.isEmpty());
        EXPECT_EQ (got.controlPresetIndex, want.control);
        EXPECT_EQ (got.characterPresetIndex, want.character);
        EXPECT_EQ (got.atmospherePresetIndex, want.atmosphere);
        EXPECT_EQ (got.powerPresetIndex, want.power);

        // ASSERT leaves the whole test at the first row of the wrong length, because the loop
        // below reads all 28 positions.
        ASSERT_EQ (want.values.size(), 28u) << "the expected table itself";
        ASSERT_EQ (got.values.size(), 28u);

        for (size_t k = 0; k < 28; ++k)
        {
            // Each preset must list its values in the fixed stored order, not just contain the
            // right ids.
            EXPECT_EQ (got.values[k].id, storedIds[k]);
            EXPECT_TRUE (sameBits (got.values[k].v, want.values[k]))
                << storedIds[k] << ": " << got.values[k].v << " expected " << want.values[k];
        }
    }
}

// Walks the presets and adds a category only when it differs from the last one added, so a
// category that reappears after another would be listed twice and fail the comparison.
TEST (PresetTables, FactoryCategoriesAppearInMenuOrder)
{
    juce::StringArray categories;

    for (const auto& preset : getFactoryPresets())
        if (categories.isEmpty() || categories[categories.size() - 1] != preset.category)
            categories.add (preset.category);

    // Each category forms one run, so the first-appearance order is the menu's order.
    EXPECT_EQ (categories, juce::StringArray ({ "Core", "Genres", "Performance", "Character", "Artist" }));
}

TEST (PresetTables, EveryFactoryValueIsALegalValueOfItsParameter)
{
    // A value outside its parameter's range or between its steps would be changed
    // silently on apply; the preset would then not sound as designed.
    testsupport::ParameterHost host;

    for (const auto& preset : getFactoryPresets())
    {
        for (const auto& value : preset.values)
        {
            auto* parameter = host.apvts.getParameter (value.id);
            ASSERT_NE (parameter, nullptr) << value.id;
            // snapToLegalValue clamps to the range and rounds to the nearest step; equality means
            // the stored value is already legal. For example, 2.5 on a range with step 1 would
            // snap to a whole number and fail.
            EXPECT_EQ (parameter->getNormalisableRange().snapToLegalValue (value.v), value.v)
                << preset.name << " " << value.id;
        }
    }
}

TEST (PresetTables, ModuleTablesMatchEntryForEntry)
{
    for (const auto& table : expectedModuleTables())
    {
        // Labels failures with the module name, since the same entry checks run over all five
        // tables.
        SCOPED_TRACE (table.label);
        const auto entries = table.make();
        // ASSERT so the loop below can index names by every entry position.
        ASSERT_EQ (entries.size(), table.names.size());

        for (size_t position = 0; position < entries.size(); ++position)
        {
            const auto& entry = entries[position];
            // Nested with the table label, a failure names both the module and the entry.
            SCOPED_TRACE (table.names[position]);

            EXPECT_EQ (entry.name, table.names[position]);

            if (! table.decays.empty())
            {
                ASSERT_EQ (entry.values.size(), 2u);
                EXPECT_EQ (entry.values[0].id, "atmosphere_reverb_decay");
                EXPECT_TRUE (sameBits (entry.values[0].v, table.decays[position])) << entry.values[0].v;
                EXPECT_EQ (entry.values[1].id, table.choiceId);
                // The choice value equals the entry's position: the fourth entry must select
                // choice 3.0.
                EXPECT_EQ (entry.values[1].v, (float) position);
            }
            else
            {
                ASSERT_EQ (entry.values.size(), 1u);
                EXPECT_EQ (entry.values[0].id, table.choiceId);
                EXPECT_EQ (entry.values[0].v, (float) position);
            }
        }
    }
}

TEST (PresetTables, ModuleTableNamesAreTheChoiceTextsOfTheirParameter)
{
    // A selector position is also the choice value: the two lists must agree name for name.
    testsupport::ParameterHost host;

    for (const auto& table : expectedModuleTables())
    {
        SCOPED_TRACE (table.label);
        // The cast yields null both for an unknown id and for a parameter that is not a choice,
        // and the ASSERT catches either.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (host.apvts.getParameter (table.choiceId));
        ASSERT_NE (choice, nullptr);

        juce::StringArray names;

        for (const auto& entry : table.make())
            names.add (entry.name);

        // Compares whole arrays, so count and order must match as well as spelling; position i in
        // the table is choice i.
        EXPECT_EQ (names, choice->choices);
    }
}

TEST (PresetTables, ApplyingAnEntryChangesOnlyItsOwnParameters)
{
    for (const auto& table : expectedModuleTables())
    {
        SCOPED_TRACE (table.label);
        const auto entries = table.make();

        // A fresh host per entry keeps one apply from leaving state that the next entry's check
        // would see.
        for (size_t position = 0; position < entries.size(); ++position)
        {
            // Start from another entry, so every apply really moves the choice.
            testsupport::ParameterHost host;
            // With four entries, position 3 starts from (3+1)%4 = 0, so the selector always starts
            // elsewhere when the table has more than one entry.
            setPlainParameterValue (host.apvts, table.choiceId, (float) ((position + 1) % entries.size()));
            // No listed decay is 5.0, so an Atmosphere apply must visibly overwrite it, while
            // every other module must leave it at 5.0.
            setPlainParameterValue (host.apvts, "atmosphere_reverb_decay", 5.0f);   // a hand-set decay
            // A stored value unrelated to any selector, set away from its starting value, so any
            // stray write to it shows.
            setPlainParameterValue (host.apvts, "power_amount", 40.0f);

            // Snapshots every parameter's plain value, keyed by id, so the whole host can be
            // compared after the apply.
            const auto before = host.plainValues();
            applyModulePreset (host.apvts, entries[position]);
            auto after = host.plainValues();

            EXPECT_EQ (after[table.choiceId], (float) position);

            if (! table.decays.empty())
            {
                // EXPECT_FLOAT_EQ allows a few ULPs here, unlike sameBits, since the decay is read
                // back from the host rather than straight from the entry.
                EXPECT_FLOAT_EQ (after["atmosphere_reverb_decay"], table.decays[position]);
                // Copies back the values the apply is meant to change, so the map comparison below
                // covers only parameters that must stay untouched.
                after["atmosphere_reverb_decay"] = before.at ("atmosphere_reverb_decay");
            }

            after[table.choiceId] = before.at (table.choiceId);
            // Any other id whose value moved fails here, and the message names the entry that
            // moved it.
            EXPECT_EQ (after, before) << "another parameter changed with " << entries[position].name;
        }
    }
}
