#include "standalone/StandaloneSession.h"
#include "engine/DataFiles.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The standalone application's session is written into JUCE's standalone settings
// file a few seconds after the last change and whenever it is asked to: the state
// written must be the one JUCE's window restores, and a write that fails must neither
// damage the file nor be forgotten. (tests/standalone_session.sh drives the real
// program through its window and ends it with signals.)

namespace
{
    /** A processor whose whole state is a text the test sets. */
    struct TextStateProcessor : testsupport::ParameterHost
    {
        void getStateInformation (juce::MemoryBlock& block) override
        {
            block.replaceAll (state.toRawUTF8(), state.getNumBytesAsUTF8());
        }

        juce::String state { "start" };
    };

    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    class StandaloneSessionTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { settingsFile.deleteFile(); }
        void TearDown() override { settingsFile.deleteFile(); }

        /** The state as JUCE's window would restore it from the file, or "(none)". */
        juce::String stateOnDisk() const
        {
            juce::PropertiesFile reader (settingsFile, settingsOptions());
            juce::MemoryBlock block;

            if (! block.fromBase64Encoding (reader.getValue (StandaloneSession::stateKey)) || block.isEmpty())
                return "(none)";

            return block.toString();
        }

        const juce::File settingsFile = testsupport::settingsFolder().getSiblingFile ("ZORVIK.settings");
        juce::PropertiesFile settings { settingsFile, settingsOptions() };
        TextStateProcessor processor;
        StandaloneSession session { settings, [this] { return &processor; }, false };
    };
} // namespace

TEST_F (StandaloneSessionTest, WritesTheStateOnceItHasSettled)
{
    constexpr auto settle = (juce::uint32) StandaloneSession::settleMs;

    const struct { juce::uint32 time; const char* state; const char* onDisk; } steps[] = {
        { 100,                   nullptr, "(none)" },   // nothing changed since start
        { 1000,                  "B",     "(none)" },   // a change starts the wait
        { 1000 + settle - 1,     nullptr, "(none)" },
        { 1000 + settle - 1,     "C",     "(none)" },   // another change starts it again
        { 1000 + 2 * settle - 2, nullptr, "(none)" },
        { 1000 + 2 * settle - 1, nullptr, "C" },        // settled: written
        { 9000,                  nullptr, "C" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.time) + " ms");

        if (step.state != nullptr)
            processor.state = step.state;

        session.poll (step.time);
        EXPECT_EQ (stateOnDisk(), step.onDisk);
    }

    EXPECT_FALSE (settings.needsToBeSaved());
}

TEST_F (StandaloneSessionTest, AFailedWriteKeepsTheOldFileAndIsTriedAgain)
{
    processor.state = "first";
    ASSERT_TRUE (session.saveNow());
    const auto before = settingsFile.loadFileAsString();

    processor.state = "second";
    session.poll (10000);
    {
        testsupport::ScopedFileSizeLimit fullDisk (16);
        session.poll (10000 + StandaloneSession::settleMs);
    }

    EXPECT_EQ (settingsFile.loadFileAsString(), before) << "a failed write leaves the file whole";
    EXPECT_TRUE (settings.needsToBeSaved());

    session.poll (10000 + StandaloneSession::settleMs + 100);
    EXPECT_EQ (stateOnDisk(), "first") << "the next try waits";

    session.poll (10000 + 2 * StandaloneSession::settleMs);
    EXPECT_EQ (stateOnDisk(), "second");
}

TEST_F (StandaloneSessionTest, TheFileReadsBackAsJucesOwnSettingsFile)
{
    // The window's own values sit beside the state: an XML value (the audio device)
    // and plain ones, with characters that XML must escape.
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "ALSA");
    settings.setValue ("audioSetup", &device);
    settings.setValue ("windowX", 120);
    settings.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/s\xc3\xa4nger/\"a&b\" <c>.dat"));

    processor.state = "now";
    ASSERT_TRUE (session.saveNow());

    juce::PropertiesFile reader (settingsFile, settingsOptions());
    EXPECT_EQ (reader.getAllProperties(), settings.getAllProperties());
    EXPECT_EQ (stateOnDisk(), "now");

    const auto restoredDevice = reader.getXmlValue ("audioSetup");
    ASSERT_NE (restoredDevice, nullptr);
    EXPECT_TRUE (restoredDevice->isEquivalentTo (&device, false));
}

TEST (StandaloneSettingsCarryOver, AnOlderFileThatCannotBeCarriedOverStaysWhereItIs)
{
    const auto folder = testsupport::settingsFolder().getSiblingFile ("carry-over");
    const auto older = folder.getChildFile ("ZORVIK.settings");
    const auto current = folder.getChildFile ("ZORVIK").getChildFile ("ZORVIK.settings");
    const juce::String olderText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowX\" val=\"40\"/></PROPERTIES>");

    const struct { const char* name; bool olderIsText; bool currentExists; bool folderIsAFile; } cases[] = {
        { "a file already where it is kept now", true,  true,  false },
        { "an older file that is not text",      false, false, false },
        { "a write that fails",                  true,  false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        if (c.olderIsText)
            ASSERT_TRUE (older.replaceWithText (olderText));
        else
            ASSERT_TRUE (older.replaceWithData ("\xff\xfe\x00<", 4));

        juce::MemoryBlock olderBefore, olderAfter;
        ASSERT_TRUE (older.loadFileAsData (olderBefore));

        if (c.currentExists)
            ASSERT_TRUE (writeTextFileAtomically (current, "newer"));

        if (c.folderIsAFile)
            ASSERT_TRUE (current.getParentDirectory().replaceWithText ("in the way"));

        EXPECT_FALSE (StandaloneSession::carryOverOlderFile (older, current));
        ASSERT_TRUE (older.loadFileAsData (olderAfter));
        EXPECT_EQ (olderAfter, olderBefore);

        if (c.currentExists)
            EXPECT_EQ (current.loadFileAsString(), "newer");
        else
            EXPECT_FALSE (current.existsAsFile());
    }

    // Nothing in the way: carried over whole, and the older file is gone.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (older.replaceWithText (olderText));
    EXPECT_TRUE (StandaloneSession::carryOverOlderFile (older, current));
    EXPECT_FALSE (older.exists());
    EXPECT_EQ (juce::PropertiesFile (current, {}).getIntValue ("windowX"), 40);
    folder.deleteRecursively();
}
