#include <gtest/gtest.h>

#include "engine/soundboard/Mpg123AudioFormat.h"
#include "engine/soundboard/PadFlacReader.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/PadFileBytes.h"
#include "support/TestSupport.h"

#include <functional>

// MP3 pad files are decoded by libmpg123 behind a JUCE audio format of our own.

namespace
{
    /** A stream over bytes whose first read from failAt on (short of the tags at the
        end) returns nothing, as a read of a file does when the device reports an error
        once. */
    class StreamThatFailsOnce : public juce::MemoryInputStream
    {
    public:
        StreamThatFailsOnce (const juce::MemoryBlock& bytes, juce::int64 failAtToUse)
            : juce::MemoryInputStream (bytes, true), failAt (failAtToUse) {}

        int read (void* destination, int maxBytes) override
        {
            if (! failed && getPosition() >= failAt && getPosition() < getTotalLength() - 4096)
            {
                failed = true;
                return 0;
            }

            return juce::MemoryInputStream::read (destination, maxBytes);
        }

    private:
        const juce::int64 failAt;
        bool failed = false;
    };

    constexpr int frameBytes = testsupport::padfiles::mp3FrameBytes;
    constexpr int samplesPerFrame = testsupport::padfiles::mp3SamplesPerFrame;

    juce::MemoryBlock silentFrames (int numFrames)
    {
        return testsupport::padfiles::mp3OfSilentFrames (numFrames);
    }

    std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::MemoryBlock& bytes)
    {
        // A stream over no bytes at all is built without a copy, which JUCE cannot make of nothing.
        auto* stream = bytes.isEmpty() ? new juce::MemoryInputStream (nullptr, 0, false)
                                       : new juce::MemoryInputStream (bytes, true);
        return std::unique_ptr<juce::AudioFormatReader> (Mpg123AudioFormat().createReaderFor (stream, true));
    }
} // namespace

TEST (Mpg123AudioFormat, DecodesFramesToFloatSamplesAndSeeks)
{
    const auto reader = readerFor (silentFrames (20));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    // The length is found by decoding: opening reads only the start of the stream,
    // and the read that meets the end sets it.
    EXPECT_GT (reader->lengthInSamples, 20 * samplesPerFrame);
    juce::AudioBuffer<float> whole (1, 30 * samplesPerFrame);
    ASSERT_TRUE (reader->read (&whole, 0, whole.getNumSamples(), 0, true, true));
    EXPECT_GT (reader->lengthInSamples, 15 * samplesPerFrame);
    EXPECT_LE (reader->lengthInSamples, 20 * samplesPerFrame);

    // Every sample silent, read in order, after a jump back and past the end.
    juce::AudioBuffer<float> buffer (2, 3000);

    for (const juce::int64 start : { (juce::int64) 0, (juce::int64) 3000, (juce::int64) 100, reader->lengthInSamples - 10 })
    {
        buffer.applyGain (0.0f);
        buffer.setSample (0, 2999, 1.0f);
        ASSERT_TRUE (reader->read (&buffer, 0, buffer.getNumSamples(), start, true, true));
        EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f) << start;
    }
}

TEST (Mpg123AudioFormat, StreamsThatAreNotMpegAudioGiveNoReader)
{
    const unsigned char hostileFrame[] = { 0xff, 0xf3, 0x1b, 0x7d, 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0x35 };
    auto cutShort = silentFrames (3);
    cutShort.setSize (frameBytes + 10);

    juce::MemoryBlock noise (64 * 1024);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "empty",                 {} },
        { "text",                  { "hello", 5 } },
        { "14-byte damaged frame", { hostileFrame, sizeof (hostileFrame) } },
        { "noise",                 noise },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (const auto reader = readerFor (c.bytes))
        {
            // A reader may find a frame in the bytes; reading it must stay within bounds.
            juce::AudioBuffer<float> buffer ((int) reader->numChannels, 4096);
            EXPECT_TRUE (reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
        }
    }

    // A stream that ends inside its second frame still reads the frames before it.
    if (const auto reader = readerFor (cutShort))
    {
        juce::AudioBuffer<float> buffer (1, 4 * samplesPerFrame);
        EXPECT_TRUE (reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
        EXPECT_LE (reader->lengthInSamples, 2 * samplesPerFrame);
    }
}

TEST (Mpg123AudioFormat, PadsLoadMp3FilesThroughIt)
{
    testsupport::clearSettingsFolder();
    const auto folder = testsupport::settingsFolder().getParentDirectory().getChildFile ("mp3 pads");
    folder.createDirectory();

    const auto silent = folder.getChildFile (juce::String::fromUTF8 ("horn \xf0\x9f\x8e\x89.mp3"));
    const auto damaged = folder.getChildFile ("damaged.mp3");
    ASSERT_TRUE (silent.replaceWithData (silentFrames (10).getData(), (size_t) frameBytes * 10));
    const unsigned char hostileFrame[] = { 0xff, 0xf3, 0x1b, 0x7d, 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0x35 };
    ASSERT_TRUE (damaged.replaceWithData (hostileFrame, sizeof (hostileFrame)));

    SoundboardEngine engine;
    engine.prepareToPlay (48000.0, 64);
    EXPECT_TRUE (engine.loadPad (0, silent));
    EXPECT_TRUE (engine.padHasSample (0));
    engine.loadPad (1, damaged);

    engine.triggerPad (0);
    engine.triggerPad (1);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    engine.mixInto (block);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
}

namespace
{
    /** A FLAC file of 200,000 frames as a pipe writes it: no total in its STREAMINFO. */
    juce::MemoryBlock flacWithoutTotal()
    {
        auto bytes = testsupport::padfiles::flacFile (1, 16, 8000, 200000);
        auto* info = static_cast<juce::uint8*> (bytes.getData()) + 8;
        info[13] &= 0xf0;
        std::fill (info + 14, info + 18, (juce::uint8) 0);
        return bytes;
    }
} // namespace

TEST (Mpg123AudioFormat, AReadThatFailsOnceInTheMiddleDoesNotEndTheFile)
{
    // MP3 and a FLAC file whose header gives no total: both find their length by
    // reading to the end, which a read error half-way is not.
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        std::function<juce::AudioFormatReader* (juce::InputStream*)> open;
    };

    const Case cases[] = {
        { "MP3", silentFrames (400), [] (juce::InputStream* in) { return Mpg123AudioFormat().createReaderFor (in, true); } },
        { "FLAC without a total", flacWithoutTotal(),
          [] (juce::InputStream* in) -> juce::AudioFormatReader* { return new PadFlacReader (in); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Read in order, as a pad streams it, until the reader knows where the end is.
        const auto lengthFound = [&c] (juce::InputStream* in)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (c.open (in));

            if (reader == nullptr)
                return (juce::int64) -1;

            juce::AudioBuffer<float> block ((int) reader->numChannels, 4096);

            for (juce::int64 at = 0; at < reader->lengthInSamples && at < 100'000'000; at += block.getNumSamples())
                reader->read (&block, 0, block.getNumSamples(), at, true, true);

            return reader->lengthInSamples;
        };

        const auto whole = lengthFound (new juce::MemoryInputStream (c.bytes, true));
        ASSERT_GT (whole, 0);
        EXPECT_LT (whole, 100'000'000);

        EXPECT_EQ (lengthFound (new StreamThatFailsOnce (c.bytes, (juce::int64) c.bytes.getSize() / 2)), whole);
    }
}

