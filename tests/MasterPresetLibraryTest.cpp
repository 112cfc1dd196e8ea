/*
 * Tests the master preset library end to end against a test parameter host: saving, applying,
 * stepping, naming, deleting, importing and exporting presets, and what happens when a write fails
 * or a second library shares the same store files. The PresetLibrary fixture empties the settings
 * folder before and after each test, so every library reads only the store files the test wrote
 * before constructing it. The fixture also provides helpers to randomise and snapshot the stored
 * parameters and to write a preset file into an exports folder beside the settings folder. Several
 * tests build two libraries on one host to check that each change is merged with what is already
 * on disk. The last test applies the same sharing checks to the instrument EQ preset library.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "presets/FactoryPresets.h"
#include "presets/InstrumentEqPresetLibrary.h"
#include "presets/MasterPresetLibrary.h"
#include "presets/MasterPresetStores.h"
#include "presets/PresetFiles.h"
#include "presets/PresetNames.h"
#include "presets/PresetParameters.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"

#include <functional>
#include <random>

// The preset library is what a performer trusts between songs: a saved sound must come
// back exactly, no file may reach parameters a preset does not own, and two instances
// sharing the settings folder must never lose each other's presets.

namespace
{
    // Gives each test one ParameterHost for all the libraries it builds. Libraries constructed in
    // a test body load whatever store files the test wrote first, so those files must be written
    // before construction.
    class PresetLibrary : public ::testing::Test
    {
    protected:
        // Clearing on both sides keeps a store left behind by one test, or by an aborted run, from
        // feeding into the next test.
        void SetUp() override    { testsupport::clearSettingsFolder(); }
        void TearDown() override { testsupport::clearSettingsFolder(); }

        /** Sets every stored parameter to a random legal value. */
        void randomiseStoredValues (unsigned seed)
        {
            // Seeded, so a failing run repeats with exactly the same values.
            std::mt19937 random (seed);
            // Draws in [0, 1) are normalised values. Each one therefore lands inside its
            // parameter's legal range, whatever that parameter's plain range is.
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);

            // Touches only the ids the master preset stores, so parameters a preset does not own
            // keep their defaults.
            for (const auto& id : getMasterPresetParameterIds())
                host.apvts.getParameter (id)->setValueNotifyingHost (unit (random));
        }

        // Keyed by id in a std::map, so two snapshots compare with == element by element, in one
        // fixed order.
        std::map<juce::String, float> storedValues() const
        {
            std::map<juce::String, float> values;
            for (const auto& id : getMasterPresetParameterIds())
                values[id] = host.plain (id);
            return values;
        }

        // The file goes into an "exports" folder next to the settings folder, like a file the user
        // picked. Importing it is then a separate step from the library's own store files.
        juce::File writePresetFile (const juce::String& fileName, const juce::String& json) const
        {
            const auto file = testsupport::settingsFolder().getSiblingFile ("exports").getChildFile (fileName);
            testsupport::writeFile (file, json);
            return file;
        }

        // Shared by every library a test constructs, so two libraries act on the same parameters.
        testsupport::ParameterHost host;
    };

    // Keeps the store order and any duplicates, so comparing two results also checks the order and
    // how many times each name appears.
    juce::StringArray namesOf (const std::vector<MasterPreset>& presets)
    {
        juce::StringArray names;
        for (const auto& preset : presets)
            names.add (preset.name);
        return names;
    }
} // namespace

//==============================================================================
TEST_F (PresetLibrary, ASavedPresetComesBackExactlyAfterAnyOtherPreset)
{
    // Constructed before the parameters change, so saving has to capture the live values rather
    // than anything read at construction.
    MasterPresetLibrary library (host.apvts);

    // Module positions other than the first, so that their entries' decay would differ.
    setPlainParameterValue (host.apvts, ParamIDs::atmosphere_reverb_curve, 8.0f);
    setPlainParameterValue (host.apvts, ParamIDs::control_compressor_curve, 3.0f);
    randomiseStoredValues (7);
    // Set after the randomising pass so that pass cannot overwrite it.
    setPlainParameterValue (host.apvts, ParamIDs::atmosphere_reverb_decay, 3.3f);

    const auto saved = storedValues();
    // Recorded next to the values because applying "Evening" must also bring back the module
    // positions.
    const auto positions = library.getModulePositions();
    // The loop below means nothing if the save did not happen, so a failure stops the test here.
    ASSERT_EQ (library.saveCurrentAs ("Evening").outcome, PresetStoreOutcome::changed);

    // Every other preset the library lists. Each one is applied in turn before "Evening", to show
    // that no leftover from any preset leaks through.
    auto previousPresets = library.getAllNames();
    previousPresets.removeString ("Evening");

    for (const auto& previous : previousPresets)
    {
        SCOPED_TRACE (previous);
        ASSERT_TRUE (library.applyByName (previous));
        ASSERT_TRUE (library.applyByName ("Evening"));

        // Map equality compares floats exactly, so any drift between saving and applying fails
        // here.
        EXPECT_EQ (storedValues(), saved);
        EXPECT_EQ (library.getModulePositions(), positions);
        EXPECT_EQ (library.getCurrentName(), "Evening");
    }
}

// The file carries a gain, a mute, a switch and a gate entry, an id the host does not know, and
// one id the preset does own.
TEST_F (PresetLibrary, AFileCanOnlySetTheParametersAPresetStores)
{
    MasterPresetLibrary library (host.apvts);
    // Snapshot of every parameter, not only the stored ones, so a change anywhere shows up.
    const auto before = host.plainValues();

    const auto file = writePresetFile ("hostile.zvpreset",
        R"({ "name": "Loud", "values": [ { "id": "global_voice_mute", "v": 1 },
                                         { "id": "global_output_gain_db", "v": -60 },
                                         { "id": "stage_megaphone_on", "v": 1 },
                                         { "id": "control_gate_amount", "v": 90 },
                                         { "id": "no_such_parameter", "v": 5 },
                                         { "id": "power_amount", "v": 80 } ] })");

    // The import succeeds even though most entries are ignored; only power_amount may act on the
    // parameters.
    ASSERT_EQ (library.importFile (file).outcome, PresetStoreOutcome::changed);
    EXPECT_EQ (library.getCurrentName(), "Loud");

    // The one allowed entry is checked, then reset to its old value so the map comparison below
    // covers only what must not change.
    auto after = host.plainValues();
    EXPECT_FLOAT_EQ (after[ParamIDs::power_amount], 80.0f);
    after[ParamIDs::power_amount] = before.at (ParamIDs::power_amount);
    // The module entries of a file without indices are the first ones.
    for (const auto* id : { ParamIDs::control_compressor_curve, ParamIDs::character_eq_curve,
                            ParamIDs::atmosphere_reverb_curve, ParamIDs::power_preset_type,
                            ParamIDs::atmosphere_reverb_decay })
        after[id] = before.at (id);

    // Mute, output gain, megaphone and gate must all be exactly as before the import.
    EXPECT_EQ (after, before);

    // The unknown entries stay in the record, so an export keeps them.
    EXPECT_EQ (library.getUserPresets().back().values.size(), 6u);
}

// Checks that stepping through the presets visits each name once and wraps around, even when the
// store holds duplicates.
TEST_F (PresetLibrary, SteppingVisitsEveryReachablePresetOnceInBothDirections)
{
    const auto& factory = getFactoryPresets();
    // The store holds "Mine" twice, a user preset named like factory[3], and one named "Default",
    // all with empty values. factory must therefore have at least four entries.
    testsupport::writeFile (getUserPresetsFile(),
        "[ { \"name\": \"Mine\", \"values\": [] }, { \"name\": \"" + factory[3].name + "\", \"values\": [] },"
        "  { \"name\": \"Mine\", \"values\": [] }, { \"name\": \"Default\", \"values\": [] } ]");

    MasterPresetLibrary library (host.apvts);
    const auto expected = library.getSteppingNames();
    // The count allows one "Mine" and no extra entry for the user "Default" or the user copy of
    // factory[3]. Duplicates must therefore collapse into a single stop.
    EXPECT_EQ (expected.size(), 1 + 1 + (int) factory.size()) << "Default, Mine, and every factory name once";

    for (int delta : { 1, -1 })
    {
        SCOPED_TRACE (delta);
        juce::StringArray visited;

        // Exactly as many steps as there are names. Comparing sorted lists then shows each name
        // came up once, whatever the order and starting point.
        for (int i = 0; i < expected.size(); ++i)
        {
            ASSERT_TRUE (library.step (delta));
            visited.add (library.getCurrentName());
        }

        auto sortedVisited = visited, sortedExpected = expected;
        sortedVisited.sort (false);
        sortedExpected.sort (false);
        EXPECT_EQ (sortedVisited, sortedExpected);

        // One more step lands on the first name visited, so the walk is a ring whose length is the
        // number of names.
        ASSERT_TRUE (library.step (delta));
        EXPECT_EQ (library.getCurrentName(), visited[0]) << "the walk comes round";
    }
}

TEST_F (PresetLibrary, NamesAreMadeUniqueAndKeptShort)
{
    // "Live" already exists on disk, so the first save clashes with it.
    testsupport::writeFile (getUserPresetsFile(), R"([ { "name": "Live", "values": [] } ])");
    MasterPresetLibrary library (host.apvts);
    // Chosen longer than PresetNames::maxLength, so it has to be cut.
    const juce::String longName (juce::String::repeatedString ("x", 80));

    struct Case { juce::String typed, stored; };
    // The cases run in order, and each depends on the ones before it. "  Live  " is trimmed and
    // clashes, giving "Live (2)", and "Live" then gets (3). "Default" clashes with the built-in
    // default. The second long name clashes with the first: its base is cut by four characters,
    // the length of " (2)", so the whole name still fits maxLength.
    const Case cases[] {
        { "  Live  ",  "Live (2)" },
        { "Live",      "Live (3)" },
        { "Default",   "Default (2)" },
        { "Warm",      "Warm" },
        { longName,    longName.substring (0, PresetNames::maxLength) },
        { longName,    longName.substring (0, PresetNames::maxLength - 4) + " (2)" },
    };

    for (const auto& c : cases)
    {
        const auto result = library.saveCurrentAs (c.typed);
        EXPECT_EQ (result.outcome, PresetStoreOutcome::changed);
        EXPECT_EQ (result.name, c.stored);
        EXPECT_EQ (library.getCurrentName(), c.stored);
        EXPECT_TRUE (library.isCurrentUserPreset()) << "a saved preset can always be applied and deleted";
    }

    // A name that is blank after trimming saves nothing and reports that there was nothing to do.
    EXPECT_EQ (library.saveCurrentAs ("   ").outcome, PresetStoreOutcome::nothingToDo);
    // The store on disk and the library's list must match, order included.
    EXPECT_EQ (namesOf (loadUserPresets()), namesOf (library.getUserPresets()));
}

TEST_F (PresetLibrary, DeleteRemovesOnlyTheSelectedPreset)
{
    // Two presets named "A", at the first and the last position.
    testsupport::writeFile (getUserPresetsFile(),
        R"([ { "name": "A", "values": [] }, { "name": "B", "values": [] }, { "name": "A", "values": [] } ])");
    MasterPresetLibrary library (host.apvts);

    // The expected store afterwards is "B", "A", so applying by name selects the first "A", and
    // only that one is deleted.
    ASSERT_TRUE (library.applyByName ("A"));
    EXPECT_EQ (library.deleteCurrent().outcome, PresetStoreOutcome::changed);
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ({ "B", "A" }));
    // After a delete no preset is current, so the name is empty.
    EXPECT_TRUE (library.getCurrentName().isEmpty());

    // Factory presets can be applied but not deleted, and the store keeps both of its remaining
    // entries.
    ASSERT_TRUE (library.applyByName (getFactoryPresets()[0].name));
    EXPECT_EQ (library.deleteCurrent().outcome, PresetStoreOutcome::nothingToDo) << "factory presets stay";
    EXPECT_EQ (loadUserPresets().size(), 2u);
}

TEST_F (PresetLibrary, AFailedWriteIsReportedAndTheOldStoreSurvives)
{
    testsupport::writeFile (getUserPresetsFile(), R"([ { "name": "Kept", "values": [] } ])");
    // The exact text of the store, so the check below can prove it was not touched, not even
    // partly rewritten.
    const auto before = getUserPresetsFile().loadFileAsString();
    MasterPresetLibrary library (host.apvts);

    PresetStoreResult result;
    {
        // The size limit lasts only for this scope, so the save fails while it is in force and
        // later reads work normally.
        testsupport::ScopedFileSizeLimit fullDisk (16);
        result = library.saveCurrentAs ("New");
    }

    // The failure reports which file it could not write.
    EXPECT_EQ (result.outcome, PresetStoreOutcome::writeFailed);
    EXPECT_EQ (result.file, getUserPresetsFile());
    // A failed write leaves the old store byte for byte.
    EXPECT_EQ (getUserPresetsFile().loadFileAsString(), before);
    // The new preset stays in memory, so the user can still export it although the store could not
    // take it.
    EXPECT_EQ (namesOf (library.getUserPresets()), juce::StringArray ({ "Kept", "New" })) << "still exportable";
    EXPECT_NE (MasterPresetLibrary::proposeExportFile (*library.getCurrentUserPreset()), juce::File());
}

TEST_F (PresetLibrary, TwoInstancesEditingTheStoresLoseNothing)
{
    // Both libraries share one host and the same store files but keep separate lists in memory.
    MasterPresetLibrary first (host.apvts), second (host.apvts);

    // Saves alternate between the instances, so each write must merge with what the other one put
    // on disk.
    first.saveCurrentAs ("One");
    second.saveCurrentAs ("Two");
    first.saveCurrentAs ("Three");
    // Each toggle acts on the instance's last save: "Two" for second and "Three" for first.
    second.toggleFavouriteForCurrent();
    first.toggleFavouriteForCurrent();

    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ({ "One", "Two", "Three" }));
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({ "Two", "Three" }));

    // The second instance has not seen "Three"; its delete must keep it all the same.
    ASSERT_TRUE (second.applyByName ("Two"));
    // Second has never seen "Three". Its delete must still remove only "Two", and first's next
    // save keeps "Three".
    second.deleteCurrent();
    first.saveCurrentAs ("Four");
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ({ "One", "Three", "Four" }));
}

TEST_F (PresetLibrary, LimitsCountTheStoreOnDisk)
{
    // The cap applies to the store on disk, not to each instance's own count.
    MasterPresetLibrary first (host.apvts), second (host.apvts);

    // First fills the store to one below the cap.
    for (int i = 0; i < MasterPresetLibrary::maxUserPresets - 1; ++i)
        first.saveCurrentAs ("P" + juce::String (i));

    // Second never saw first's saves, but the store has exactly one free place, so this save is
    // allowed.
    EXPECT_EQ (second.saveCurrentAs ("Last").outcome, PresetStoreOutcome::changed);
    // The store is now full, so the next save by first is refused.
    EXPECT_EQ (first.saveCurrentAs ("One too many").outcome, PresetStoreOutcome::limitReached);

    const auto file = writePresetFile ("in.zvpreset", R"({ "name": "Imported", "values": [] })");
    // Import is also refused once the store is full.
    EXPECT_EQ (first.importFile (file).outcome, PresetStoreOutcome::limitReached);
    EXPECT_EQ ((int) loadUserPresets().size(), MasterPresetLibrary::maxUserPresets);
}

TEST_F (PresetLibrary, ImportRefusesWhatCouldNotBeAPreset)
{
    juce::String manyValues ("{ \"name\": \"Huge\", \"values\": [");
    // The loop runs one past maxImportedValues, giving one entry more than allowed, which the
    // expected message states as 257 against 256.
    for (int i = 0; i <= MasterPresetLibrary::maxImportedValues; ++i)
        manyValues << (i > 0 ? "," : "") << "{ \"id\": \"power_amount\", \"v\": 1 }";
    manyValues << "] }";

    // The content is valid JSON, padded with spaces so that the file alone exceeds
    // maxPresetFileBytes.
    const auto oversized = R"({ "name": "Big", "values": [] })" + juce::String::repeatedString (" ", (int) PresetFiles::maxPresetFileBytes);
    // Nested arrays inside values carry the depth past the reader's limit, while the text still
    // parses as JSON.
    const auto tooDeep = R"({ "name": "Deep", "values": [ [[[[[[[[1]]]]]]]] ] })";

    // A file refused by one of the reader's limits names it; anything else is just not a preset.
    const struct { const char* label; juce::String json; const char* limit; } cases[] {
        { "too many values", manyValues, "it holds 257 values, more than the 256 a preset may hold" },
        { "too large",       oversized,  "it is larger than 1 MB, the most a preset file may be" },
        { "too deep",        tooDeep,    "it is nested more than 8 levels deep" },
        { "empty name",      R"({ "name": "", "values": [] })", "" },
        { "blank name",      R"({ "name": "   ", "values": [] })", "" },
        { "no values",       R"({ "name": "X" })", "" },
        { "not json",        "name=X", "" },
        { "cut off",         R"({ "name": "X", "values": [)", "" },
    };

    MasterPresetLibrary library (host.apvts);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Every case writes to the same file name, so each import reads only its own case's text.
        const auto result = library.importFile (writePresetFile ("bad.zvpreset", c.json));
        EXPECT_EQ (result.outcome, PresetStoreOutcome::rejected);
        EXPECT_EQ (result.limit, c.limit);
    }

    // No rejected import may create the store file.
    EXPECT_FALSE (getUserPresetsFile().exists());
}

TEST_F (PresetLibrary, AChangeWhoseWriteFailedIsWrittenWithTheNextWrite)
{
    // A valid file, read only in the import case.
    const auto importable = writePresetFile ("in.zvpreset", R"({ "name": "Imported", "values": [] })");

    // Each change fails to reach the disk; another instance then saves "Other"; this
    // library's next save must write the failed change as well as its own.
    const struct { const char* label; std::function<void (MasterPresetLibrary&)> change; juce::StringArray expected; } cases[] {
        { "save",   [] (MasterPresetLibrary& l) { l.saveCurrentAs ("Lost"); },                         { "Kept", "Other", "Lost", "Next" } },
        { "import", [&] (MasterPresetLibrary& l) { l.importFile (importable); },                       { "Kept", "Other", "Imported", "Next" } },
        { "delete", [] (MasterPresetLibrary& l) { l.applyByName ("Kept"); l.deleteCurrent(); },        { "Other", "Next" } },
        { "saved then deleted", [] (MasterPresetLibrary& l) { l.saveCurrentAs ("Brief"); l.deleteCurrent(); }, { "Kept", "Other", "Next" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Every case starts again from an empty folder with a single stored preset, "Kept".
        testsupport::clearSettingsFolder();
        testsupport::writeFile (getUserPresetsFile(), R"([ { "name": "Kept", "values": [] } ])");
        // The other instance reads the same store and writes its own save between the failed
        // change and the next write.
        MasterPresetLibrary library (host.apvts), other (host.apvts);

        {
            testsupport::ScopedFileSizeLimit fullDisk (1);   // even "[]" fails
            c.change (library);
        }

        // The failed change is held in memory, waiting for the next write.
        EXPECT_TRUE (library.hasPendingChanges());
        other.saveCurrentAs ("Other");

        // The expected lists put the pending addition after "Other" and leave out "Kept" wherever
        // it was deleted. "Brief", added and removed while failing, never reaches the disk.
        EXPECT_EQ (library.saveCurrentAs ("Next").outcome, PresetStoreOutcome::changed);
        EXPECT_EQ (namesOf (loadUserPresets()), c.expected);
        EXPECT_EQ (namesOf (library.getUserPresets()), c.expected);
        // Once the merged write succeeds, nothing is left pending.
        EXPECT_FALSE (library.hasPendingChanges());
    }
}

TEST_F (PresetLibrary, AFavouriteWhoseWriteFailedIsWrittenWithTheNextWrite)
{
    MasterPresetLibrary library (host.apvts);
    ASSERT_TRUE (library.applyByName (getFactoryPresets()[0].name));
    {
        // Under this limit the favourites write fails, and the toggle reports that.
        testsupport::ScopedFileSizeLimit fullDisk (4);
        EXPECT_EQ (library.toggleFavouriteForCurrent().outcome, PresetStoreOutcome::writeFailed);
    }
    // The failed toggle did not reach the disk.
    EXPECT_TRUE (loadFavoritePresets().isEmpty());

    ASSERT_TRUE (library.applyByName (getFactoryPresets()[1].name));
    EXPECT_EQ (library.toggleFavouriteForCurrent().outcome, PresetStoreOutcome::changed);
    // The next toggle also writes the earlier pending favourite, in the order the two were
    // toggled.
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray (getFactoryPresets()[0].name, getFactoryPresets()[1].name));
}

TEST_F (PresetLibrary, ExportThenImportKeepsEveryValueAndBoundsTheAuthor)
{
    MasterPresetLibrary library (host.apvts);
    // Random stored values test the value round trip through the file, not just the defaults.
    randomiseStoredValues (11);
    library.saveCurrentAs ("Travel");
    const auto original = *library.getCurrentUserPreset();

    const auto file = testsupport::settingsFolder().getSiblingFile ("exports").getChildFile ("travel.zvpreset");
    // Made here so the export has a folder to write into.
    file.getParentDirectory().createDirectory();
    // The author has leading spaces and 100 characters, so the import must trim it and cut it to
    // maxLength.
    ASSERT_TRUE (MasterPresetLibrary::exportPreset (original, "  " + juce::String::repeatedString ("a", 100), file));

    ASSERT_EQ (library.importFile (file).outcome, PresetStoreOutcome::changed);
    const auto& imported = library.getUserPresets().back();

    // "Travel" already exists in the store, so the import is renamed.
    EXPECT_EQ (imported.name, "Travel (2)");
    EXPECT_EQ (imported.author, juce::String::repeatedString ("a", PresetNames::maxLength));
    ASSERT_EQ (imported.values.size(), original.values.size());

    for (size_t i = 0; i < original.values.size(); ++i)
    {
        EXPECT_EQ (imported.values[i].id, original.values[i].id);
        // Comparing bit patterns catches any rounding or sign-of-zero change that float == could
        // let through.
        EXPECT_EQ (std::memcmp (&imported.values[i].v, &original.values[i].v, sizeof (float)), 0) << original.values[i].id;
    }
}

// Separators and reserved characters become "_" and leading dots are dropped, so
// "../../etc/passwd" becomes "_.._etc_passwd". A name with nothing left falls back to "Preset".
// Long names are cut to 91 characters, which with the 9-character extension makes 100.
TEST (PresetNamesTest, ExportFileNamesAreLegal)
{
    const std::pair<juce::String, juce::String> cases[] {
        { "Warm Vocal",                 "Warm Vocal.zvpreset" },
        { "../../etc/passwd",           "_.._etc_passwd.zvpreset" },
        { "..hidden",                   "hidden.zvpreset" },
        { "a/b\\c:d*e?f\"g<h>i|j",      "a_b_c_d_e_f_g_h_i_j.zvpreset" },
        { "tab\there",                  "tab_here.zvpreset" },
        { "...",                        "Preset.zvpreset" },
        { "",                           "Preset.zvpreset" },
        { juce::String::repeatedString ("n", 200), juce::String::repeatedString ("n", 91) + ".zvpreset" },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (PresetNames::makeLegalFileName (name, ".zvpreset"), expected) << name;
}

//==============================================================================
TEST_F (PresetLibrary, InstrumentEqPresetsAreSharedSafelyBetweenInstances)
{
    // Two instrument EQ libraries share the store with no parameter host involved; the arrays hold
    // seven gains each.
    InstrumentEqPresetLibrary first, second;
    const std::array<float, 7> warm { 1, 2, 3, 0, 0, 0, 0 }, bright { 0, 0, 0, 0, 2, 4, 6 };

    first.save ("Warm", "Piano", warm);
    second.save ("Bright", "Piano", bright);
    first.save ("Warm", "Bass", warm);

    // All three interleaved saves are on disk, so neither instance overwrote the other.
    ASSERT_EQ (loadInstrumentEqPresets().size(), 3u);

    // The second instance still lists an old view; deleting by what the preset is removes
    // the right one even though its position has changed.
    const InstrumentEqPreset pianoWarm { "Warm", "Piano", warm };
    // Removal matches name, category and gains rather than a position, so second's stale list
    // still removes "Warm/Piano" and keeps "Warm/Bass".
    EXPECT_EQ (second.remove (pianoWarm).outcome, PresetStoreOutcome::changed);

    const auto left = loadInstrumentEqPresets();
    ASSERT_EQ (left.size(), 2u);
    EXPECT_EQ (left[0].name + "/" + left[0].category, "Bright/Piano");
    EXPECT_EQ (left[1].name + "/" + left[1].category, "Warm/Bass");

    // First's copy is already gone from disk, so nothing is done and first's list shows the two
    // that remain.
    EXPECT_EQ (first.remove (pianoWarm).outcome, PresetStoreOutcome::nothingToDo) << "already gone";
    EXPECT_EQ (first.getPresets().size(), 2u);

    // First fills the store up to maxPresets.
    for (int i = 2; i < InstrumentEqPresetLibrary::maxPresets; ++i)
        first.save ("P", "Guitar", {});

    // Second's save is checked against the full store on disk and refused. Second's list then
    // shows maxPresets entries, so it picked up first's saves.
    EXPECT_EQ (second.save ("Over", "Guitar", {}).outcome, PresetStoreOutcome::limitReached);
    EXPECT_EQ (second.getPresets().size(), (size_t) InstrumentEqPresetLibrary::maxPresets);
}
