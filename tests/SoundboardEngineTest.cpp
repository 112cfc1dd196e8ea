/*
 * Exercises SoundboardEngine through its public calls: loading, pressing, releasing, mixing,
 * per-pad settings and the settings file. Helpers write 32-bit float WAVs into a samples folder
 * under the home directory, using a ramp that gives each frame and channel its own value, so one
 * mixed sample shows exactly which frame played. Each fixture test starts with the settings folder
 * cleared and, through makeEngine, an engine prepared at 48 kHz with 16-sample blocks whose pad
 * loads have been waited for. Later groups cover streaming of long and sparse files, heap use,
 * allocation, loads from a second thread, the settings JSON, and how pads sit in
 * ZorvikAudioProcessor's output.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/AllocationCounter.h"
#include "support/PadLoads.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The soundboard as its callers meet it: pads pressed and released in every mode,
// mixed block by block, loaded and cleared while another thread plays, and kept in
// "soundboard.json".

namespace
{
    // With 16-sample blocks, a short file spans several blocks. A 40-frame sample lasts two full
    // blocks and half of a third.
    constexpr double processingRate = 48000.0;
    constexpr int blockSize = 16;

    using SampleValue = std::function<float (int channel, int index)>;

    /** A ramp that tells every sample apart: channel 1 sits 0.5 above channel 0. */
    float ramp (int channel, int index)
    {
        // Channel 0 runs 0.001, 0.002, … by frame, and channel 1 runs 0.501, 0.502, …. Frame 39 of
        // channel 0 is therefore 0.04. Up to frame 498 the two channels never share a value.
        return 0.001f * (float) (index + 1) + 0.5f * (float) channel;
    }

    juce::File sampleFolder()
    {
        // The folder every test sample is written to, under the user's home directory.
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("samples");
    }

    /** Writes a 32-bit float WAV, so every value reads back exactly. */
    juce::File writeWav (const juce::String& name, int numChannels, int length,
                         double sampleRate = processingRate, const SampleValue& value = ramp)
    {
        // A file left from an earlier write is deleted first. A JUCE FileOutputStream opened on an
        // existing file writes at its end, which would leave old bytes in front of the new data.
        const auto file = sampleFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        juce::AudioBuffer<float> data (numChannels, length);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                data.setSample (ch, i, value (ch, i));

        auto stream = std::make_unique<juce::FileOutputStream> (file);
        // 32 bits in a WAV writer gives float samples. The 0 quality index and empty metadata keep
        // the header plain.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

        // If no writer is made, the unique_ptr keeps ownership and deletes the stream, and the
        // file is returned as it stands.
        if (writer != nullptr)
        {
            stream.release();   // the writer owns it now
            // The writer is destroyed at the end of this scope, which completes the file before it
            // is returned.
            writer->writeFromAudioSampleBuffer (data, 0, length);
        }

        return file;
    }

    juce::AudioBuffer<float> renderBlock (SoundboardEngine& engine, int numSamples = blockSize, int numChannels = 2)
    {
        // The buffer is cleared first, so the samples in the result come from the pads alone.
        juce::AudioBuffer<float> output (numChannels, numSamples);
        output.clear();
        engine.mixInto (output);
        return output;
    }

    juce::String readBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        // The raw file contents as a string, so two reads can be compared byte for byte.
        return data.toString();
    }

    class Soundboard : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // No pad settings saved by an earlier test can reach the engine built in this one.
            testsupport::clearSettingsFolder();
        }

        /** An engine prepared at 48 kHz with 16-sample blocks. */
        std::unique_ptr<SoundboardEngine> makeEngine()
        {
            auto engine = std::make_unique<SoundboardEngine>();
            engine->prepareToPlay (processingRate, blockSize);
            // A failed wait is recorded but does not stop the test, and the engine is returned
            // either way.
            EXPECT_TRUE (testsupport::waitForPadLoads (*engine));
            return engine;
        }
    };
} // namespace

//==============================================================================
TEST_F (Soundboard, ASecondPressDependsOnModeAndRetriggerOption)
{
    // What the second press leads to: restarts means the next block opens on frame 0; playsOn
    // means it opens on frame 16, after the first block's 16 frames; stops means silence.
    enum class Then { restarts, stops, playsOn };

    struct Case { int mode; int retrigger; Then then; };
    // By this table, the retrigger option changes the outcome only in the retrigger mode. A
    // one-shot pad restarts even with ignoreWhilePlaying.
    const Case cases[] = {
        { PlaybackMode::oneShot,         RetriggerBehavior::restart,            Then::restarts },
        { PlaybackMode::oneShot,         RetriggerBehavior::ignoreWhilePlaying, Then::restarts },
        { PlaybackMode::hold,            RetriggerBehavior::restart,            Then::restarts },
        { PlaybackMode::loop,            RetriggerBehavior::restart,            Then::stops },
        { PlaybackMode::toggle,          RetriggerBehavior::restart,            Then::stops },
        { PlaybackMode::retrigger,       RetriggerBehavior::restart,            Then::restarts },
        { PlaybackMode::retrigger,       RetriggerBehavior::overlap,            Then::restarts },
        { PlaybackMode::retrigger,       RetriggerBehavior::ignoreWhilePlaying, Then::playsOn },
        { PlaybackMode::retrigger,       RetriggerBehavior::queue,              Then::restarts },
        { PlaybackMode::continuePlaying, RetriggerBehavior::restart,            Then::playsOn },
    };

    const auto file = writeWav ("ramp.wav", 2, 100);

    for (const auto& c : cases)
    {
        // padOptionLabels lists the mode labels first, then the retrigger labels from index
        // PlaybackMode::count onward.
        SCOPED_TRACE (juce::String (padOptionLabels[(size_t) c.mode]) + " / "
                      + padOptionLabels[(size_t) (PlaybackMode::count + c.retrigger)]);

        // Each case gets a new engine, so nothing from an earlier case carries over.
        auto engine = makeEngine();
        ASSERT_TRUE (engine->loadPad (3, file));
        engine->setPadMode (3, c.mode);
        engine->setPadRetrigger (3, c.retrigger);

        engine->triggerPad (3);
        EXPECT_TRUE (engine->isPadPlaying (3));
        // Channel 1, frame 0 is 0.501. The first sample therefore proves both that the sample
        // started at its beginning and that the channels were not swapped.
        EXPECT_EQ (renderBlock (*engine).getSample (1, 0), ramp (1, 0)) << "a first press starts at the beginning";

        engine->triggerPad (3);
        EXPECT_EQ (engine->isPadPlaying (3), c.then != Then::stops);

        const auto next = renderBlock (*engine);
        // With a 16-sample block, playing on means the next block begins on ramp(0, 16).
        const auto expected = c.then == Then::restarts ? ramp (0, 0)
                            : c.then == Then::playsOn  ? ramp (0, blockSize)
                                                       : 0.0f;
        EXPECT_EQ (next.getSample (0, 0), expected);

        // A pad stopped by a second press starts from the beginning again, never
        // from where it left off.
        if (c.then == Then::stops)
        {
            // A third press on a stopped pad must start again at frame 0.
            engine->triggerPad (3);
            EXPECT_EQ (renderBlock (*engine).getSample (0, 0), ramp (0, 0));
        }
    }
}

// For each mode, the pad plays one block and is then released. A hold pad falls silent in the next
// block; every other mode carries on at frame 16.
TEST_F (Soundboard, OnlyAHoldPadStopsOnRelease)
{
    const auto file = writeWav ("ramp.wav", 2, 100);

    for (int mode = 0; mode < PlaybackMode::count; ++mode)
    {
        SCOPED_TRACE (padOptionLabels[(size_t) mode]);
        auto engine = makeEngine();
        ASSERT_TRUE (engine->loadPad (0, file));
        engine->setPadMode (0, mode);

        engine->triggerPad (0);
        renderBlock (*engine);
        engine->releasePad (0);

        const auto isHold = mode == PlaybackMode::hold;
        EXPECT_EQ (engine->isPadPlaying (0), ! isHold);
        EXPECT_EQ (renderBlock (*engine).getSample (0, 0), isHold ? 0.0f : ramp (0, blockSize))
            << "a stop takes effect at the next block";

        // Releasing a stopped pad, or releasing twice, changes nothing.
        engine->releasePad (0);
        EXPECT_EQ (engine->isPadPlaying (0), ! isHold);
    }
}

// Pads run from 0 to 11, so -1, 12 and 1000 fall outside. Pad 0 is inside the range but has no
// sample, so pressing it plays nothing.
TEST_F (Soundboard, EmptyPadsAndPadNumbersOutOfRangeDoNothing)
{
    auto engine = makeEngine();

    for (const auto pad : { -1, 0, 12, 1000 })
    {
        engine->triggerPad (pad);
        engine->releasePad (pad);
        engine->setPadMode (pad, 2);
        engine->setPadGainDb (pad, 6.0f);
        EXPECT_FALSE (engine->isPadPlaying (pad));
        EXPECT_FALSE (engine->padHasSample (pad));
        EXPECT_TRUE (engine->getPadPath (pad).isEmpty());
    }

    // Loading fails for any pad outside 0 to 11.
    EXPECT_FALSE (engine->loadPad (-1, writeWav ("ramp.wav", 1, 10)));
    EXPECT_FALSE (engine->loadPad (12, writeWav ("ramp.wav", 1, 10)));
    EXPECT_EQ (engine->getPadMode (0), 2) << "pad 0 is a real pad and takes the mode";
    // Getters outside the range return defaults: mode 0, gain 0 and an empty path.
    EXPECT_EQ (engine->getPadMode (12), 0);
    EXPECT_EQ (engine->getPadGainDb (-1), 0.0f);

    // After all those calls, the mixed block must still be silent.
    const auto silent = renderBlock (*engine);
    EXPECT_EQ (silent.getMagnitude (0, blockSize), 0.0f);
}

// Pad 0 holds 40 frames and pad 1 holds 32. After two blocks pad 1 has played exactly 32 frames,
// and the third block holds pad 0's last 8 frames followed by silence.
TEST_F (Soundboard, ASampleThatEndsStopsItsPadAndLeavesSilenceAfterIt)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, writeWav ("forty.wav", 2, 40)));
    ASSERT_TRUE (engine->loadPad (1, writeWav ("thirtytwo.wav", 2, 32)));
    engine->triggerPad (0);
    engine->triggerPad (1);

    renderBlock (*engine);
    renderBlock (*engine);
    EXPECT_FALSE (engine->isPadPlaying (1)) << "a sample ending exactly at a block's end stops with that block";

    const auto last = renderBlock (*engine);
    // Frames 32 to 39 of pad 0 fill indices 0 to 7, so index 7 is frame 39.
    EXPECT_EQ (last.getSample (0, 7), ramp (0, 39));
    EXPECT_EQ (last.getSample (0, 8), 0.0f);
    // Silence reaches to the block's end on channel 1 as well.
    EXPECT_EQ (last.getSample (1, 15), 0.0f);
    EXPECT_FALSE (engine->isPadPlaying (0));
    EXPECT_TRUE (engine->padHasSample (0)) << "a stopped pad keeps its sample";
}

// A 40-frame loop heard in 16-sample blocks wraps in its third block. When the pad is later
// switched to one-shot, it finishes the pass it is in and stops.
TEST_F (Soundboard, ALoopWrapsAroundAndRunsToItsEndOnceTheModeChanges)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, writeWav ("forty.wav", 1, 40)));
    engine->setPadMode (0, PlaybackMode::loop);
    engine->triggerPad (0);

    renderBlock (*engine);
    renderBlock (*engine);
    const auto wrapped = renderBlock (*engine);   // samples 32..39, then 0..7
    EXPECT_EQ (wrapped.getSample (0, 7), ramp (0, 39));
    EXPECT_EQ (wrapped.getSample (0, 8), ramp (0, 0));
    EXPECT_TRUE (engine->isPadPlaying (0));

    // After the wrap, frame 8 comes next. The next two blocks cover frames 8 to 23 and 24 to 39,
    // and the second ends on frame 39.
    engine->setPadMode (0, PlaybackMode::oneShot);
    EXPECT_EQ (renderBlock (*engine).getSample (0, 0), ramp (0, 8)) << "the mode change does not restart";
    EXPECT_EQ (renderBlock (*engine).getSample (0, 15), ramp (0, 39));
    EXPECT_FALSE (engine->isPadPlaying (0));
}

// Covers three cases: a block longer than the prepared 16 samples, a one-channel output, and a
// mono sample played on a stereo output.
TEST_F (Soundboard, PadsFillOnlyThePreparedBlockAndTheChannelsTheOutputHas)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, writeWav ("stereo.wav", 2, 100)));
    ASSERT_TRUE (engine->loadPad (1, writeWav ("mono.wav", 1, 100)));

    // A block longer than prepared gets pad audio in its first samples only, and
    // the pad advances by just that much.
    engine->triggerPad (0);
    // Only the first 16 of 40 samples get pad audio. The check at 536 shows the pad moved on by 16
    // frames, not 40.
    const auto longBlock = renderBlock (*engine, 40);
    EXPECT_EQ (longBlock.getSample (1, blockSize - 1), ramp (1, blockSize - 1));
    EXPECT_EQ (longBlock.getMagnitude (blockSize, 40 - blockSize), 0.0f);
    EXPECT_EQ (renderBlock (*engine).getSample (0, 0), ramp (0, blockSize));

    // A one-channel output hears the left channel.
    engine->triggerPad (0);
    EXPECT_EQ (renderBlock (*engine, blockSize, 1).getSample (0, 5), ramp (0, 5));
    // Pad 0 is cleared so that the next block holds pad 1 alone.
    engine->clearPad (0);

    // A mono sample sounds on both channels.
    engine->triggerPad (1);
    const auto mono = renderBlock (*engine);
    EXPECT_EQ (mono.getSample (0, 3), ramp (0, 3));
    // Channel 1 carries ramp(0, 3), the file's only channel, not ramp(1, 3).
    EXPECT_EQ (mono.getSample (1, 3), ramp (0, 3));
}

// mixInto adds the pads onto the buffer. Two pads with the same file on a 0.25 floor give 0.25 + 2
// × ramp at each frame.
TEST_F (Soundboard, PlayingPadsAddUpOnTopOfTheBlock)
{
    auto engine = makeEngine();
    const auto file = writeWav ("ramp.wav", 2, 100);
    ASSERT_TRUE (engine->loadPad (0, file));
    ASSERT_TRUE (engine->loadPad (11, file));
    engine->triggerPad (0);
    engine->triggerPad (11);

    juce::AudioBuffer<float> output (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (output.getWritePointer (ch), 0.25f, blockSize);

    engine->mixInto (output);
    EXPECT_FLOAT_EQ (output.getSample (0, 4), 0.25f + 2.0f * ramp (0, 4));
    EXPECT_FLOAT_EQ (output.getSample (1, 4), 0.25f + 2.0f * ramp (1, 4));
}

// Gain is clamped to ±12 dB, and a NaN leaves the last value in place. A DC sample of 0.5 then
// shows the exact gain on every output sample.
TEST_F (Soundboard, GainIsClampedAndGlidesOverTwentyMilliseconds)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, writeWav ("dc.wav", 1, 4000, processingRate, [] (int, int) { return 0.5f; })));

    engine->setPadGainDb (0, 20.0f);
    EXPECT_EQ (engine->getPadGainDb (0), 12.0f);
    engine->setPadGainDb (0, -40.0f);
    EXPECT_EQ (engine->getPadGainDb (0), -12.0f);
    engine->setPadGainDb (0, std::nanf (""));
    EXPECT_EQ (engine->getPadGainDb (0), -12.0f) << "a value that is not a number is ignored";

    // -6 dB gives a factor of about 0.501 and +6 dB about 1.995, so the DC level moves from about
    // 0.251 to about 0.998.
    const auto quiet = std::pow (10.0f, -6.0f / 20.0f);
    const auto loud  = std::pow (10.0f,  6.0f / 20.0f);

    engine->setPadGainDb (0, -6.0f);
    engine->triggerPad (0);
    const auto first = renderBlock (*engine);
    // The first sample already sits at the set gain, with no ramp up from 0 dB.
    EXPECT_FLOAT_EQ (first.getSample (0, 0), 0.5f * quiet) << "a pad starts at its gain, without a ramp";
    EXPECT_FLOAT_EQ (first.getSample (1, blockSize - 1), 0.5f * quiet);

    // 20 ms at 48 kHz: the glide's last sample lands on the new gain.
    constexpr int glide = 960;
    // 960 samples is 60 blocks of 16. The 4000-frame sample is still playing when the glide ends.
    engine->setPadGainDb (0, 6.0f);
    std::vector<float> glided;

    while ((int) glided.size() < glide)
    {
        const auto block = renderBlock (*engine);
        glided.insert (glided.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    // The glide is linear in amplitude. Output sample k carries quiet + (loud − quiet) × (k + 1) /
    // 960, so sample 0 lies within one step of the old gain.
    EXPECT_NEAR (glided.front(), 0.5f * quiet, 0.5f * (loud - quiet) / (float) glide + 1.0e-6f);
    // At k = 479 the factor (k + 1) / 960 is exactly one half, midway in amplitude rather than in
    // dB.
    EXPECT_NEAR (glided[glide / 2 - 1], 0.5f * (quiet + (loud - quiet) * 0.5f), 1.0e-5f);
    // k = 959 gives a factor of 1, so the last glided sample is the new gain exactly, and so is
    // every sample after it.
    EXPECT_FLOAT_EQ (glided[glide - 1], 0.5f * loud);
    EXPECT_FLOAT_EQ (renderBlock (*engine).getSample (0, 0), 0.5f * loud);
}

// The pad is rendered once in 64-sample blocks and once in 1024-sample blocks, and the two renders
// must match bit for bit.
TEST_F (Soundboard, AGainChangeSoundsTheSameWhateverTheBlockSize)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, writeWav ("ramp.wav", 2, 4096)));

    // The same pad, started at 0 dB and turned down after 1024 samples, rendered in
    // blocks of each size.
    const auto render = [&engine] (int size)
    {
        // The engine is prepared at each block size, because blocks longer than the prepared size
        // get pad audio only in their first samples.
        engine->prepareToPlay (processingRate, size);
        engine->setPadGainDb (0, 0.0f);
        engine->triggerPad (0);
        juce::AudioBuffer<float> all (2, 4096);

        // 4096 and 1024 are both whole multiples of 64 and of 1024, so the gain change lands on a
        // block start in both renders.
        for (int done = 0; done < all.getNumSamples(); done += size)
        {
            if (done == 1024)
                engine->setPadGainDb (0, -9.0f);

            auto block = renderBlock (*engine, size);

            for (int ch = 0; ch < 2; ++ch)
                all.copyFrom (ch, done, block, ch, 0, size);
        }

        return all;
    };

    const auto small = render (64);
    const auto large = render (1024);

    // FAIL() returns from the test, so only the first differing sample is reported.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < small.getNumSamples(); ++i)
            if (small.getSample (ch, i) != large.getSample (ch, i))
                FAIL() << "channel " << ch << " differs first at sample " << i;
}

// Clearing a pad resets its mode to one-shot and its gain to 0 dB. Only the retrigger option
// survives.
TEST_F (Soundboard, ClearingEmptiesThePadAndKeepsOnlyTheRetriggerOption)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (5, writeWav ("ramp.wav", 2, 100)));
    engine->setPadMode (5, PlaybackMode::loop);
    engine->setPadRetrigger (5, RetriggerBehavior::queue);
    engine->setPadGainDb (5, 4.5f);
    engine->triggerPad (5);

    engine->clearPad (5);

    EXPECT_FALSE (engine->isPadPlaying (5));
    EXPECT_FALSE (engine->padHasSample (5));
    EXPECT_TRUE (engine->getPadPath (5).isEmpty());
    EXPECT_EQ (engine->getPadMode (5), PlaybackMode::oneShot);
    EXPECT_EQ (engine->getPadGainDb (5), 0.0f);
    EXPECT_EQ (engine->getPadRetrigger (5), RetriggerBehavior::queue);

    // A press on a cleared pad neither starts playback nor makes sound.
    engine->triggerPad (5);
    EXPECT_FALSE (engine->isPadPlaying (5));
    EXPECT_EQ (renderBlock (*engine).getMagnitude (0, blockSize), 0.0f);
}

// Loading over a playing pad stops it and swaps its sample, but keeps its mode, retrigger option
// and gain.
TEST_F (Soundboard, ALoadReplacesTheSampleAndLeavesThePadStoppedWithItsSettings)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (2, writeWav ("first.wav", 2, 100)));
    engine->setPadMode (2, PlaybackMode::loop);
    engine->setPadRetrigger (2, RetriggerBehavior::overlap);
    engine->setPadGainDb (2, -6.0f);
    engine->triggerPad (2);
    renderBlock (*engine);

    // The new sample is mono, 20 frames long, and negative, so it cannot be mistaken for the old
    // ramp.
    const auto second = writeWav ("second.wav", 1, 20, processingRate, [] (int, int i) { return -0.01f * (float) (i + 1); });
    ASSERT_TRUE (engine->loadPad (2, second));

    EXPECT_FALSE (engine->isPadPlaying (2));
    EXPECT_EQ (engine->getPadPath (2), second.getFullPathName());
    EXPECT_EQ (engine->getPadMode (2), PlaybackMode::loop);
    EXPECT_EQ (engine->getPadRetrigger (2), RetriggerBehavior::overlap);
    EXPECT_EQ (engine->getPadGainDb (2), -6.0f);

    // The new sample starts from its beginning, loops, and carries the pad's gain.
    engine->triggerPad (2);
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    const auto out = renderBlock (*engine, blockSize);
    // Frame 0 of the new file is -0.01, scaled by the -6 dB factor of about 0.501.
    EXPECT_FLOAT_EQ (out.getSample (0, 0), -0.01f * gain);
    renderBlock (*engine);
    EXPECT_TRUE (engine->isPadPlaying (2)) << "a loop outlives its 20 samples";
}

// Each unreadable file is tried on playing pad 0 and empty pad 1. Both loads must fail and leave
// the pads as they were.
TEST_F (Soundboard, AFileThatCannotBeReadLeavesAPlayingPadAsItWas)
{
    const auto folder = sampleFolder();
    const auto good = writeWav ("good.wav", 2, 100);

    const auto fifo = folder.getChildFile ("pipe.wav");
    fifo.deleteFile();
    // A FIFO is a named pipe. Opening it to read blocks until some process opens it to write.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto notAudio = folder.getChildFile ("text.wav");
    notAudio.replaceWithText ("this is not a wave file");

    // The contents are valid WAV, but the extension belongs to no format.
    const auto unknownExtension = folder.getChildFile ("good.xyz");
    good.copyFileTo (unknownExtension);

    const auto folderNamedWav = folder.getChildFile ("folder.wav");
    folderNamedWav.createDirectory();

    struct Case { const char* what; juce::File file; };
    const Case cases[] = {
        { "missing file",             folder.getChildFile ("missing.wav") },
        { "no file at all",           juce::File() },
        { "folder",                   folderNamedWav },
        { "FIFO, which would block",  fifo },
        { "text in a .wav",           notAudio },
        { "extension no format has",  unknownExtension },
        { "WAV without samples",      writeWav ("empty.wav", 2, 0) },
    };

    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, good));
    engine->setPadMode (0, PlaybackMode::loop);
    engine->triggerPad (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (engine->loadPad (0, c.file));
        EXPECT_FALSE (engine->loadPad (1, c.file));
        EXPECT_TRUE (engine->isPadPlaying (0));
        EXPECT_EQ (engine->getPadPath (0), good.getFullPathName());
        EXPECT_FALSE (engine->padHasSample (1));
        EXPECT_TRUE (engine->getPadPath (1).isEmpty());
    }

    // No block has been rendered since the first press, so the loop must still start at frame 0
    // after all the failed loads.
    EXPECT_EQ (renderBlock (*engine).getSample (0, 0), ramp (0, 0));
}

// An 11-minute file is accepted, and a file at 500 Hz is converted and played to its end.
TEST_F (Soundboard, AnyFileAReaderOpensLoads)
{
    // Neither length nor rate limits what a pad can hold, since it is streamed.
    struct Case { const char* what; juce::File file; int blocksToPlayOut; };
    const Case cases[] = {
        { "longer than ten minutes", writeWav ("eleven-minutes.wav", 1, 660 * 1000, 1000.0),              -1 },
        { "a rate of 500 Hz",        writeWav ("low-rate.wav", 1, 50, 500.0),                             301 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto engine = makeEngine();
        ASSERT_TRUE (engine->loadPad (0, c.file));
        EXPECT_TRUE (engine->padHasSample (0));

        engine->triggerPad (0);
        const auto first = renderBlock (*engine);

        if (c.blocksToPlayOut < 0)
        {
            EXPECT_TRUE (engine->isPadPlaying (0));
            continue;
        }

        // 50 frames at 500 Hz last 4800 samples at 48 kHz; an empty file none.
        int blocks = 1;
        // The cap of 1000 blocks ends the loop even if the pad never stops.
        while (engine->isPadPlaying (0) && blocks < 1000)
        {
            renderBlock (*engine);
            ++blocks;
        }

        EXPECT_NEAR (blocks, c.blocksToPlayOut, 1);
        // The first output sample of the converted file must equal frame 0 of the ramp exactly.
        EXPECT_EQ (first.getSample (0, 0), c.blocksToPlayOut == 1 ? 0.0f : ramp (0, 0));
    }
}

namespace
{
    /** A 16-bit stereo WAV whose header announces `frames` frames at 48 kHz but whose
        file holds only `framesHeld` of them. The frames held are a hole in the file
        (they read as silence), so even minutes of them cost no disk space. */
    juce::File writeSparseWav (const juce::String& name, juce::int64 frames, juce::int64 framesHeld)
    {
        // Builds a 44-byte PCM header: a RIFF size of 36 plus the data bytes, a 16-byte fmt chunk,
        // format 1, 2 channels, 48000 Hz, 192000 bytes per second, 4-byte frames, 16 bits, and the
        // data size. Ten minutes is 28.8 million frames, or 115200000 data bytes.
        const auto file = sampleFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        constexpr int channels = 2, bytesPerSample = 2, rate = 48000;
        const auto dataBytes = (juce::uint32) (frames * channels * bytesPerSample);

        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt ((int) (36 + dataBytes));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort ((short) channels);
        header.writeInt (rate);
        header.writeInt (rate * channels * bytesPerSample);
        header.writeShort ((short) (channels * bytesPerSample));
        header.writeShort ((short) (bytesPerSample * 8));
        header.write ("data", 4);
        header.writeInt ((int) dataBytes);

        // The header alone is written. truncate then extends the file to header plus framesHeld ×
        // 4 bytes, and POSIX fills that extension with zeros that take no disk blocks.
        file.replaceWithData (header.getData(), header.getDataSize());
        const auto size = (off_t) header.getDataSize() + (off_t) (framesHeld * channels * bytesPerSample);
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), size), 0);
        return file;
    }

    /** Bytes held by the heap of the whole process, every thread included. */
    juce::int64 heapBytesInUse()
    {
        // glibc's mallinfo2: uordblks counts bytes in use in the arenas, and hblkhd counts bytes
        // in blocks mapped on their own, which is where very large allocations go.
        const auto info = ::mallinfo2();
        return (juce::int64) (info.uordblks + info.hblkhd);
    }
} // namespace

// Each file holds all its frames in a sparse hole, so every pad is a real ten-minute file of
// silence. 12 × 28.8 million frames × 2 channels × 4 bytes comes to about 2.76 GB as floats.
TEST_F (Soundboard, TwelveLongPadsCostLittleMemory)
{
    // Twelve ten-minute stereo samples would take 2.6 GB decoded.
    auto records = juce::Array<juce::var>();

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
    {
        const auto file = writeSparseWav ("long-" + juce::String (pad) + ".wav", 600 * 48000, 600 * 48000);
        auto record = std::make_unique<juce::DynamicObject>();
        record->setProperty ("path", file.getFullPathName());
        records.add (juce::var (record.release()));
    }

    // The settings file holds only paths, so the engine built next loads all twelve pads from it.
    testsupport::writeFile (SoundboardEngine::getSettingsFile(), juce::JSON::toString (juce::var (records)));

    // Only the heap growth across building and preparing the engine is counted.
    const auto before = heapBytesInUse();
    auto engine = makeEngine();
    const auto after = heapBytesInUse();

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        EXPECT_TRUE (engine->padHasSample (pad));

    // Printed before the skip, so the number shows in every build.
    std::cout << "twelve ten-minute pads hold " << (after - before) / 1024 << " KiB\n";

    if (! testsupport::countsMallocCalls())
        GTEST_SKIP() << "the heap is not the C library's in this build";

    // The limit is 50 MiB.
    EXPECT_LT (after - before, (juce::int64) 50 << 20);
}

// The header claims 28.8 million frames, but the file holds only 64 bytes of samples.
TEST_F (Soundboard, AHeaderClaimingFarMoreThanTheFileHoldsPlaysOnlyWhatIsThere)
{
    // 64 bytes of samples under a header announcing ten minutes.
    const auto damaged = writeSparseWav ("damaged.wav", 600 * 48000, 16);
    const auto before = heapBytesInUse();
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, damaged));
    // The header's claim must not lead to an allocation; loading must add less than 1 MiB.
    EXPECT_LT (heapBytesInUse() - before, (juce::int64) 1 << 20);

    // The file holds 27 frames' worth of bytes, header included.
    engine->triggerPad (0);
    // 44 header bytes plus 64 data bytes is 108 bytes, or 27 four-byte frames. Two 16-sample
    // blocks cover 32 frames, which is more than 27.
    renderBlock (*engine);
    renderBlock (*engine);
    EXPECT_FALSE (engine->isPadPlaying (0)) << "the pad plays out within two blocks, not ten minutes";
}

TEST_F (Soundboard, ALongPadPlaysEveryFrameWhileTheReaderCatchesUp)
{
    // Three seconds: more than the part of a sample kept in memory and more than the
    // read-ahead ring after it, so the ring wraps while the pad plays. The pad is
    // started right after loading, before the reader has read anything.
    const auto wave = [] (double seconds, int channel)
    {
        // Channel 0 carries 220 Hz and channel 1 330 Hz, plus a slow 3.7 Hz term. A frame played
        // out of order would therefore not match the expected value.
        return (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * channel) * seconds)
                      + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3.7 * seconds));
    };

    // A restart two seconds in, where the ring has moved on, makes the reader start over.
    struct Case { const char* what; double fileRate; bool loops; int restartAfter; float tolerance; };
    // Three seconds at 48 kHz is 144000 samples. A restart at 96000 samples falls exactly on block
    // 200, since 96000 / 480 = 200.
    const Case cases[] = {
        { "one shot at the processing rate", processingRate, false, 0,     0.0f },
        { "loop at the processing rate",     processingRate, true,  0,     0.0f },
        { "restarted at the processing rate", processingRate, false, 96000, 0.0f },
        { "one shot from 44.1 kHz",          44100.0,        false, 0,     2.0e-3f },
        { "restarted from 44.1 kHz",         44100.0,        false, 96000, 2.0e-3f },
        { "loop from 96 kHz",                96000.0,        true,  0,     2.0e-2f },   // behind a low-pass
    };

    // 480 samples is 10 ms at 48 kHz.
    constexpr int block = 480;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fileLength = (int) (3.0 * c.fileRate);
        const auto file = writeWav ("three-seconds.wav", 2, fileLength, c.fileRate, [&] (int ch, int i)
        {
            return wave (i / c.fileRate, ch);
        });

        // Built without makeEngine, so no pad loads are waited for and the press comes right after
        // loadPad.
        auto engine = std::make_unique<SoundboardEngine>();
        engine->prepareToPlay (processingRate, block);
        ASSERT_TRUE (engine->loadPad (0, file));
        engine->setPadMode (0, c.loops ? PlaybackMode::loop : PlaybackMode::oneShot);
        engine->triggerPad (0);

        // One pass of the file is 144000 output samples at any file rate, because every file is 3
        // s long.
        const auto cycle = (int) std::ceil (3.0 * processingRate);
        // A one-shot plays one cycle, 144000 samples. A loop plays 2.5 cycles, 360000 samples. A
        // restarted case plays 96000 + 144000 = 240000 samples.
        const auto toPlay = c.restartAfter + (c.loops ? cycle * 5 / 2 : cycle);
        int played = 0, start = 0, worstIndex = -1;
        float worst = 0.0f;

        while (engine->isPadPlaying (0) && played < toPlay)
        {
            if (c.restartAfter > 0 && played == c.restartAfter)
            {
                engine->triggerPad (0);
                start = played;
            }

            const auto out = renderBlock (*engine, block);

            for (int i = 0; i < block && played + i < toPlay; ++i)
            {
                // Counts from the last press and wraps every cycle, so a looped frame is checked
                // against the same point in the wave.
                const auto frame = (played + i - start) % cycle;

                for (int ch = 0; ch < 2; ++ch)
                {
                    // At the file's own rate every frame is the one in the file; after a
                    // conversion it is the same wave at the new rate. The first and last
                    // few frames of a converted cycle meet the silence around it.
                    const auto edge = c.tolerance > 0.0f && (frame < 32 || frame > cycle - 32);
                    // With a converted file, the expected value is the same wave taken at 48 kHz.
                    // At the file's own rate it is the file's own float value, which the zero
                    // tolerance requires exactly.
                    const auto expected = c.tolerance > 0.0f ? wave (frame / processingRate, ch)
                                                             : wave (frame / c.fileRate, ch);
                    const auto error = std::abs (out.getSample (ch, i) - expected);

                    if (! edge && error > worst)
                    {
                        worst = error;
                        worstIndex = played + i;
                    }
                }
            }

            played += block;

            // Ten times faster than real time, which still leaves the reader ahead.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        // If the loop ended because the pad stopped, played stays short of toPlay.
        EXPECT_GE (played, toPlay) << "the pad stopped early";
        EXPECT_LE (worst, c.tolerance) << "at frame " << worstIndex;
    }
}

// 441 Hz at 44.1 kHz is a period of exactly 100 frames, and 4410 frames is 100 ms.
TEST_F (Soundboard, ASampleAtAnotherRateKeepsItsPitchAndLength)
{
    constexpr double fileRate = 44100.0;
    constexpr double frequency = 441.0;
    constexpr int fileLength = 4410;   // 100 ms
    const auto sine = writeWav ("sine.wav", 1, fileLength, fileRate, [] (int, int i)
    {
        return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / fileRate);
    });

    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, sine));
    engine->triggerPad (0);

    std::vector<float> played;
    while (engine->isPadPlaying (0) && played.size() < 20000)
    {
        const auto out = renderBlock (*engine);
        played.insert (played.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
    }

    // 100 ms at 48 kHz, give or take the block in which it ended.
    EXPECT_NEAR ((double) played.size(), 4800.0, blockSize);

    // The period between rising zero crossings is 48000 / 441 samples.
    std::vector<double> rising;
    // Each rising crossing is set between i − 1 and i by linear interpolation: i − y[i] / (y[i] −
    // y[i−1]).
    for (size_t i = 1; i < played.size(); ++i)
        if (played[i - 1] < 0.0f && played[i] >= 0.0f)
            rising.push_back ((double) i - played[i] / (played[i] - played[i - 1]));

    ASSERT_GE (rising.size(), 20u);
    // The first four and last four crossings are dropped. The n − 9 intervals between crossing 4
    // and crossing n − 5 are averaged and must come to 48000 / 441 ≈ 108.84 samples.
    const auto period = (rising[rising.size() - 5] - rising[4]) / (double) (rising.size() - 9);
    EXPECT_NEAR (period, processingRate / frequency, 0.05);

    // Prepared at the file's own rate the pad plays the decoded samples unchanged.
    engine->prepareToPlay (fileRate, blockSize);
    // At 44.1 kHz, sample 7 must be bit-identical to the value writeWav computed for frame 7.
    engine->triggerPad (0);
    const auto direct = renderBlock (*engine);
    EXPECT_EQ (direct.getSample (0, 7), 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * 7 / fileRate));
}

// Pad 2 has no sample but is set to hold. Each of the 8 blocks presses pad 0, 1 or 2 in turn and
// releases pad 2.
TEST_F (Soundboard, PressingReleasingAndMixingNeverAllocate)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->loadPad (0, writeWav ("short.wav", 2, 20)));
    ASSERT_TRUE (engine->loadPad (1, writeWav ("mono.wav", 1, 40)));
    engine->setPadMode (1, PlaybackMode::loop);
    engine->setPadMode (2, PlaybackMode::hold);
    engine->setPadGainDb (1, -3.0f);
    juce::AudioBuffer<float> output (2, blockSize);

    testsupport::ScopedAllocationCount count;

    // The 20-frame pad 0 ends within two blocks. The 40-frame loop on pad 1 wraps in its third
    // block.
    for (int i = 0; i < 8; ++i)   // through the end of pad 0 and round pad 1's loop
    {
        engine->triggerPad (i % 3);
        output.clear();
        engine->mixInto (output);
        engine->releasePad (2);
    }

    EXPECT_EQ (count.get(), 0u);
}

//==============================================================================
TEST_F (Soundboard, ThePadsPlayOnWhileAnotherThreadLoadsAndClearsThem)
{
    // Longer than the part of a sample kept in memory, so the read-ahead thread is
    // at work on it while it is swapped.
    const auto longFile  = writeWav ("long.wav", 2, 100000, processingRate,
                                     [] (int channel, int i) { return ramp (channel, i % 3000); });
    // The long file repeats its ramp every 3000 frames. Channel 0 therefore never exceeds 3.0 and
    // channel 1 never exceeds 3.5.
    const auto shortFile = writeWav ("short.wav", 1, 200);
    const auto otherRate = writeWav ("other-rate.wav", 2, 300, 44100.0);

    auto engine = std::make_unique<SoundboardEngine>();
    engine->prepareToPlay (processingRate, 64);
    ASSERT_TRUE (engine->loadPad (0, longFile));
    ASSERT_TRUE (engine->loadPad (1, shortFile));
    engine->setPadMode (0, PlaybackMode::loop);

    std::atomic<bool> finished { false };
    std::atomic<int> blocksWithSound { 0 };
    std::atomic<bool> outOfRange { false };

    // The audio thread: presses from MIDI and one block after another. Every value
    // it hears must come from one of the samples (ramps up to 3.5, at unity gain).
    std::thread audio ([&]
    {
        // The thread sends a press to pad 1 every 5 blocks, pad 2 every 7 and pad 0 every 11, and
        // releases pad 2 after each block.
        juce::AudioBuffer<float> output (2, 64);
        int block = 0;

        while (! finished.load())
        {
            if (block % 5 == 0)  engine->triggerPad (1);
            if (block % 7 == 0)  engine->triggerPad (2);
            if (block % 11 == 0) engine->triggerPad (0);
            engine->releasePad (2);

            output.clear();
            engine->mixInto (output);

            const auto range = output.findMinMax (0, 0, 64);
            // Only channel 0 is checked. Its sources reach at most 3.0, or about 6 on pad 1 at +6
            // dB, so three pads together stay under 10. All the ramps are positive, so a value
            // below -1 cannot come from them.
            if (! std::isfinite (range.getStart()) || range.getEnd() > 10.0f || range.getStart() < -1.0f)
                outOfRange = true;
            if (range.getEnd() > 0.0f)
                ++blocksWithSound;

            ++block;
            std::this_thread::yield();
        }
    });

    // This thread stands in for the message thread: loads, clears and settings.
    for (int i = 0; i < 200; ++i)
    {
        // The last command on pad 1 in each pass is clearPad, so pad 1 ends empty. Pad 2 ends
        // loaded.
        engine->loadPad (1, i % 2 == 0 ? longFile : otherRate);
        engine->setPadGainDb (1, (float) (i % 13) - 6.0f);
        engine->triggerPad (1);
        engine->loadPad (2, shortFile);
        engine->setPadMode (2, i % PlaybackMode::count);
        engine->clearPad (1);
        engine->loadPad (0, i % 3 == 0 ? shortFile : longFile);
        engine->setPadMode (0, PlaybackMode::loop);
        engine->triggerPad (0);
        engine->isPadPlaying (0);
        std::this_thread::yield();
    }

    // Let the audio thread hear the last load before it stops.
    const auto before = blocksWithSound.load();
    // Pad 0 ends looping the long file, so the audio thread keeps producing blocks with sound
    // until ten more have come.
    while (blocksWithSound.load() < before + 10)
        std::this_thread::yield();

    finished = true;
    audio.join();

    EXPECT_FALSE (outOfRange.load());
    EXPECT_GT (blocksWithSound.load(), 0);
    EXPECT_FALSE (engine->padHasSample (1));
    EXPECT_TRUE (engine->padHasSample (2));
    engine.reset();   // frees every sample while nothing plays
}

//==============================================================================
namespace
{
    // Parses the engine's settings file as JSON.
    juce::var readSettings()
    {
        return juce::JSON::parse (SoundboardEngine::getSettingsFile().loadFileAsString());
    }

    // Overwrites the settings file before an engine reads it.
    void writeSettings (const juce::String& json)
    {
        testsupport::writeFile (SoundboardEngine::getSettingsFile(), json);
    }
} // namespace

// The engine is never prepared. It is destroyed at the end of the block, and the file is read only
// after that.
TEST_F (Soundboard, SettingsFileHoldsTwelveRecordsInAFixedShape)
{
    const auto file = writeWav ("ramp.wav", 2, 100);
    {
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadPad (1, file));
        engine.setPadMode (1, PlaybackMode::toggle);
        engine.setPadRetrigger (1, RetriggerBehavior::ignoreWhilePlaying);
        engine.setPadGainDb (1, 0.15f);
        engine.setPadRetrigger (7, RetriggerBehavior::queue);
    }

    const auto text = readBytes (SoundboardEngine::getSettingsFile());
    // The first check requires at least one CR LF. The second requires that no lone LF remains
    // once every CR LF is removed.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    // There are always twelve records, including pads that were never touched, each with the same
    // four keys in the same order.
    const auto records = readSettings();
    ASSERT_TRUE (records.isArray());
    ASSERT_EQ (records.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        auto* object = records[i].getDynamicObject();
        ASSERT_NE (object, nullptr);
        const auto& properties = object->getProperties();
        ASSERT_EQ (properties.size(), 4);
        EXPECT_EQ (properties.getName (0).toString(), "path");
        EXPECT_EQ (properties.getName (1).toString(), "mode");
        EXPECT_EQ (properties.getName (2).toString(), "retrigger");
        EXPECT_EQ (properties.getName (3).toString(), "gain");
        EXPECT_TRUE (properties.getValueAt (1).isInt());
        EXPECT_TRUE (properties.getValueAt (3).isDouble());
    }

    EXPECT_EQ (records[1]["path"].toString(), file.getFullPathName());
    EXPECT_EQ ((int) records[1]["mode"], PlaybackMode::toggle);
    EXPECT_EQ ((int) records[1]["retrigger"], RetriggerBehavior::ignoreWhilePlaying);
    // 0.15f is stored as a double, and reading it back must return the same float.
    EXPECT_EQ ((float) (double) records[1]["gain"], 0.15f) << "narrowed back, the gain is the same float";
    EXPECT_EQ (records[0]["path"].toString(), "");
    EXPECT_EQ ((int) records[7]["retrigger"], RetriggerBehavior::queue);
}

// In each pass, one engine writes the settings file. A second engine reads it, changes nothing and
// is destroyed, and the file must then match the first bytes exactly.
TEST_F (Soundboard, SettingsFileRoundTripsByteForByte)
{
    // Names beyond the basic plane are written as escaped surrogate pairs and must
    // come back as the same path.
    for (const auto* name : { "b\xc3\xa4ss drum.wav", "airhorn \xf0\x9f\x8e\x89.wav" })
    {
        // Each name starts from an empty settings folder.
        SCOPED_TRACE (name);
        testsupport::clearSettingsFolder();
        const auto file = writeWav (juce::String::fromUTF8 (name), 1, 50);

        {
            SoundboardEngine engine;
            ASSERT_TRUE (testsupport::waitForPadLoads (engine));
            ASSERT_TRUE (engine.loadPad (0, file));
            ASSERT_TRUE (engine.loadPad (11, file));
            engine.setPadMode (11, PlaybackMode::continuePlaying);
            engine.setPadGainDb (0, -7.3f);
            engine.setPadRetrigger (4, RetriggerBehavior::overlap);
        }

        // The file as the first engine left it.
        const auto written = readBytes (SoundboardEngine::getSettingsFile());

        {
            SoundboardEngine engine;
            engine.prepareToPlay (processingRate, blockSize);
            ASSERT_TRUE (testsupport::waitForPadLoads (engine));
            EXPECT_TRUE (engine.padHasSample (0));
            EXPECT_EQ (engine.getPadPath (11).toStdString(), file.getFullPathName().toStdString());
            EXPECT_EQ (engine.getPadGainDb (0), -7.3f);
            EXPECT_EQ (engine.getPadMode (11), PlaybackMode::continuePlaying);
        }

        // Reading the file and writing it again must not change a byte.
        EXPECT_EQ (readBytes (SoundboardEngine::getSettingsFile()), written);
    }
}

TEST_F (Soundboard, SettingsAreClampedAndTakenFromTheFirstTwelveRecords)
{
    // Records 0 to 3 have out-of-range, fractional, text, boolean and non-string values. Record 4
    // is a bare number. The loop adds records 5 to 14, and an empty object ends the list as record
    // 15.
    juce::String json = "[\n"
                        " { \"mode\": 9, \"retrigger\": 7, \"gain\": 20 },\n"
                        " { \"mode\": -1, \"retrigger\": -3, \"gain\": -40.5 },\n"
                        " { \"mode\": 2.7, \"retrigger\": 99999999999, \"gain\": 1e308 },\n"
                        " { \"mode\": \"3\", \"retrigger\": true, \"gain\": \"5\", \"path\": 17 },\n"
                        " 42,\n";

    // Record i sets mode i % 6, so pad 6 gets mode 0, pad 10 mode 4 and pad 11 mode 5.
    for (int i = 5; i < 15; ++i)
        json << " { \"mode\": " << (i % 6) << ", \"retrigger\": 1, \"gain\": 1.5 },\n";

    json << " { } ]";
    writeSettings (json);

    SoundboardEngine engine;
    ASSERT_TRUE (testsupport::waitForPadLoads (engine));

    struct Expected { int pad; int mode; int retrigger; float gainDb; };
    // Modes clamp to 0..5 and retrigger options to 0..3, so 9 gives 5 and 7 gives 3. Gain clamps
    // to ±12, so 1e308 gives 12. A mode of 2.7 becomes 2.
    const Expected expected[] = {
        { 0, 5, 3,  12.0f },
        { 1, 0, 0, -12.0f },
        { 2, 2, 3,  12.0f },
        { 3, 3, 1,   5.0f },   // a number in text is that number, true is 1
        { 4, 0, 0,   0.0f },   // not an object
        { 5, 5, 1,   1.5f },
        { 11, 5, 1,  1.5f },   // records 12 to 15 are ignored
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.pad);
        EXPECT_EQ (engine.getPadMode (e.pad), e.mode);
        EXPECT_EQ (engine.getPadRetrigger (e.pad), e.retrigger);
        EXPECT_EQ (engine.getPadGainDb (e.pad), e.gainDb);
        EXPECT_FALSE (engine.padHasSample (e.pad));
    }

    EXPECT_EQ (engine.getPadMode (6), 0);
    EXPECT_EQ (engine.getPadMode (10), 4);
}

// Only the first three pads get their modes; pads 3 to 11 keep their defaults.
TEST_F (Soundboard, AShortListLeavesTheRemainingPadsAtTheirDefaults)
{
    writeSettings ("[{\"mode\":1},{\"mode\":2},{\"mode\":3}]");
    SoundboardEngine engine;
    ASSERT_TRUE (testsupport::waitForPadLoads (engine));

    EXPECT_EQ (engine.getPadMode (2), 3);

    for (int pad = 3; pad < 12; ++pad)
    {
        EXPECT_EQ (engine.getPadMode (pad), 0);
        EXPECT_EQ (engine.getPadRetrigger (pad), 0);
        EXPECT_EQ (engine.getPadGainDb (pad), 0.0f);
    }
}

TEST_F (Soundboard, ABrokenSettingsFileGivesTwelveEmptyPads)
{
    // 100000 opening brackets.
    const auto deep = juce::String::repeatedString ("[", 100000);
    // The path repeats 9 characters 300000 times, 2.7 million characters in all.
    const auto huge = "[{\"mode\": 2, \"path\": \"" + juce::String::repeatedString ("/abcdefgh", 300000) + "\"}]";

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "not JSON",        "[{\"mode\": 2,," },
        { "an object",       "{\"mode\": 2}" },
        { "a number",        "2" },
        { "empty",           "" },
        { "deeply nested",   deep },
        { "far too large",   huge },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeSettings (c.text);
        SoundboardEngine engine;
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));

        for (int pad = 0; pad < 12; ++pad)
        {
            EXPECT_EQ (engine.getPadMode (pad), 0);
            EXPECT_FALSE (engine.padHasSample (pad));
        }
    }

    // A folder where the file should be is not read, and the write simply fails.
    testsupport::clearSettingsFolder();
    // A directory is created where the settings file would be.
    ASSERT_TRUE (SoundboardEngine::getSettingsFile().createDirectory());
    // Building and destroying the engine must not throw, and the directory must still be there
    // afterwards.
    EXPECT_NO_THROW ({ SoundboardEngine engine; });
    EXPECT_TRUE (SoundboardEngine::getSettingsFile().isDirectory());
}

TEST_F (Soundboard, APadWhoseFileIsMissingAtStartKeepsItsAssignment)
{
    // The "unplugged drive" folder is never created, so this path does not exist.
    const auto gone = sampleFolder().getChildFile ("unplugged drive").getChildFile ("horn.wav").getFullPathName();
    const auto fifo = sampleFolder().getChildFile ("pipe.wav");
    sampleFolder().createDirectory();
    fifo.deleteFile();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto records = juce::Array<juce::var>();
    // Each of the three problem paths gets the same mode, retrigger option and gain, so any change
    // to those would show.
    for (const auto& path : { gone, juce::String ("relative/horn.wav"), fifo.getFullPathName() })
    {
        auto record = std::make_unique<juce::DynamicObject>();
        record->setProperty ("path", path);
        record->setProperty ("mode", 3);
        record->setProperty ("retrigger", 2);
        record->setProperty ("gain", -4.0);
        records.add (juce::var (record.release()));
    }
    writeSettings (juce::JSON::toString (juce::var (records)));

    {
        // The FIFO path is in pad 2's record, and opening it to read would block.
        SoundboardEngine engine;   // must not block on the FIFO
        engine.prepareToPlay (processingRate, blockSize);
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));

        for (int pad = 0; pad < 3; ++pad)
        {
            EXPECT_FALSE (engine.padHasSample (pad));
            EXPECT_TRUE (engine.getPadPath (pad).isEmpty()) << "the pad shows as empty";
            EXPECT_EQ (engine.getPadMode (pad), 3);
            EXPECT_EQ (engine.getPadRetrigger (pad), 2);
            EXPECT_EQ (engine.getPadGainDb (pad), -4.0f);
        }

        // A missing file may come back (a drive not mounted yet), so its pad says
        // nothing; a FIFO never plays, and its tile says why.
        EXPECT_TRUE (engine.getPadProblem (0).isEmpty());
        EXPECT_TRUE (engine.getPadProblem (1).isEmpty());
        EXPECT_EQ (engine.getPadProblem (2), juce::String (SoundboardEngine::notRegularFileProblem));
        EXPECT_EQ (engine.getPadUnloadedPath (2), fifo.getFullPathName());
    }

    // After the first engine is destroyed, the settings file still holds the paths it could not
    // load.
    EXPECT_EQ (readSettings()[0]["path"].toString(), gone);
    EXPECT_EQ (readSettings()[1]["path"].toString(), "relative/horn.wav");

    // Once the user clears the pad or loads another file, the old path is gone.
    const auto file = writeWav ("ramp.wav", 1, 10);
    {
        // A second engine reads the same records.
        SoundboardEngine engine;
        engine.prepareToPlay (processingRate, blockSize);
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));
        // Clearing pad 0 and loading pad 1 replace their stored paths. Pad 2 is left alone and
        // keeps the FIFO path.
        engine.clearPad (0);
        ASSERT_TRUE (engine.loadPad (1, file));
    }

    EXPECT_EQ (readSettings()[0]["path"].toString(), "");
    EXPECT_EQ (readSettings()[1]["path"].toString(), file.getFullPathName());
    EXPECT_EQ (readSettings()[2]["path"].toString(), fifo.getFullPathName());
}

//==============================================================================
TEST_F (Soundboard, PadsAreMixedAfterVoiceMuteAndOutputGain)
{
    // The processor's own soundboardEngine is loaded with one second of DC at 0.25 before
    // prepareToPlay.
    ZorvikAudioProcessor processor;
    auto& engine = processor.soundboardEngine;
    ASSERT_TRUE (engine.loadPad (0, writeWav ("dc.wav", 2, 48000, processingRate, [] (int, int) { return 0.25f; })));
    processor.prepareToPlay (processingRate, 64);

    // Takes a value in the parameter's own units, converts it to the 0..1 range with
    // convertTo0to1, and sets it with host notification.
    const auto setPlain = [&] (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 64);

    // The output gain turns the voice down, never the pads.
    engine.triggerPad (0);
    // The input block is cleared, so the output is the pad alone. At -12 dB on the output gain it
    // must still read 0.25.
    setPlain (ParamIDs::global_output_gain_db, -12.0f);
    block.clear();
    processor.processBlock (block, midi);
    EXPECT_NEAR (block.getSample (0, 10), 0.25f, 1.0e-4f);
    EXPECT_NEAR (block.getSample (1, 63), 0.25f, 1.0e-4f);

    // Muted voice with a loud input: only the pad comes out, once the voice has faded
    // out (a few milliseconds).
    setPlain (ParamIDs::global_voice_mute, 1.0f);

    // 8 blocks of 64 samples is 512 samples, about 10.7 ms, for the voice to finish fading out.
    for (int i = 0; i < 8; ++i)
        processor.processBlock (block, midi);

    // The pad is pressed again, so the four checked blocks play from its start.
    engine.triggerPad (0);

    // Each block is refilled with a loud 0.5 input, because processBlock replaces it with the
    // output.
    for (int i = 0; i < 4; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 64);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto range = block.findMinMax (ch, 0, 64);
            // Both the minimum and the maximum of each channel must be within 1e-6 of 0.25, so no
            // trace of the 0.5 input gets through.
            EXPECT_NEAR (range.getStart(), 0.25f, 1.0e-6f);
            EXPECT_NEAR (range.getEnd(), 0.25f, 1.0e-6f);
        }
    }
}
