/*
 * Checks that PadFileLoader, given a pad index and an ordered list of candidate files, puts the
 * first file the engine can decode on that pad. It also checks that a request is refused up front
 * when there is nothing to queue. Each test prepares the soundboard at 48000 Hz with 256-sample
 * blocks, matching the rate of the WAVs it writes. Each test queues requests with
 * loadFirstReadable, then pumps the message loop until isBusy reports false before reading the
 * pad's state.
 */
#include <gtest/gtest.h>

#include "engine/soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"
#include "engine/soundboard/PadFileLoader.h"

#include <optional>

// Pad files read on a background thread: candidates tried in order, failures that
// leave the pad alone, and loads that survive their requester going away.

namespace
{
    class PadLoading : public ::testing::Test
    {
    protected:
        PadLoading()
        {
            testsupport::clearSettingsFolder();
            soundboard.prepareToPlay (48000.0, 256);
        }

        // Gives a file an audio extension but the text "not audio" as its content, so only
        // decoding can reject it. It is placed in the "samples" folder beside the settings folder.
        static juce::File textFile (const juce::String& name)
        {
            auto file = testsupport::settingsFolder().getSiblingFile ("samples").getChildFile (name);
            testsupport::writeFile (file, "not audio");
            return file;
        }

        // The result is asserted by callers, so a loader that never goes idle fails the case
        // instead of letting the pad be checked too early.
        bool waitUntilIdle (const PadFileLoader& loader)
        {
            return testsupport::runMessageLoopUntil ([&loader] { return ! loader.isBusy(); });
        }

        SoundboardEngine soundboard;
    };
} // namespace

TEST_F (PadLoading, TheFirstReadableCandidateIsLoadedInListOrder)
{
    const auto first = testsupport::writeConstantToneWav ("first.wav", 48000.0, 480, 0.5f);
    const auto second = testsupport::writeConstantToneWav ("second.wav", 48000.0, 480, 0.5f);
    // A directory whose name ends in ".wav", so a name check alone would take it for a sample.
    const auto folder = testsupport::settingsFolder().getSiblingFile ("folder.wav");
    folder.createDirectory();

    struct Case
    {
        const char* description;
        juce::Array<juce::File> candidates;
        juce::File expected;
    };

    // Trace of the last case: second is listed before first, so second is loaded even though both
    // decode. List order decides, not the file name.
    const Case cases[] {
        { "text file before a WAV",        { textFile ("notes.wav"), second },                        second },
        { "folder and missing file first", { folder, folder.getSiblingFile ("gone.wav"), first },     first },
        { "two WAVs: the first wins",      { second, first },                                         second },
    };

    for (const auto& c : cases)
    {
        // Each case empties pad 3 and builds a new loader, so a sample left by an earlier case
        // cannot satisfy the path check.
        soundboard.clearPad (3);
        PadFileLoader loader (soundboard);

        ASSERT_TRUE (loader.loadFirstReadable (3, c.candidates)) << c.description;
        ASSERT_TRUE (waitUntilIdle (loader)) << c.description;
        EXPECT_TRUE (soundboard.padHasSample (3)) << c.description;
        EXPECT_EQ (soundboard.getPadPath (3), c.expected.getFullPathName()) << c.description;
    }
}

TEST_F (PadLoading, NothingReadableLeavesThePadAsItWas)
{
    const auto kept = testsupport::writeConstantToneWav ("kept.wav", 48000.0, 480, 0.5f);
    ASSERT_TRUE (soundboard.loadPad (5, kept));

    PadFileLoader loader (soundboard);
    // Both candidates are text, so the request is accepted but nothing replaces kept.
    ASSERT_TRUE (loader.loadFirstReadable (5, { textFile ("a.wav"), textFile ("b.ogg") }));
    ASSERT_TRUE (waitUntilIdle (loader));
    EXPECT_EQ (soundboard.getPadPath (5), kept.getFullPathName());

    // A missing file is found missing by its reader, not by the window: the request is
    // taken and reported as not loaded.
    std::optional<bool> missingLoaded;
    ASSERT_TRUE (loader.loadFirstReadable (5, { kept.getSiblingFile ("missing.wav") },
                                           [&missingLoaded] (bool loaded) { missingLoaded = loaded; }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&missingLoaded] { return missingLoaded.has_value(); }));
    EXPECT_FALSE (*missingLoaded);
    EXPECT_EQ (soundboard.getPadPath (5), kept.getFullPathName());

    // Empty lists, and pads out of range, queue nothing at all.
    EXPECT_FALSE (loader.loadFirstReadable (5, {}));
    // A default-constructed juce::File is refused like an empty list. Pad 12 and pad -1 are
    // refused, while pad 11 is accepted in the destruction test.
    EXPECT_FALSE (loader.loadFirstReadable (5, { juce::File() }));
    EXPECT_FALSE (loader.loadFirstReadable (12, { kept }));
    EXPECT_FALSE (loader.loadFirstReadable (-1, { kept }));
    EXPECT_FALSE (loader.isBusy());
}

// 48000 * 20 samples is 20 seconds at 48 kHz, which keeps the requests unfinished when the
// loader's scope ends. Afterwards every pad holds the sample, so destroying the loader completes
// queued work instead of dropping it.
TEST_F (PadLoading, DestroyingTheLoaderFinishesEveryRequestAlreadyMade)
{
    // Long enough that the loads are still queued or running when the loader goes.
    const auto longSample = testsupport::writeConstantToneWav ("long.wav", 48000.0, 48000 * 20, 0.25f);

    {
        PadFileLoader loader (soundboard);

        for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
            ASSERT_TRUE (loader.loadFirstReadable (pad, { longSample }));

        // Pad 11 is the last request queued, so it is still pending at this point.
        EXPECT_TRUE (loader.isLoading (11));
    }

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
    {
        EXPECT_TRUE (soundboard.padHasSample (pad)) << pad;
        EXPECT_EQ (soundboard.getPadPath (pad), longSample.getFullPathName()) << pad;
    }
}
