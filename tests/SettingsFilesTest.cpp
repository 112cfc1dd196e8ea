/*
 * Tests the small integer settings files and the welcome flag kept by the processor. It checks how
 * loose text is read back, when a save actually writes, that the first save creates the folder,
 * and that a folder in a file's place, or an unusable HOME, leads to defaults and no file access.
 * The fixture clears the settings folder before and after every test, so no file leaks from one
 * test into the next. A processor is built only where the test needs its members, its latency
 * report or its load at construction; the static load and save calls cover the rest.
 */
#include <gtest/gtest.h>

#include "engine/DataFiles.h"
#include "engine/PluginProcessor.h"
#include "support/TestSupport.h"

// The five one-integer settings files: read leniently, written whole, and never a
// reason to fail when the folder or the content is not what we expect.

namespace
{
    class SettingsFiles : public ::testing::Test
    {
    protected:
        // Clearing on both sides means each test begins with no settings folder at all, which the
        // missing-folder test asserts before anything else.
        void SetUp() override    { testsupport::clearSettingsFolder(); }
        void TearDown() override { testsupport::clearSettingsFolder(); }

        // Returns the raw text with nothing trimmed, so a comparison with "1" also proves that no
        // newline or padding was written.
        static juce::String contentOf (const juce::File& file) { return file.loadFileAsString(); }
    };

    /** Counts the latency changes a host is told about. */
    struct LatencyWatcher : juce::AudioProcessorListener
    {
        int latencyReports = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Only reports that carry latencyChanged are counted, so other change notifications from
        // the processor cannot inflate the count.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++latencyReports;
        }
    };
} // namespace

TEST_F (SettingsFiles, ValuesAreReadLikeTheCLibraryReadsAnInteger)
{
    // The quality-mode value is also expected from the startup-mode file, and the input-source
    // value from the instrument-source file, because each pair accepts the same range: 0 to 1 for
    // the first, 0 to 3 for the second, with anything else reading as 0.
    struct Case { const char* content; int qualityMode; int inputSource; };
    // Leading blanks, a trailing newline, a leading plus and trailing junk are all accepted, as
    // with strtol; "2" and "3" are valid sources but not valid modes, and values far outside int,
    // including one that would leave 1 if cut to 32 bits, must read as 0.
    const Case cases[] = {
        { " 1\r\n",                   1, 1 },
        { "1abc",                     1, 1 },
        { "+1",                       1, 1 },
        { "2",                        0, 2 },
        { "3",                        0, 3 },
        { "4",                        0, 0 },
        { "-1",                       0, 0 },
        { "abc",                      0, 0 },
        { "",                         0, 0 },
        { "   ",                      0, 0 },
        { "99999999999999999999999",  0, 0 },
        { "-99999999999999999999999", 0, 0 },
        { "4294967297",               0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("content: \"") + c.content + "\"");
        // All four files get the same text, so one case checks both value ranges at once.
        testsupport::writeFile (ZorvikAudioProcessor::getQualityModeFile(), c.content);
        testsupport::writeFile (ZorvikAudioProcessor::getInputSourceFile(), c.content);
        testsupport::writeFile (ZorvikAudioProcessor::getInstrumentSourceFile(), c.content);
        testsupport::writeFile (ZorvikAudioProcessor::getStartupModeFile(), c.content);

        EXPECT_EQ (ZorvikAudioProcessor::loadQualityMode(), c.qualityMode);
        EXPECT_EQ (ZorvikAudioProcessor::loadStartupMode(), c.qualityMode);
        EXPECT_EQ (ZorvikAudioProcessor::loadInputSource(), c.inputSource);
        EXPECT_EQ (ZorvikAudioProcessor::loadInstrumentSource(), c.inputSource);
    }
}

TEST_F (SettingsFiles, MissingFolderGivesDefaultsAndFirstSaveCreatesIt)
{
    // This holds only because SetUp cleared the folder; it makes sure the defaults below come from
    // a missing folder, not from leftover files.
    ASSERT_FALSE (testsupport::settingsFolder().exists());
    EXPECT_EQ (ZorvikAudioProcessor::loadStartupMode(), 0);
    EXPECT_EQ (ZorvikAudioProcessor::loadQualityMode(), 0);
    EXPECT_EQ (ZorvikAudioProcessor::loadInputSource(), 0);
    EXPECT_EQ (ZorvikAudioProcessor::loadInstrumentSource(), 0);
    // With no flag file the welcome screen is shown.
    EXPECT_TRUE (ZorvikAudioProcessor::shouldShowWelcomeScreen());

    // This first save must create the whole folder chain, including its vendor-named parent.
    ZorvikAudioProcessor::saveStartupMode (1);
    EXPECT_TRUE (testsupport::settingsFolder().isDirectory());
    EXPECT_EQ (testsupport::settingsFolder().getParentDirectory().getFileName(), "Zorvik Audio");
    EXPECT_EQ (contentOf (ZorvikAudioProcessor::getStartupModeFile()), "1");
}

TEST_F (SettingsFiles, StartupModeIsClampedWhenSaved)
{
    // Saving clamps to 0 or 1: 5 is written as "1" and -3 as "0".
    const std::pair<int, const char*> cases[] = { { 5, "1" }, { -3, "0" }, { 1, "1" }, { 0, "0" } };

    for (const auto& [value, written] : cases)
    {
        ZorvikAudioProcessor::saveStartupMode (value);
        EXPECT_EQ (contentOf (ZorvikAudioProcessor::getStartupModeFile()), written) << value;
    }
}

TEST_F (SettingsFiles, WelcomeFlagCountsOnlyAsAFile)
{
    const auto flag = ZorvikAudioProcessor::getWelcomeScreenFlagFile();

    // A directory sitting at the flag's path must not count as the flag.
    flag.createDirectory();
    EXPECT_TRUE (ZorvikAudioProcessor::shouldShowWelcomeScreen()) << "a folder of that name is not the flag";
    flag.deleteRecursively();

    // Only the flag's existence as a file matters, so even content of "0" hides the welcome
    // screen.
    testsupport::writeFile (flag, "0");
    EXPECT_FALSE (ZorvikAudioProcessor::shouldShowWelcomeScreen()) << "the content is never read";

    // Startup mode 1 shows the welcome screen even while the flag file exists.
    ZorvikAudioProcessor::saveStartupMode (1);
    EXPECT_TRUE (ZorvikAudioProcessor::shouldShowWelcomeScreen()) << "startup mode 1 always shows it";

    ZorvikAudioProcessor::saveStartupMode (0);
    flag.deleteFile();
    // With startup mode back at 0 and the flag removed, marking it seen has to recreate the file
    // with "1" and hide the screen again.
    ZorvikAudioProcessor::markWelcomeScreenSeen();
    EXPECT_EQ (contentOf (flag), "1");
    EXPECT_FALSE (ZorvikAudioProcessor::shouldShowWelcomeScreen());
}

TEST_F (SettingsFiles, AFolderInPlaceOfTheFileReadsZeroAndSurvivesAWrite)
{
    const auto file = ZorvikAudioProcessor::getQualityModeFile();
    // A directory put where the quality file belongs makes both the read and the later write meet
    // something that is not a file.
    file.createDirectory();

    EXPECT_EQ (ZorvikAudioProcessor::loadQualityMode(), 0);

    ZorvikAudioProcessor processor;
    processor.setQualityMode (1);
    EXPECT_EQ (processor.qualityMode.load(), 1) << "the member keeps the new value";
    // The failed write leaves the directory in place, yet the setter still updates the member.
    EXPECT_TRUE (file.isDirectory());
}

TEST_F (SettingsFiles, QualityModeWritesAndReportsLatencyOnlyOnAChange)
{
    ZorvikAudioProcessor processor;
    // The processor needs preparing so that it has a latency to report; with a 512-sample block,
    // Studio Mode is expected to add 511 samples.
    processor.prepareToPlay (48000.0, 512);
    const auto normalLatency = processor.getLatencySamples();

    LatencyWatcher watcher;
    processor.addListener (&watcher);

    // The mode already loaded is 0, since the fixture left no file, so setting 0 again must
    // neither create the file nor tell the host anything.
    processor.setQualityMode (0);
    EXPECT_FALSE (ZorvikAudioProcessor::getQualityModeFile().exists()) << "the same mode writes nothing";
    EXPECT_EQ (watcher.latencyReports, 0);

    processor.setQualityMode (1);
    EXPECT_EQ (contentOf (ZorvikAudioProcessor::getQualityModeFile()), "1");
    EXPECT_EQ (processor.getLatencySamples(), normalLatency + 511);
    EXPECT_EQ (watcher.latencyReports, 1);

    processor.setQualityMode (1);
    EXPECT_EQ (watcher.latencyReports, 1);

    processor.setQualityMode (0);
    EXPECT_EQ (contentOf (ZorvikAudioProcessor::getQualityModeFile()), "0");
    EXPECT_EQ (processor.getLatencySamples(), normalLatency);
    EXPECT_EQ (watcher.latencyReports, 2);

    processor.removeListener (&watcher);
}

TEST_F (SettingsFiles, InputSourcesAreWrittenEveryTimeAndLoadedAtConstruction)
{
    {
        ZorvikAudioProcessor processor;
        processor.setInputSource (2);
        processor.setInstrumentSource (3);

        // The file is changed behind the processor's back, so only a fresh write can turn it back
        // into "2".
        testsupport::writeFile (ZorvikAudioProcessor::getInputSourceFile(), "0");
        processor.setInputSource (2);
        EXPECT_EQ (contentOf (ZorvikAudioProcessor::getInputSourceFile()), "2") << "an unchanged value is still written";
    }

    // This quality file is written before construction, so the new processor must pick up all
    // three values from disk on its own.
    testsupport::writeFile (ZorvikAudioProcessor::getQualityModeFile(), "1");
    ZorvikAudioProcessor processor;
    EXPECT_EQ (processor.inputSource.load(), 2);
    EXPECT_EQ (processor.instrumentSource.load(), 3);
    EXPECT_EQ (processor.qualityMode.load(), 1);
}

TEST_F (SettingsFiles, AnUnusableHomeDoesNoFileIo)
{
    // The real HOME is kept so that it can be restored after the loop.
    const juce::String realHome (std::getenv ("HOME"));
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    for (const char* home : { "", "relative/home" })
    {
        SCOPED_TRACE (juce::String ("HOME=\"") + home + "\"");
        ::setenv ("HOME", home, 1);

        // An empty or relative HOME gives an empty File rather than a folder built from it.
        EXPECT_EQ (getSettingsFolder(), juce::File());
        ZorvikAudioProcessor::saveStartupMode (1);
        ZorvikAudioProcessor::markWelcomeScreenSeen();
        EXPECT_EQ (ZorvikAudioProcessor::loadStartupMode(), 0);
        EXPECT_TRUE (ZorvikAudioProcessor::shouldShowWelcomeScreen());
        // A relative HOME would otherwise resolve against the working directory, and an empty one
        // would give the root path checked next.
        EXPECT_FALSE (workingFolder.getChildFile ("relative").exists());
        EXPECT_FALSE (juce::File ("/.config/Zorvik Audio").exists());
    }

    ::setenv ("HOME", realHome.toRawUTF8(), 1);
}
