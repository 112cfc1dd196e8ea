/*
 * Tests the JSON preset stores in the settings folder: user master presets, favourite names,
 * instrument EQ presets, and last-used EQ gains per category. Each test starts and ends with an
 * emptied settings folder. When a test needs particular bytes on disk, it writes them with the
 * testsupport helpers, then checks what the load and save functions return and what ends up in the
 * files. Damaged or foreign files must read as empty and, once saved over, survive as a copy
 * ending in .unreadable. A save that cannot be written must return false and leave the previous
 * file as it was.
 */
#include <gtest/gtest.h>

#include "presets/InstrumentEqPreset.h"
#include "presets/MasterPresetStores.h"
#include "support/TestSupport.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>

// The stores hold what users built over months. Whatever is on disk, loading must not
// crash or alter the file, saving must write the list exactly, and a save must never
// destroy a file it could not read or report success for a write that failed.

namespace
{
    // Compares bit patterns rather than values, so -0.0 and 0.0 count as different and a round
    // trip must keep the sign of zero.
    bool sameBits (float a, float b)  { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    class PresetStores : public ::testing::Test
    {
    protected:
        // Clearing both before and after each test keeps stores written by one test from being
        // read by the next.
        void SetUp() override    { testsupport::clearSettingsFolder(); }
        void TearDown() override { testsupport::clearSettingsFolder(); }

        static juce::String contentOf (const juce::File& file)
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            return bytes.toString();
        }

        // True only if at least one CRLF appears and, once every CRLF pair is removed, no lone CR
        // or LF is left; text with no line breaks at all fails.
        static bool hasOnlyCrLfLineEnds (const juce::String& text)
        {
            return text.contains ("\r\n") && text.replace ("\r\n", "").indexOfAnyOf ("\r\n") < 0;
        }

        // Resolved when the fixture is constructed, before SetUp runs; tests use it to list the
        // files written beside the stores.
        juce::File folder = testsupport::settingsFolder();
    };

    // Builds a user preset with a negative index (-1) and two parameter values, so a round trip
    // checks signs and the order of the value list.
    MasterPreset makeUserPreset (const juce::String& name, float firstValue)
    {
        MasterPreset preset;
        preset.name = name;
        preset.isUser = true;
        preset.author = "Ana";
        preset.controlPresetIndex = 1;
        preset.characterPresetIndex = -1;
        preset.atmospherePresetIndex = 13;
        preset.powerPresetIndex = 7;
        preset.values = { { "control_compressor_macro", firstValue }, { "atmosphere_reverb_decay", 1.8f } };
        return preset;
    }

    /** Texts that are not a store of any kind, or that no store reader should parse. */
    std::vector<std::pair<const char*, juce::String>> unreadableStores()
    {
        // The nested case holds 100000 opening and 100000 closing brackets; the large case wraps 8
        // << 20, that is 8388608, spaces in a list.
        return {
            { "not JSON",            "[ { \"name\": " },
            { "empty file",          "" },
            { "deeply nested",       juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) },
            { "larger than a store", "[" + juce::String::repeatedString (" ", 8 << 20) + "]" },
        };
    }
} // namespace

//==============================================================================
TEST_F (PresetStores, UserPresetsSaveAndLoadAsTheExactList)
{
    // Two presets share a name, and the names include quotes, a two-byte and a four-byte UTF-8
    // sequence, so both escaping and encoding are exercised; -0.0 checks the sign of zero.
    std::vector<MasterPreset> presets { makeUserPreset ("Twin", 0.15f), makeUserPreset ("Twin", 33.3f),
                                        makeUserPreset (juce::String::fromUTF8 ("Ni\xc3\xb1o \"2\""), -0.0f),
                                        makeUserPreset (juce::String::fromUTF8 ("Live \xf0\x9f\x8e\xa4 set"), 1.0f) };
    // An empty value list must come back as an empty list, not be dropped or filled.
    presets[1].values.clear();
    presets[2].category = "Core";   // never stored

    ASSERT_TRUE (saveUserPresets (presets));
    // The store must be written with CRLF line ends only.
    EXPECT_TRUE (hasOnlyCrLfLineEnds (contentOf (getUserPresetsFile())));
    EXPECT_FALSE (contentOf (getUserPresetsFile()).contains ("Core"));

    const auto loaded = loadUserPresets();
    ASSERT_EQ (loaded.size(), presets.size());

    for (size_t i = 0; i < loaded.size(); ++i)
    {
        // Comparing the std::string forms compares the UTF-8 bytes exactly.
        EXPECT_EQ (loaded[i].name.toStdString(), presets[i].name.toStdString()) << "byte for byte";
        EXPECT_EQ (loaded[i].author, presets[i].author);
        EXPECT_TRUE (loaded[i].isUser);
        // The category set on the third preset was not written, so every loaded preset has an
        // empty category.
        EXPECT_TRUE (loaded[i].category.isEmpty());
        EXPECT_EQ (loaded[i].controlPresetIndex, presets[i].controlPresetIndex);
        EXPECT_EQ (loaded[i].characterPresetIndex, presets[i].characterPresetIndex);
        EXPECT_EQ (loaded[i].atmospherePresetIndex, presets[i].atmospherePresetIndex);
        EXPECT_EQ (loaded[i].powerPresetIndex, presets[i].powerPresetIndex);
        ASSERT_EQ (loaded[i].values.size(), presets[i].values.size());

        for (size_t k = 0; k < loaded[i].values.size(); ++k)
        {
            EXPECT_EQ (loaded[i].values[k].id, presets[i].values[k].id);
            EXPECT_TRUE (sameBits (loaded[i].values[k].v, presets[i].values[k].v));
        }
    }
}

TEST_F (PresetStores, UserPresetsLoadEveryElementUnfilteredAndSaveDropsUnknownProperties)
{
    juce::String text = "[";

    for (int i = 0; i < 40; ++i)
        text << "{ \"name\": \"P" << i << "\", \"values\": [], \"rating\": 5 },";

    // Three extra elements follow the 40: an object with no name, the bare number 42, and a second
    // P0. The first two load as Untitled, the number with no values, and the duplicate is kept.
    text << "{ \"values\": [ { \"id\": \"power_amount\", \"v\": 20 } ] }, 42, { \"name\": \"P0\" } ]";
    testsupport::writeFile (getUserPresetsFile(), text);

    const auto loaded = loadUserPresets();
    ASSERT_EQ (loaded.size(), 43u) << "no limit, no de-duplication";
    EXPECT_EQ (loaded[0].name, "P0");
    EXPECT_EQ (loaded[39].name, "P39");
    EXPECT_EQ (loaded[40].name, "Untitled");
    EXPECT_EQ (loaded[40].values.size(), 1u);
    EXPECT_EQ (loaded[41].name, "Untitled");
    EXPECT_TRUE (loaded[41].values.empty());
    EXPECT_EQ (loaded[42].name, "P0");

    // Saving what was loaded drops the unknown rating key, and all 43 entries load again
    // afterwards.
    ASSERT_TRUE (saveUserPresets (loaded));
    EXPECT_FALSE (contentOf (getUserPresetsFile()).contains ("rating"));
    EXPECT_EQ (loadUserPresets().size(), 43u);
}

TEST_F (PresetStores, StoresOfTheWrongKindReadAsEmptyAndStayOnDisk)
{
    auto cases = unreadableStores();
    cases.push_back ({ "an object", "{ \"name\": \"A\", \"values\": [] }" });
    cases.push_back ({ "a number",  "7" });

    // Each case clears the folder first, so a copy left by the previous case cannot interfere,
    // then writes the same text into all four stores.
    for (const auto& [label, text] : cases)
    {
        SCOPED_TRACE (label);
        testsupport::clearSettingsFolder();
        testsupport::writeFile (getUserPresetsFile(), text);
        testsupport::writeFile (getFavoritePresetsFile(), text);
        testsupport::writeFile (getInstrumentEqPresetsFile(), text);
        testsupport::writeFile (getInstrumentEqLastUsedFile(), text);

        EXPECT_TRUE (loadUserPresets().empty());
        EXPECT_TRUE (loadFavoritePresets().isEmpty());
        EXPECT_TRUE (loadInstrumentEqPresets().empty());
        // A missing or unreadable last-used store yields seven zero gains.
        EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), (std::array<float, 7> {}));

        EXPECT_EQ (contentOf (getUserPresetsFile()), text) << "reading never changes a store";
    }

    testsupport::clearSettingsFolder();
    EXPECT_TRUE (loadUserPresets().empty()) << "no folder at all";

    // A directory at the store's path reads as empty, makes the save return false, and is left in
    // place.
    getUserPresetsFile().createDirectory();
    EXPECT_TRUE (loadUserPresets().empty()) << "a folder in the file's place";
    EXPECT_FALSE (saveUserPresets ({ makeUserPreset ("A", 1.0f) }));
    EXPECT_TRUE (getUserPresetsFile().isDirectory());
}

TEST_F (PresetStores, SavingOverAnUnreadableStoreKeepsTheOldFileBesideIt)
{
    // Lists only files directly inside the settings folder whose names end in .unreadable.
    const auto unreadable = [this] { return folder.findChildFiles (juce::File::findFiles, false, "*.unreadable"); };

    // Truncated JSON reads as an empty list, and the next save moves the bad text aside rather
    // than losing it.
    testsupport::writeFile (getUserPresetsFile(), "[ { \"name\": \"Half-written");
    ASSERT_TRUE (loadUserPresets().empty());
    ASSERT_TRUE (saveUserPresets ({ makeUserPreset ("New", 1.0f) }));

    ASSERT_EQ (loadUserPresets().size(), 1u);
    ASSERT_EQ (unreadable().size(), 1);
    EXPECT_EQ (contentOf (unreadable()[0]), "[ { \"name\": \"Half-written");

    // A readable store is simply replaced: no copy.
    ASSERT_TRUE (saveUserPresets ({ makeUserPreset ("Newer", 1.0f) }));
    EXPECT_EQ (unreadable().size(), 1);

    // A second damaged store does not overwrite the first copy.
    testsupport::writeFile (getUserPresetsFile(), "{}");
    // {} parses as an object, not a list, so it also counts as unreadable; saving an empty list
    // writes [] and adds a second copy beside the first.
    ASSERT_TRUE (saveUserPresets ({}));
    EXPECT_EQ (unreadable().size(), 2);
    EXPECT_EQ (contentOf (getUserPresetsFile()), "[]");

    testsupport::writeFile (getFavoritePresetsFile(), "{ \"not\": \"a list\" }");
    // The favourites and instrument EQ stores follow the same rule, bringing the copies to four.
    ASSERT_TRUE (saveFavoritePresets ({ "A" }));
    testsupport::writeFile (getInstrumentEqPresetsFile(), "oops");
    ASSERT_TRUE (saveInstrumentEqPresets ({}));
    EXPECT_EQ (unreadable().size(), 4);
}

TEST_F (PresetStores, AFailedSaveLeavesTheOldStoreWholeAndSaysSo)
{
    // These first saves give each of the four stores known content to compare against after the
    // failed saves.
    ASSERT_TRUE (saveUserPresets ({ makeUserPreset ("Kept", 1.0f) }));
    ASSERT_TRUE (saveFavoritePresets ({ "Kept" }));
    ASSERT_TRUE (saveInstrumentEqPresets ({ { "Kept", "Piano", {} } }));
    ASSERT_TRUE (saveInstrumentEqLastUsed ("Piano", { 1, 2, 3, 4, 5, 6, 7 }));

    const auto before = std::vector<juce::String> { contentOf (getUserPresetsFile()), contentOf (getFavoritePresetsFile()),
                                                    contentOf (getInstrumentEqPresetsFile()),
                                                    contentOf (getInstrumentEqLastUsedFile()) };
    {
        // Within this block the file size limit is so small that every one of the four saves must
        // report failure.
        testsupport::ScopedFileSizeLimit diskFull (16);
        EXPECT_FALSE (saveUserPresets ({ makeUserPreset ("Lost", 2.0f), makeUserPreset ("Lost too", 3.0f) }));
        EXPECT_FALSE (saveFavoritePresets ({ "A rather long favourite name", "and another one" }));
        EXPECT_FALSE (saveInstrumentEqPresets ({ { "Lost", "Bass", {} } }));
        EXPECT_FALSE (saveInstrumentEqLastUsed ("Bass", {}));
    }

    // After the limit is lifted, every file still has its old bytes and the user store still
    // parses with its first preset.
    EXPECT_EQ (contentOf (getUserPresetsFile()), before[0]);
    EXPECT_EQ (contentOf (getFavoritePresetsFile()), before[1]);
    EXPECT_EQ (contentOf (getInstrumentEqPresetsFile()), before[2]);
    EXPECT_EQ (contentOf (getInstrumentEqLastUsedFile()), before[3]);
    EXPECT_EQ (loadUserPresets()[0].name, "Kept");
}

TEST_F (PresetStores, ASaveAfterTheFolderWasDeletedCreatesItAgain)
{
    ASSERT_TRUE (saveFavoritePresets ({ "A" }));
    // Removes the parent of the settings folder as well, so the save has to recreate both
    // directory levels.
    folder.getParentDirectory().deleteRecursively();

    EXPECT_TRUE (saveUserPresets ({ makeUserPreset ("A", 1.0f) }));
    EXPECT_EQ (loadUserPresets().size(), 1u);
}

//==============================================================================
TEST_F (PresetStores, FavouritesKeepEveryNameInOrderAsText)
{
    // Duplicates, an empty name, quotes and non-ASCII text must all come back unchanged and in
    // order.
    const juce::StringArray names { "Natural", juce::String::fromUTF8 ("C\xc3\xa9line"), "Natural", "Say \"hi\"", "",
                                    juce::String::fromUTF8 ("Live \xf0\x9f\x8e\xa4 set") };
    ASSERT_TRUE (saveFavoritePresets (names));
    EXPECT_TRUE (hasOnlyCrLfLineEnds (contentOf (getFavoritePresetsFile())));
    EXPECT_EQ (loadFavoritePresets(), names);
    EXPECT_EQ (loadFavoritePresets()[5].toStdString(), names[5].toStdString());

    // Non-string elements are turned into text: 7 becomes 7, true becomes 1, and null, the nested
    // object and the nested list become empty. The BEL control character is dropped, leaving B.
    testsupport::writeFile (getFavoritePresetsFile(), "[ 7, \"A\", true, null, 1.5, { \"x\": 1 }, [ 2 ], \"B\\u0007\" ]");
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({ "7", "A", "1", "", "1.5", "", "", "B" }));
}

//==============================================================================
TEST_F (PresetStores, InstrumentEqPresetStoreHasFixedFormAndReadsBackToTheBit)
{
    const std::vector<InstrumentEqPreset> presets {
        { "Bright Strum", "Acoustic Guitar", { 0.15f, -12.0f, 12.0f, -0.0f, 1.0f / 3.0f, 5.5f, 0.0f } },
        { "Bright Strum", "Acoustic Guitar", {} },
        { "", "Theremin", { 1, 2, 3, 4, 5, 6, 7 } },
    };

    ASSERT_TRUE (saveInstrumentEqPresets (presets));

    const auto text = contentOf (getInstrumentEqPresetsFile());
    // The prefix fixes the layout: two-space indent, CRLF line ends, key order name, category,
    // bands, and bands written as doubles. So 0.15f appears as its widened value
    // 0.1500000059604645 and -12 as -12.0.
    EXPECT_TRUE (text.startsWith ("[\r\n  {\r\n    \"name\": \"Bright Strum\",\r\n    \"category\": \"Acoustic Guitar\",\r\n"
                                  "    \"bands\": [\r\n      0.1500000059604645,\r\n      -12.0,\r\n"))
        << text;

    const auto loaded = loadInstrumentEqPresets();
    ASSERT_EQ (loaded.size(), presets.size()) << "duplicates, empty names and unknown categories are all kept";

    for (size_t i = 0; i < loaded.size(); ++i)
    {
        EXPECT_EQ (loaded[i].name, presets[i].name);
        EXPECT_EQ (loaded[i].category, presets[i].category);

        for (size_t band = 0; band < 7; ++band)
            EXPECT_TRUE (sameBits (loaded[i].bands[band], presets[i].bands[band])) << i << " band " << band;
    }
}

TEST_F (PresetStores, InstrumentEqPresetPropertiesAreOptional)
{
    // Each case gives the JSON for one preset and the name, category and seven bands it must
    // produce.
    struct Case { const char* json; const char* name; const char* category; std::array<float, 7> bands; };
    // Short band lists are padded with zeros and long ones cut at seven. A missing name becomes
    // Untitled, while a null one becomes empty. Numbers and numeric strings are converted, and
    // true reads as 1. Control characters are removed from text, and a list instead of an object
    // gives the defaults.
    const Case cases[] = {
        { R"({ "name": "A", "category": "Piano", "bands": [ 1, 2, 3, 4, 5 ] })",           "A", "Piano", { 1, 2, 3, 4, 5, 0, 0 } },
        { R"({ "name": "A", "category": "Bass", "bands": [ 1, 2, 3, 4, 5, 6, 7, 8, 9 ] })", "A", "Bass",  { 1, 2, 3, 4, 5, 6, 7 } },
        { R"({ "bands": "loud" })",                                                         "Untitled", "", {} },
        { R"({ "name": null, "category": 3, "bands": [ "2.5", null, true ] })",            "", "3", { 2.5f, 0, 1 } },
        { R"({ "name": "Tab\there", "category": "Pi\u001bano" })",                          "Tabhere", "Piano", {} },
        { R"([ "name", "A" ])",                                                             "Untitled", "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto preset = instrumentEqPresetFromJson (juce::JSON::fromString (c.json));
        EXPECT_EQ (preset.name, juce::String (c.name));
        EXPECT_EQ (preset.category, juce::String (c.category));
        EXPECT_EQ (preset.bands, c.bands);
    }
}

// Saving Piano a second time updates its entry rather than adding one, so the file keeps two keys,
// Guitar then Piano.
TEST_F (PresetStores, LastUsedGainsKeepOneEntryPerCategoryInFirstSavedOrder)
{
    const std::array<float, 7> first { 1, 2, 3, 4, 5, 6, 7 };
    const std::array<float, 7> second { -0.5f, 0.15f, -12, 12, 0, 1.0f / 3.0f, 2 };

    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), (std::array<float, 7> {})) << "nothing stored yet";

    ASSERT_TRUE (saveInstrumentEqLastUsed ("Guitar", first));
    ASSERT_TRUE (saveInstrumentEqLastUsed ("Piano", first));
    ASSERT_TRUE (saveInstrumentEqLastUsed ("Piano", second));

    const auto piano = loadInstrumentEqLastUsed ("Piano");

    for (size_t band = 0; band < 7; ++band)
        EXPECT_TRUE (sameBits (piano[band], second[band])) << band;

    EXPECT_EQ (loadInstrumentEqLastUsed ("Guitar"), first);
    // Lookup by category is case-sensitive, so piano finds nothing and reads as zeros.
    EXPECT_EQ (loadInstrumentEqLastUsed ("piano"), (std::array<float, 7> {})) << "names compare with their case";

    const auto json = juce::JSON::parse (contentOf (getInstrumentEqLastUsedFile()));
    ASSERT_NE (json.getDynamicObject(), nullptr);
    const auto& properties = json.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 2);
    EXPECT_EQ (properties.getName (0).toString(), "Guitar");
    EXPECT_EQ (properties.getName (1).toString(), "Piano");
}

TEST_F (PresetStores, LastUsedKeepsOtherEntriesExactlyAndReadsShortOnes)
{
    // Entries of any shape under other keys must be written back unchanged when another category
    // is saved.
    testsupport::writeFile (getInstrumentEqLastUsedFile(),
                            R"({ "Bass": [ 1, 2, 3 ], "Odd": "text", "Deep": { "a": [ 1, { "b": null } ] }, "Piano": [] })");

    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), (std::array<float, 7> { 1, 2, 3, 0, 0, 0, 0 }));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Odd"), (std::array<float, 7> {}));

    ASSERT_TRUE (saveInstrumentEqLastUsed ("Piano", { 9, 9, 9, 9, 9, 9, 9 }));
    ASSERT_TRUE (saveInstrumentEqLastUsed ("Keyboards", { 4, 4, 4, 4, 4, 4, 4 }));

    const auto json = juce::JSON::parse (contentOf (getInstrumentEqLastUsedFile()));
    const auto& properties = json.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 5);
    // Piano was the fourth key in the original file and stays there after being updated; the new
    // Keyboards key goes at the end.
    EXPECT_EQ (properties.getName (3).toString(), "Piano") << "an updated entry keeps its place";
    EXPECT_EQ (properties.getName (4).toString(), "Keyboards");
    EXPECT_EQ (juce::JSON::toString (json["Odd"]), "\"text\"");
    EXPECT_EQ (juce::JSON::toString (json["Deep"], true), juce::JSON::toString (juce::JSON::parse (R"({ "a": [ 1, { "b": null } ] })"), true));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), (std::array<float, 7> { 1, 2, 3, 0, 0, 0, 0 }));
}

TEST_F (PresetStores, LastUsedFileOfTheWrongKindIsReplacedByTheOneCategory)
{
    // A list where an object is expected counts as unreadable: the save writes an object holding
    // only Piano and keeps the old text as one .unreadable copy.
    testsupport::writeFile (getInstrumentEqLastUsedFile(), "[ [ 1, 2, 3, 4, 5, 6, 7 ] ]");
    ASSERT_TRUE (saveInstrumentEqLastUsed ("Piano", { 1, 1, 1, 1, 1, 1, 1 }));

    const auto json = juce::JSON::parse (contentOf (getInstrumentEqLastUsedFile()));
    ASSERT_NE (json.getDynamicObject(), nullptr);
    EXPECT_EQ (json.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), (std::array<float, 7> { 1, 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.unreadable").size(), 1) << "the old file is kept aside";
}
