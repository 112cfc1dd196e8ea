#include <gtest/gtest.h>

#include "engine/soundboard/M4aAudioFormat.h"
#include "engine/soundboard/Mp4ContainerCheck.h"
#include "engine/soundboard/PadFileCheck.h"
#include "engine/soundboard/PadInput.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/ChildRun.h"
#include "support/M4aFiles.h"
#include "support/PadLoads.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

// ".m4a" pads as a phone or a music library makes them, AAC and Apple Lossless: they
// load and play at their own length, rate and channels; files that are cut short, are
// not audio or hold no AAC or Apple Lossless track are refused with the pad left as it
// was; and an open whose input is cancelled at any of its reads ends at once.

namespace
{
    constexpr int blockSize = 64;

    juce::File padFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("m4a pads");
        folder.createDirectory();
        return folder;
    }

    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = padFolder().getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    double sineAt (double frequency, double rate, int index)
    {
        return std::sin (juce::MathConstants<double>::twoPi * frequency * index / rate);
    }

    /** The frequency of a sine from its rising zero crossings. */
    double frequencyOf (const std::vector<float>& samples, double rate)
    {
        std::vector<double> rising;

        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
                rising.push_back ((double) i - samples[i] / (samples[i] - samples[i - 1]));

        if (rising.size() < 10)
            return 0.0;

        return rate * (double) (rising.size() - 9) / (rising[rising.size() - 5] - rising[4]);
    }

    double rmsOf (const std::vector<float>& samples, size_t from, size_t to)
    {
        double sum = 0.0;

        for (auto i = from; i < to; ++i)
            sum += (double) samples[i] * samples[i];

        return std::sqrt (sum / (double) juce::jmax ((size_t) 1, to - from));
    }

    struct Tone
    {
        double frequency[2];
        float level;
    };

    juce::MemoryBlock toneFile (AVCodecID codec, int channels, int rate, int frames, const Tone& tone, int bits = 16)
    {
        return testsupport::m4a::audioFile (codec, channels, rate, frames, [tone, rate] (int ch, int i)
        {
            return tone.level * (float) sineAt (tone.frequency[ch], rate, i);
        }, bits);
    }

    class M4aPads : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            testsupport::clearSettingsFolder();
        }
    };
} // namespace

//==============================================================================
TEST_F (M4aPads, AacAndAppleLosslessLoadAndPlayAtTheirLengthRateAndChannels)
{
    struct Case
    {
        const char* what;
        AVCodecID codec;
        int channels, rate, frames, bits;
        Tone tone;
        float tolerance;   // of each sample played against the tone, for a lossless codec
    };

    // Longer than the second a pad keeps in memory, so the rest streams.
    const Case cases[] {
        { "AAC stereo at 44.1 kHz",          AV_CODEC_ID_AAC,  2, 44100, 66150, 16, { { 440.0, 1250.0 }, 0.5f }, 0.0f },
        { "AAC mono at 48 kHz",              AV_CODEC_ID_AAC,  1, 48000, 30000, 16, { { 1000.0, 0.0 }, 0.25f },  0.0f },
        { "Apple Lossless mono at 22.05 kHz", AV_CODEC_ID_ALAC, 1, 22050, 33075, 16, { { 300.0, 0.0 }, 0.5f },   2.0f / 32768.0f },
        { "Apple Lossless 24-bit stereo",    AV_CODEC_ID_ALAC, 2, 96000, 120000, 24, { { 2000.0, 500.0 }, 0.7f }, 2.0f / 8388608.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeFile ("tone.m4a", toneFile (c.codec, c.channels, c.rate, c.frames, c.tone, c.bits));

        // Prepared at the file's own rate, the pad plays the decoded samples unchanged.
        SoundboardEngine engine;
        engine.prepareToPlay (c.rate, blockSize);
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));
        ASSERT_TRUE (engine.loadPad (0, file));
        engine.triggerPad (0);

        std::vector<float> played[2];
        juce::AudioBuffer<float> block (2, blockSize);

        while (engine.isPadPlaying (0) && played[0].size() < (size_t) c.frames * 2)
        {
            block.clear();
            engine.mixInto (block);

            for (int ch = 0; ch < 2; ++ch)
                played[ch].insert (played[ch].end(), block.getReadPointer (ch), block.getReadPointer (ch) + blockSize);

            // The reader streams the rest of the sample meanwhile.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        EXPECT_NEAR ((double) played[0].size(), c.frames, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            // A mono file plays the same in both channels.
            const auto fileChannel = juce::jmin (ch, c.channels - 1);
            const auto& out = played[ch];
            ASSERT_GE (out.size(), (size_t) c.frames);

            EXPECT_NEAR (frequencyOf (out, c.rate), c.tone.frequency[fileChannel], 0.01 * c.tone.frequency[fileChannel]);
            EXPECT_NEAR (rmsOf (out, 0, (size_t) c.frames), c.tone.level / std::sqrt (2.0), 0.03 * c.tone.level);

            // Every sample in its place: a lossless codec gives the tone to within its
            // last bit, a lossy one well above its noise (a frame lost, repeated or
            // shifted would leave none). The first and last milliseconds are where a
            // lossy coder may ring.
            double toneEnergy = 0.0, errorEnergy = 0.0;
            float worst = 0.0f;
            int worstAt = 0;

            for (int i = c.rate / 1000; i < c.frames - c.rate / 1000; ++i)
            {
                const auto expected = c.tone.level * (float) sineAt (c.tone.frequency[fileChannel], c.rate, i);
                const auto error = std::abs (out[(size_t) i] - expected);
                toneEnergy += (double) expected * expected;
                errorEnergy += (double) error * error;

                if (error > worst)
                {
                    worst = error;
                    worstAt = i;
                }
            }

            if (c.codec == AV_CODEC_ID_ALAC)
                EXPECT_LE (worst, c.tolerance) << "channel " << ch << " at " << worstAt;
            else
                EXPECT_GT (10.0 * std::log10 (toneEnergy / errorEnergy), 12.0) << "channel " << ch;
        }
    }
}

TEST_F (M4aPads, FilesThatAreNotWholeAacOrAppleLosslessLeaveThePadAsItWas)
{
    const auto aac = toneFile (AV_CODEC_ID_AAC, 1, 44100, 44100, { { 440.0, 0.0 }, 0.5f });
    const auto good = writeFile ("good.m4a", aac);

    juce::MemoryBlock noise (16 * 1024);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());

    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] {
        { "cut short",               { aac.getData(), aac.getSize() / 2 } },
        { "cut after its header",    { aac.getData(), 64 } },
        { "empty",                   {} },
        { "text",                    { "not a sound at all", 18 } },
        { "noise",                   noise },
        { "fragmented",              testsupport::m4a::audioFile (AV_CODEC_ID_AAC, 1, 44100, 44100, [] (int, int) { return 0.25f; },
                                                                 16, "frag_keyframe+empty_moov") },
        { "a video track only",      testsupport::m4a::fileOfOneTrack (AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4) },
        { "an MP3 track",            testsupport::m4a::fileOfOneTrack (AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP3) },
    };

    SoundboardEngine engine;
    engine.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (testsupport::waitForPadLoads (engine));
    ASSERT_TRUE (engine.loadPad (0, good));
    engine.setPadMode (0, PlaybackMode::loop);
    engine.triggerPad (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeFile ("bad.m4a", c.bytes);
        EXPECT_FALSE (engine.loadPad (0, file));
        EXPECT_FALSE (engine.loadPad (1, file));
        EXPECT_TRUE (engine.isPadPlaying (0));
        EXPECT_EQ (engine.getPadPath (0), good.getFullPathName());
        EXPECT_FALSE (engine.padHasSample (1));
    }

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    engine.mixInto (block);
    EXPECT_GT (block.getMagnitude (0, blockSize), 0.0f);
}

namespace
{
    /** The input's stream, with a look at each read before it is made (numbered from
        1): a read can be held there, or the input cancelled, as when a device stops
        answering and its load is given up. */
    class WatchedStream : public juce::InputStream
    {
    public:
        WatchedStream (PadInput& in, std::function<void (int readNumber)> beforeEachRead)
            : stream (in.open()), beforeRead (std::move (beforeEachRead))
        {
        }

        juce::int64 getTotalLength() override    { return stream->getTotalLength(); }
        juce::int64 getPosition() override       { return stream->getPosition(); }
        bool isExhausted() override              { return stream->isExhausted(); }
        bool setPosition (juce::int64 to) override  { return stream->setPosition (to); }

        int read (void* destination, int maxBytes) override
        {
            beforeRead (++reads);
            return stream->read (destination, maxBytes);
        }

        int reads = 0;

    private:
        std::unique_ptr<juce::InputStream> stream;
        std::function<void (int)> beforeRead;
    };
} // namespace

TEST_F (M4aPads, AnOpenCancelledAtAnyOfItsReadsEndsAtOnce)
{
    // Large enough that the demuxer reads in several pieces; the index after the
    // samples, where the ".m4a" writers put it, so the open goes there and back.
    const auto files = std::vector<std::pair<const char*, juce::File>> {
        { "AAC",            writeFile ("cancel.m4a", toneFile (AV_CODEC_ID_AAC, 2, 44100, 8 * 44100, { { 440.0, 660.0 }, 0.5f })) },
        { "Apple Lossless", writeFile ("cancel-lossless.m4a", toneFile (AV_CODEC_ID_ALAC, 2, 44100, 3 * 44100, { { 440.0, 660.0 }, 0.5f })) },
    };

    for (const auto& [what, file] : files)
    {
        SCOPED_TRACE (what);

        // How many reads an open and the first second's read make.
        int readsOfAnOpen = 0;
        {
            PadInput input (file);
            auto* stream = new WatchedStream (input, [] (int) {});
            std::unique_ptr<juce::AudioFormatReader> reader (M4aAudioFormat().createReaderFor (stream, true));
            ASSERT_NE (reader, nullptr);
            juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->sampleRate);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
            readsOfAnOpen = stream->reads;
        }

        ASSERT_GT (readsOfAnOpen, 1);

        // In a child process: a decoder that spins once its input is cancelled never
        // ends, and that must fail the test rather than hang it.
        const auto outcome = testsupport::runInChildProcess ([&file, readsOfAnOpen]
        {
            for (int cancelAt = 1; cancelAt <= readsOfAnOpen; ++cancelAt)
            {
                PadInput input (file);
                int readsAfterCancel = 0;
                std::unique_ptr<juce::AudioFormatReader> reader (M4aAudioFormat().createReaderFor (
                    new WatchedStream (input, [&input, &readsAfterCancel, cancelAt] (int read)
                    {
                        if (read == cancelAt)
                            input.cancel();

                        readsAfterCancel += input.isCancelled() ? 1 : 0;
                    }), true));

                if (reader != nullptr)
                {
                    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->sampleRate);

                    for (int pass = 0; pass < 4; ++pass)
                        reader->read (&buffer, 0, buffer.getNumSamples(), pass * buffer.getNumSamples(), true, true);
                }

                // It gives up after a read or two, not after trying every piece again.
                if (readsAfterCancel > 64)
                    return 10 + cancelAt;
            }

            return 0;
        }, std::chrono::seconds (20));

        EXPECT_TRUE (outcome.finished) << "an open or read went on after its input was cancelled";
        EXPECT_EQ (outcome.signal, 0);
        EXPECT_EQ (outcome.exitCode, 0) << "too many reads after the cancel at read " << outcome.exitCode - 10;
    }
}

TEST_F (M4aPads, AnOpenThatStallsIsGivenUpAndThePadKeepsItsSample)
{
    const auto good = writeFile ("kept.m4a", toneFile (AV_CODEC_ID_AAC, 1, 48000, 9600, { { 440.0, 0.0 }, 0.5f }));
    const auto stalls = writeFile ("stalls.m4a", toneFile (AV_CODEC_ID_ALAC, 2, 48000, 48000, { { 440.0, 880.0 }, 0.5f }));

    // Every read of the file called "stalls.m4a" past the third waits for its input to
    // be cancelled, as a device that stopped answering in the middle of the open.
    std::atomic<bool> stalled { false };
    auto formats = std::make_shared<juce::AudioFormatManager>();
    formats->registerFormat (new M4aAudioFormat(), true);

    const auto outcome = testsupport::runInChildProcess ([&]
    {
        SoundboardEngine engine ([formats, &stalled] (PadInput& input) -> std::unique_ptr<juce::AudioFormatReader>
        {
            if (input.getFile().getFileName() != "stalls.m4a")
                return PadFileCheck::createReaderFor (*formats, input);

            const auto stall = [&input, &stalled] (int read)
            {
                if (read <= 3)
                    return;

                stalled = true;

                while (! input.isCancelled())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            };

            return std::unique_ptr<juce::AudioFormatReader> (M4aAudioFormat().createReaderFor (new WatchedStream (input, stall), true));
        });

        engine.prepareToPlay (48000.0, blockSize);

        if (! testsupport::waitForPadLoads (engine) || ! engine.loadPad (0, good))
            return 10;

        engine.triggerPad (0);

        // The user gives the load up once it stalls.
        std::atomic<bool> hurry { false };
        std::thread user ([&] { while (! stalled) std::this_thread::sleep_for (std::chrono::milliseconds (1)); hurry = true; });
        const auto loaded = engine.loadPad (0, stalls, &hurry);
        user.join();

        if (loaded || engine.getPadPath (0) != good.getFullPathName() || ! engine.isPadPlaying (0))
            return 11;

        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        engine.mixInto (block);
        return block.getMagnitude (0, blockSize) > 0.0f ? 0 : 12;
    }, std::chrono::seconds (20));

    EXPECT_TRUE (outcome.finished) << "still loading at the deadline";
    EXPECT_EQ (outcome.signal, 0);
    EXPECT_EQ (outcome.exitCode, 0);
}
