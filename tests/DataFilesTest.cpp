#include <gtest/gtest.h>

#include "engine/DataFiles.h"
#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

// Every data file goes through these helpers, so their guarantees are the system's:
// a write replaces the whole file or leaves the old one, a read never trusts the disk.

namespace
{
    class DataFiles : public ::testing::Test
    {
    protected:
        void SetUp() override    { testsupport::clearSettingsFolder(); }
        void TearDown() override { testsupport::clearSettingsFolder(); }

        juce::File folder = testsupport::settingsFolder();
    };
} // namespace

TEST_F (DataFiles, WritesUtf8WithCrLfAndCreatesTheFolder)
{
    const auto target = folder.getChildFile ("store.json");
    ASSERT_TRUE (writeTextFileAtomically (target, juce::String::fromUTF8 ("[\n  \"caf\xc3\xa9\"\n]")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("[\r\n  \"caf\xc3\xa9\"\r\n]"));
    EXPECT_NE (static_cast<const unsigned char*> (bytes.getData())[0], 0xef) << "no byte-order mark";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left behind";

    ASSERT_TRUE (writeTextFileAtomically (target, "a\r\nb\nc\n"));
    EXPECT_EQ (target.loadFileAsString(), "a\r\nb\r\nc\r\n") << "existing CR LF is not doubled";
}

TEST_F (DataFiles, AFailedWriteLeavesTheOldFileWhole)
{
    const auto target = folder.getChildFile ("masterPresets.json");
    ASSERT_TRUE (writeTextFileAtomically (target, "old"));

    {
        testsupport::ScopedFileSizeLimit diskFull (16);
        EXPECT_FALSE (writeTextFileAtomically (target, juce::String::repeatedString ("new", 1000)));
    }

    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "the temporary file is removed";
}

TEST_F (DataFiles, WritesThatCannotLandReportFailure)
{
    testsupport::writeFile (folder.getChildFile ("notAFolder"), "x");
    const auto folderInPlace = folder.getChildFile ("qualityMode.settings");
    folderInPlace.createDirectory();

    EXPECT_FALSE (writeTextFileAtomically (folder.getChildFile ("notAFolder").getChildFile ("file.json"), "x"));
    EXPECT_FALSE (writeTextFileAtomically (folderInPlace, "1"));
    EXPECT_TRUE (folderInPlace.isDirectory());
    EXPECT_FALSE (writeTextFileAtomically (juce::File(), "x"));
}

TEST_F (DataFiles, JsonReadsRefuseWhatCouldHurtTheParser)
{
    struct Case { const char* name; juce::String text; bool valid; };
    const Case cases[] = {
        { "array",                 "[1, 2, {\"a\": [3]}]",                                    true },
        { "brackets in strings",   "[\"" + juce::String::repeatedString ("[", 100) + "\"]",   true },
        { "escaped quote",         "[\"a\\\"[[[[[[[[[[[[[[[[[[[[\"]",                         true },
        { "deeply nested",         juce::String::repeatedString ("[", 200000),                false },
        { "nested past the limit", juce::String::repeatedString ("[", 17) + juce::String::repeatedString ("]", 17), false },
        { "malformed",             "[1, 2",                                                   false },
        { "not json",              "hello",                                                   false },
        { "empty",                 "",                                                        false },
        { "byte-order mark",       juce::String::fromUTF8 ("\xef\xbb\xbf[1]"),                  true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case.json");
        testsupport::writeFile (file, c.text);
        const auto parsed = readJsonFile (file, 1 << 20);
        EXPECT_EQ (! parsed.isVoid(), c.valid) << c.name;
    }
}

TEST_F (DataFiles, JsonReadsRefuseOversizedAndIrregularFiles)
{
    const auto big = folder.getChildFile ("big.json");
    testsupport::writeFile (big, "[" + juce::String::repeatedString ("1,", 1000) + "1]");
    EXPECT_TRUE (readJsonFile (big, 1 << 20).isArray());
    EXPECT_TRUE (readJsonFile (big, 100).isVoid());

    EXPECT_TRUE (readJsonFile (folder.getChildFile ("missing.json"), 1 << 20).isVoid());

    const auto dir = folder.getChildFile ("dir.json");
    dir.createDirectory();
    EXPECT_TRUE (readJsonFile (dir, 1 << 20).isVoid());

    // Opening a FIFO for reading would block until a writer appears.
    const auto fifo = folder.getChildFile ("fifo.json");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (isRegularFile (fifo));
    EXPECT_TRUE (readJsonFile (fifo, 1 << 20).isVoid());
}

TEST_F (DataFiles, AnUnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    struct Case { const char* name; std::function<void()> rewrite; };
    const Case cases[] = {
        // Even an instance a host builds only to ask for the plug-in's name writes this one.
        { "soundboard.json",     [] { SoundboardEngine engine; } },
        { "hotkeyBindings.json", [] { HotkeyLearnEngine engine; engine.clearPadBinding (0); } },
        { "midiBindings.json",   [] { MidiLearnEngine engine; engine.clearPadBinding (0); } },
    };

    const juce::String damaged = "[ { \"path\": \"/home/me/horn.wav\", \"mode\": ";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::clearSettingsFolder();
        const auto file = folder.getChildFile (c.name);
        const auto keptCopy = folder.getChildFile (juce::String (c.name) + ".unreadable");
        testsupport::writeFile (file, damaged);

        c.rewrite();

        EXPECT_EQ (keptCopy.loadFileAsString(), damaged);
        EXPECT_TRUE (readJsonFile (file, 1 << 20).isArray()) << "the file is written anew";

        // A file that reads well is simply replaced.
        c.rewrite();
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.unreadable*").size(), 1);
    }
}

TEST_F (DataFiles, NumbersAndFlagsReadAsJuceConvertsThem)
{
    const auto record = juce::JSON::parse (R"({ "text": "3", "fraction": "2.7", "words": "abc", "yes": "yes",
                                               "true": true, "false": false, "huge": 1e300, "hugeText": "-1e300",
                                               "nan": "nan", "list": [1], "object": { "a": 1 } })");
    ASSERT_TRUE (record.isObject());

    struct Case { const char* name; int asInt; float asFloat; bool asBool; };
    const Case cases[] = {
        { "text",     3,  3.0f,  true },
        { "fraction", 2,  2.7f,  true },
        { "words",    0,  0.0f,  false },
        { "yes",      0,  0.0f,  true },
        { "true",     1,  1.0f,  true },
        { "false",    0,  0.0f,  false },
        { "huge",     std::numeric_limits<int>::max(),  std::numeric_limits<float>::max(),  true },
        { "hugeText", std::numeric_limits<int>::min(), -std::numeric_limits<float>::max(),  true },
        { "nan",      0,  0.0f,  false },
        // Missing members, objects and arrays keep the fallback.
        { "missing", -5, -5.0f,  true },
        { "list",    -5, -5.0f,  true },
        { "object",  -5, -5.0f,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (readIntMember (record, c.name, -5), c.asInt);
        EXPECT_EQ (readFloatMember (record, c.name, -5.0f), c.asFloat);
        EXPECT_EQ (readBoolMember (record, c.name, true), c.asBool);
    }
}
