/*
 * Tests the pieces the preset library builds on: setting plain parameter values, applying a module
 * preset, capturing a master preset and making the default one, and the master preset file format
 * with its JSON reader. The parameter tests attach a HostListener to a fresh ParameterHost to
 * count the change notifications and gestures a host would see. The file tests use the
 * MasterPresetFiles fixture, which empties the settings folder and makes an exports folder in it,
 * then go through writeMasterPresetFile and readMasterPresetFile. JSON that is already parsed is
 * fed to masterPresetFromJson directly, so the converter is tested apart from the file checks.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/MasterPreset.h"
#include "presets/ModulePresetTables.h"
#include "presets/PresetParameters.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"

#include <cstring>
#include <limits>
#include <random>

// Master presets are how users keep and exchange whole sounds: capture must record
// what the parameters hold, the preset file must read back bit for bit, and a bad
// file must be refused without touching anything.

namespace
{
    // Compares bit patterns, so 0.0 and -0.0 count as different and any last-bit change is caught,
    // unlike with ==.
    bool sameBits (float a, float b)  { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    /** Records what the host would hear from the processor. */
    struct HostListener : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override  { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override        {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override    { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override      { ++gestures; }

        // One entry per notification, so a parameter notified twice appears twice.
        std::vector<int> changed;
        int gestures = 0;
    };

    class MasterPresetFiles : public ::testing::Test
    {
    protected:
        // The exports folder is made after the clearing, which removes it.
        void SetUp() override    { testsupport::clearSettingsFolder(); folder.createDirectory(); }
        void TearDown() override { testsupport::clearSettingsFolder(); }

        // Lives inside the settings folder, so TearDown's clearing also removes the files written
        // here.
        juce::File folder = testsupport::settingsFolder().getChildFile ("exports");
    };

    // The name has a non-ASCII character and quotes to test escaping, and a category that files
    // must not keep. The indices include -1, and the values include one fractional and one whole
    // number.
    MasterPreset makeSamplePreset()
    {
        MasterPreset preset;
        preset.name = juce::String::fromUTF8 ("Caf\xc3\xa9 \"Live\"");
        preset.category = "Core";
        preset.author = "Mara";
        preset.controlPresetIndex = 3;
        preset.characterPresetIndex = -1;
        preset.atmospherePresetIndex = 13;
        preset.powerPresetIndex = 8;
        preset.values = { { "control_compressor_macro", 0.15f }, { "control_deesser_freq", 5200.0f } };
        return preset;
    }
} // namespace

//==============================================================================
TEST (PresetParameters, SettingAValueSnapsClampsAndNotifiesTheHostWithoutAGesture)
{
    struct Case { const char* id; float value; float expected; };
    // Ranges clamp to their ends, including infinity. Choices snap to the nearest legal index and
    // also clamp. Switches snap to 0 or 1, and stepped parameters round to whole steps, so 2.6
    // becomes 3.
    const Case cases[] = {
        { "control_gain_db",         100.0f,  24.0f },   // above the range: top
        { "control_gain_db",        -1.0e9f, -24.0f },   // below the range: bottom
        { "control_gain_db",           3.5f,   3.5f },
        { "atmosphere_reverb_curve",  13.7f,  13.0f },   // a choice: nearest legal index
        { "atmosphere_reverb_curve",  99.0f,  13.0f },
        { "atmosphere_delay_rate",     0.8f,   1.0f },
        { "atmosphere_delay_on",       0.3f,   0.0f },   // a switch: 0 or 1
        { "character_air_vintage",     0.7f,   1.0f },
        { "instrument_eq_category",    2.6f,   3.0f },   // whole steps
        { "atmosphere_reverb_decay", std::numeric_limits<float>::infinity(), 10.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh host for each case, so each notification count starts at zero.
        testsupport::ParameterHost host;
        HostListener listener;
        host.addListener (&listener);

        // Returns true for any id the host knows, whatever the value.
        EXPECT_TRUE (setPlainParameterValue (host.apvts, c.id, c.value));
        EXPECT_FLOAT_EQ (host.plain (c.id), c.expected) << c.id << " set to " << c.value;
        // The raw value the audio side reads must hold the same plain value as the parameter.
        EXPECT_FLOAT_EQ (host.apvts.getRawParameterValue (c.id)->load(), c.expected) << "the audio thread's copy";
        EXPECT_EQ (listener.gestures, 0);

        // A single notification and no gesture: presets set values directly rather than imitating
        // a user's drag.
        EXPECT_EQ (listener.changed.size(), 1u) << c.id;

        host.removeListener (&listener);
    }
}

TEST (PresetParameters, UnknownIdsAndValuesThatAreNotNumbersChangeNothing)
{
    testsupport::ParameterHost host;
    const auto before = host.plainValues();

    // An unknown id is reported as false.
    EXPECT_FALSE (setPlainParameterValue (host.apvts, "no_such_parameter", 1.0f));
    // A NaN for a known id returns true but changes nothing, as the snapshot comparison shows.
    EXPECT_TRUE (setPlainParameterValue (host.apvts, "control_gain_db", std::numeric_limits<float>::quiet_NaN()));

    EXPECT_EQ (host.plainValues(), before);
}

TEST (PresetParameters, ApplyingAModulePresetSkipsUnknownIdsAndKeepsListOrder)
{
    testsupport::ParameterHost host;
    HostListener listener;
    host.addListener (&listener);

    // Mixes an id the host does not know with a repeated id, to test skipping and order together.
    const ModulePreset entry { "Mixed", { { "atmosphere_reverb_decay", 3.0f }, { "gone_parameter", 1.0f },
                                          { "atmosphere_reverb_decay", 4.0f }, { "atmosphere_reverb_curve", 5.0f } } };
    applyModulePreset (host.apvts, entry);

    EXPECT_FLOAT_EQ (host.plain ("atmosphere_reverb_decay"), 4.0f) << "later values win";
    EXPECT_EQ (host.plain ("atmosphere_reverb_curve"), 5.0f);
    // One notification for each known entry, both decays included; the unknown id gives none.
    EXPECT_EQ (listener.changed.size(), 3u);
    EXPECT_EQ (listener.gestures, 0);
    host.removeListener (&listener);
}

//==============================================================================
TEST (MasterPresetRecords, CaptureHoldsTheStoredParametersInOrderAsPlainValues)
{
    testsupport::ParameterHost host;
    setPlainParameterValue (host.apvts, "control_compressor_macro", 41.5f);
    setPlainParameterValue (host.apvts, "atmosphere_delay_rate", 3.0f);        // "1/16"
    setPlainParameterValue (host.apvts, "atmosphere_delay_on", 0.0f);
    setPlainParameterValue (host.apvts, "character_air_vintage", 1.0f);
    setPlainParameterValue (host.apvts, "atmosphere_reverb_decay", 2.6f);
    setPlainParameterValue (host.apvts, "control_gate_amount", 70.0f);         // not stored
    setPlainParameterValue (host.apvts, "power_preset_type", 4.0f);            // not stored

    // After the name come the control, character, atmosphere and power indices, as the checks
    // below show.
    const auto preset = captureMasterPreset (host.apvts, "Mine", 2, -1, 13, 5);

    EXPECT_EQ (preset.name, "Mine");
    EXPECT_TRUE (preset.isUser);
    EXPECT_TRUE (preset.category.isEmpty());
    EXPECT_TRUE (preset.author.isEmpty());
    EXPECT_EQ (preset.controlPresetIndex, 2);
    EXPECT_EQ (preset.characterPresetIndex, -1);
    EXPECT_EQ (preset.atmospherePresetIndex, 13);
    EXPECT_EQ (preset.powerPresetIndex, 5);

    // One value per stored id, in the order of getMasterPresetParameterIds.
    const auto& ids = getMasterPresetParameterIds();
    ASSERT_EQ (preset.values.size(), (size_t) ids.size());

    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        EXPECT_EQ (preset.values[i].id, ids[(int) i]);
        EXPECT_FLOAT_EQ (preset.values[i].v, host.plain (ids[(int) i])) << ids[(int) i];
    }

    // Looks up by position in the id list, which works only because capture keeps that order.
    auto valueOf = [&] (const char* id)
    {
        return preset.values[(size_t) ids.indexOf (id)].v;
    };

    EXPECT_FLOAT_EQ (valueOf ("control_compressor_macro"), 41.5f);
    EXPECT_EQ (valueOf ("atmosphere_delay_rate"), 3.0f) << "a choice is stored as its index";
    EXPECT_EQ (valueOf ("atmosphere_delay_on"), 0.0f);
    EXPECT_EQ (valueOf ("character_air_vintage"), 1.0f);
    EXPECT_FLOAT_EQ (valueOf ("atmosphere_reverb_decay"), 2.6f);
}

TEST (MasterPresetRecords, DefaultHoldsTheParameterDefaultsWhateverTheCurrentValues)
{
    testsupport::ParameterHost host;
    setPlainParameterValue (host.apvts, "control_color_amount", 10.0f);
    setPlainParameterValue (host.apvts, "atmosphere_reverb_decay", 7.0f);
    setPlainParameterValue (host.apvts, "atmosphere_delay_on", 0.0f);

    // Built from the parameter defaults, so the values set above must not show up in it.
    const auto preset = makeDefaultMasterPreset (host.apvts);

    EXPECT_EQ (preset.name, "Default");
    EXPECT_FALSE (preset.isUser);
    EXPECT_TRUE (preset.category.isEmpty());
    EXPECT_TRUE (preset.author.isEmpty());
    EXPECT_EQ (preset.controlPresetIndex, 0);
    EXPECT_EQ (preset.characterPresetIndex, 0);
    EXPECT_EQ (preset.atmospherePresetIndex, 0);
    EXPECT_EQ (preset.powerPresetIndex, 0);

    // The 28 stored defaults in id order, whatever the current values are.
    const float expected[28] = { 0, 100, 0, 5200, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.8f, 1, 0, 0, 1, 0, 0, 2, 0, 1, 0, 0, 0, 0 };
    const auto& ids = getMasterPresetParameterIds();
    ASSERT_EQ (preset.values.size(), 28u);

    for (size_t i = 0; i < 28; ++i)
    {
        EXPECT_EQ (preset.values[i].id, ids[(int) i]);
        EXPECT_FLOAT_EQ (preset.values[i].v, expected[i]) << ids[(int) i];
    }
}

TEST (MasterPresetRecords, AppliedFactoryPresetIsCapturedBackUnchanged)
{
    // Setting a stored value and reading it back must not drift: a preset saved right
    // after it was applied has to hold the same sound.
    for (const auto& factory : getFactoryPresets())
    {
        testsupport::ParameterHost host;

        // Each factory id must be known to the host, or the preset could not be applied at all.
        for (const auto& value : factory.values)
            ASSERT_TRUE (setPlainParameterValue (host.apvts, value.id, value.v));

        const auto captured = captureMasterPreset (host.apvts, factory.name, 0, 0, 0, 0);
        ASSERT_EQ (captured.values.size(), factory.values.size());

        // Compared by position, so each factory preset must list its values in stored-id order.
        for (size_t i = 0; i < captured.values.size(); ++i)
            EXPECT_FLOAT_EQ (captured.values[i].v, factory.values[i].v) << factory.name << " " << factory.values[i].id;
    }
}

//==============================================================================
TEST_F (MasterPresetFiles, FileHasCrLfLinesAndPropertiesInFixedOrder)
{
    const auto file = folder.getChildFile ("sample.zvpreset");
    // The export must succeed before its exact bytes can be checked.
    ASSERT_TRUE (writeMasterPresetFile (makeSamplePreset(), file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    const char* expected =
        "{\r\n"
        "  \"name\": \"Caf\\u00e9 \\\"Live\\\"\",\r\n"
        "  \"author\": \"Mara\",\r\n"
        "  \"controlPresetIndex\": 3,\r\n"
        "  \"characterPresetIndex\": -1,\r\n"
        "  \"atmospherePresetIndex\": 13,\r\n"
        "  \"powerPresetIndex\": 8,\r\n"
        "  \"values\": [\r\n"
        "    {\r\n"
        "      \"id\": \"control_compressor_macro\",\r\n"
        "      \"v\": 0.1500000059604645\r\n"
        "    },\r\n"
        "    {\r\n"
        "      \"id\": \"control_deesser_freq\",\r\n"
        "      \"v\": 5200.0\r\n"
        "    }\r\n"
        "  ]\r\n"
        "}";

    EXPECT_EQ (bytes.toString(), juce::String (expected)) << "category and user flag are never written";
}

TEST_F (MasterPresetFiles, WrittenPresetReadsBackIdenticallyToTheBit)
{
    auto preset = makeSamplePreset();
    // The int extremes test that the indices are written and read without loss.
    preset.controlPresetIndex = std::numeric_limits<int>::min();
    preset.characterPresetIndex = std::numeric_limits<int>::max();
    preset.values.clear();

    // Edge values of every kind, then random bit patterns over the whole finite range.
    const float edges[] = { 0.0f, -0.0f, 1.8f, 0.15f, 1.0f / 3.0f, -24.0f, 5200.0f, 12000.0f, 0.1f, 1.0e-5f, 9.99999e5f,
                            std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                            std::nextafter (1.0f, 2.0f), std::nextafter (100.0f, 0.0f) };

    // The edge list covers signed zero, denormals, the largest values and neighbours of round
    // numbers.
    for (auto v : edges)
        preset.values.push_back ({ "edge", v });

    // Seeded, so the random values are the same on every run.
    std::mt19937 random (1234);

    // Random 32-bit patterns reinterpreted as floats. Only finite ones are kept, since JSON has no
    // number for NaN or infinity.
    while (preset.values.size() < 1000)
    {
        const auto bits = (juce::uint32) random();
        float v;
        std::memcpy (&v, &bits, sizeof (v));

        if (std::isfinite (v))
            preset.values.push_back ({ "p" + juce::String (preset.values.size()), v });
    }

    const auto file = folder.getChildFile ("bits.zvpreset");
    ASSERT_TRUE (writeMasterPresetFile (preset, file));

    MasterPreset read;
    ASSERT_TRUE (readMasterPresetFile (file, read));

    EXPECT_EQ (read.name, preset.name);
    EXPECT_EQ (read.author, preset.author);
    // Anything read from a file is a user preset with no category.
    EXPECT_TRUE (read.isUser);
    EXPECT_TRUE (read.category.isEmpty()) << "the category is not kept in files";
    EXPECT_EQ (read.controlPresetIndex, preset.controlPresetIndex);
    EXPECT_EQ (read.characterPresetIndex, preset.characterPresetIndex);
    EXPECT_EQ (read.atmospherePresetIndex, preset.atmospherePresetIndex);
    EXPECT_EQ (read.powerPresetIndex, preset.powerPresetIndex);
    ASSERT_EQ (read.values.size(), preset.values.size());

    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        EXPECT_EQ (read.values[i].id, preset.values[i].id);
        EXPECT_TRUE (sameBits (read.values[i].v, preset.values[i].v))
            << std::hexfloat << preset.values[i].v << " read back as " << read.values[i].v;
    }
}

TEST (MasterPresetJson, ReadingTakesEveryPropertyAsOptional)
{
    struct Case
    {
        const char* json;
        const char* name;
        const char* author;
        int indices[4];
        std::vector<std::pair<const char*, float>> values;
    };

    const auto big = std::numeric_limits<int>::max();
    const auto small = std::numeric_limits<int>::min();
    const float largest = std::numeric_limits<float>::max();

    // A missing name gives "Untitled", while null or an object gives "". Numbers and booleans
    // become text, and control characters are removed. Indices clamp to the int range, drop
    // fractions, parse numeric text, and become 0 otherwise. Every values entry is kept:
    // non-objects and missing ids give "" and 0, and out-of-range values clamp to the float
    // limits.
    const Case cases[] = {
        { R"({ "name": "A", "values": 5 })",              "A",        "", { 0, 0, 0, 0 }, {} },
        { R"({})",                                         "Untitled", "", { 0, 0, 0, 0 }, {} },
        { R"([ { "name": "A" } ])",                        "Untitled", "", { 0, 0, 0, 0 }, {} },
        { R"("just text")",                                "Untitled", "", { 0, 0, 0, 0 }, {} },
        { R"({ "name": null, "author": null })",           "",         "", { 0, 0, 0, 0 }, {} },
        { R"({ "name": 12.5, "author": true })",           "12.5",     "1", { 0, 0, 0, 0 }, {} },
        { R"({ "name": { "x": 1 }, "author": [ 1 ] })",    "",         "", { 0, 0, 0, 0 }, {} },
        { R"({ "name": "A\u0001B\nC\u007f\u0085D", "author": "x\ty" })", "ABCD", "xy", { 0, 0, 0, 0 }, {} },
        { R"({ "controlPresetIndex": 1e300, "characterPresetIndex": -1e300,
               "atmospherePresetIndex": 99999999999, "powerPresetIndex": 2.9 })",
          "Untitled", "", { big, small, big, 2 }, {} },
        { R"({ "controlPresetIndex": "7", "characterPresetIndex": "x", "atmospherePresetIndex": -1,
               "powerPresetIndex": null })",
          "Untitled", "", { 7, 0, -1, 0 }, {} },
        { R"({ "values": [ { "id": "a" }, "plain", { "v": 2.5 }, { "id": 7, "v": "3.5" }, [ 1 ],
                           { "id": "b", "v": 1e300 }, { "id": "c", "v": -1e300 }, { "id": "d", "v": "nan" },
                           { "id": "a", "v": 1 } ] })",
          "Untitled", "", { 0, 0, 0, 0 },
          { { "a", 0.0f }, { "", 0.0f }, { "", 2.5f }, { "7", 3.5f }, { "", 0.0f },
            { "b", largest }, { "c", -largest }, { "d", 0.0f }, { "a", 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto json = juce::JSON::fromString (c.json);
        // Every case must parse, so failures point at the converter and not at the JSON parser.
        ASSERT_FALSE (json.isVoid());

        const auto preset = masterPresetFromJson (json);
        EXPECT_EQ (preset.name, juce::String (c.name));
        EXPECT_EQ (preset.author, juce::String (c.author));
        EXPECT_TRUE (preset.isUser);
        EXPECT_TRUE (preset.category.isEmpty());
        EXPECT_EQ (preset.controlPresetIndex, c.indices[0]);
        EXPECT_EQ (preset.characterPresetIndex, c.indices[1]);
        EXPECT_EQ (preset.atmospherePresetIndex, c.indices[2]);
        EXPECT_EQ (preset.powerPresetIndex, c.indices[3]);

        ASSERT_EQ (preset.values.size(), c.values.size());

        for (size_t i = 0; i < c.values.size(); ++i)
        {
            EXPECT_EQ (preset.values[i].id, juce::String (c.values[i].first));
            // Exact equality, since a clamp must produce exactly the float limit.
            EXPECT_EQ (preset.values[i].v, c.values[i].second) << "value " << i;
        }
    }
}

TEST_F (MasterPresetFiles, OnlyANamedObjectWithValuesIsAPresetFile)
{
    struct Case { const char* text; bool valid; const char* name; };
    // A file counts only if it is an object whose name still has text after cleaning and which has
    // a values property of any type. LF or CRLF lines and a leading UTF-8 byte-order mark are
    // accepted. A root array, cut-off text or an empty file are refused.
    const Case cases[] = {
        { "{ \"name\": \"A\", \"values\": 5 }",                   true,  "A" },
        { "{ \"name\": \"A\", \"values\": null }",                true,  "A" },
        { "{\n  \"name\": \"Lf\",\n  \"values\": []\n}",          true,  "Lf" },   // LF lines
        { "{\r\n  \"name\": \"CrLf\",\r\n  \"values\": []\r\n}\r\n", true,  "CrLf" },
        { "{ \"values\": [] }",                                   false, "" },
        { "{ \"name\": \"A\" }",                                  false, "" },
        { "{ \"name\": \"\", \"values\": [] }",                   false, "" },
        { "{ \"name\": null, \"values\": [] }",                   false, "" },
        { "{ \"name\": \"\\u0001\\u0002\", \"values\": [] }",     false, "" },     // nothing left to show
        { "[ { \"name\": \"A\", \"values\": [] } ]",              false, "" },
        { "{ \"name\": \"A\", \"values\": [ }",                   false, "" },
        { "",                                                     false, "" },
        { "\xef\xbb\xbf{ \"name\": \"Bom\", \"values\": [] }",    true,  "Bom" },  // as some editors save it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto file = folder.getChildFile ("case.zvpreset");
        // Written as raw bytes, so the byte-order mark and line endings reach the reader
        // unchanged.
        ASSERT_TRUE (file.replaceWithData (c.text, std::strlen (c.text)));

        MasterPreset preset;
        EXPECT_EQ (readMasterPresetFile (file, preset), c.valid);

        if (c.valid)
        {
            EXPECT_EQ (preset.name, juce::String (c.name));
        }
    }
}

TEST_F (MasterPresetFiles, HostileOrMissingFilesAreRefusedWithoutHarm)
{
    MasterPreset preset;

    // A missing file, a folder and a default File are each refused.
    EXPECT_FALSE (readMasterPresetFile (folder.getChildFile ("missing.zvpreset"), preset));
    EXPECT_FALSE (readMasterPresetFile (folder, preset)) << "a folder";
    EXPECT_FALSE (readMasterPresetFile (juce::File(), preset));

    // Nested far beyond the format: refused before the recursive parser sees it.
    const auto deep = folder.getChildFile ("deep.zvpreset");
    deep.replaceWithText ("{ \"name\": \"A\", \"values\": " + juce::String::repeatedString ("[", 200000)
                          + juce::String::repeatedString ("]", 200000) + " }");
    EXPECT_FALSE (readMasterPresetFile (deep, preset));

    // Larger than any real preset file.
    const auto huge = folder.getChildFile ("huge.zvpreset");
    // Valid JSON followed by 1 MiB of spaces: it parses, but it is too large.
    huge.replaceWithText ("{ \"name\": \"A\", \"values\": [] }" + juce::String::repeatedString (" ", 1 << 20));
    EXPECT_FALSE (readMasterPresetFile (huge, preset));

    // Two byte-order marks before an overlong zero: not UTF-8, so never text.
    const auto overlong = folder.getChildFile ("overlong.zvpreset");
    std::string bytes = "\xef\xbb\xbf\xef\xbb\xbfx\xc0\x80";
    // The padding keeps this file far smaller than the huge case above, so the refusal must come
    // from the bytes not being UTF-8.
    bytes += std::string (200 * 1024, 'A');
    ASSERT_TRUE (overlong.replaceWithData (bytes.data(), bytes.size()));
    EXPECT_FALSE (readMasterPresetFile (overlong, preset));

    EXPECT_TRUE (deep.existsAsFile() && huge.existsAsFile() && overlong.existsAsFile()) << "reading never removes a file";
}

TEST_F (MasterPresetFiles, ExportFailsRatherThanCreatingFoldersOrReplacingOne)
{
    // The parent folder does not exist; the write must fail and must not create it.
    const auto inMissingFolder = folder.getChildFile ("gone").getChildFile ("a.zvpreset");
    EXPECT_FALSE (writeMasterPresetFile (makeSamplePreset(), inMissingFolder));
    EXPECT_FALSE (inMissingFolder.getParentDirectory().exists());

    // A folder already has the target name; the write must fail and leave the folder in place.
    const auto folderInPlace = folder.getChildFile ("taken.zvpreset");
    ASSERT_TRUE (folderInPlace.createDirectory());
    EXPECT_FALSE (writeMasterPresetFile (makeSamplePreset(), folderInPlace));
    EXPECT_TRUE (folderInPlace.isDirectory());

    // A default File is refused too.
    EXPECT_FALSE (writeMasterPresetFile (makeSamplePreset(), juce::File()));
}
