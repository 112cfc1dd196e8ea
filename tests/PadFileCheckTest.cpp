/*
 * Checks how SoundboardEngine treats pad files, from crafted and damaged inputs to every supported
 * WAV, AIFF, FLAC and Ogg Vorbis layout. Files are written under the home directory's "samples"
 * folder, and any load that could crash or hang runs in a child process with a deadline. The
 * child's integer result is read back as its exit code. A child that crashes shows up as a signal,
 * and one that hangs shows up as unfinished. Playback checks mix the pad into cleared stereo
 * blocks and compare every output sample with the expected value, or check that it is finite.
 */
#include <gtest/gtest.h>

#include "engine/soundboard/OggVorbisCheck.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/ChildRun.h"
#include "support/PadFileBytes.h"
#include "support/PadLoads.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Pad files as a user may have them: every legal WAV and AIFF layout plays exactly as
// written, every legal FLAC and Ogg Vorbis layout as its decoder gives it, and files
// that JUCE's readers and the codec libraries alone would crash, hang or stall on are
// refused (or played without their metadata) at once, whether loaded one by one or
// listed in "soundboard.json" when the soundboard is built.

namespace pf = testsupport::padfiles;

namespace
{
    // Writes the bytes to "samples/<name>" under the home directory, creating the folder if
    // needed. A file of the same name is overwritten, so cases that share a name each replace the
    // one before.
    juce::File writeSample (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("samples").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // Every one of these loads or is refused in well under this.
    constexpr std::chrono::milliseconds loadDeadline { 1000 };

    // Frames per mixed block, both for prepareToPlay and for the buffers handed to mixInto.
    constexpr int blockSize = 64;

    /** Mixes the pad's first blocks; false if any sample is not finite. */
    bool mixesOnlyFiniteSamples (SoundboardEngine& engine, int pad, int numBlocks)
    {
        // The pad only produces sound once triggered, so this must come before the first mixInto.
        // Each block is cleared before mixing because mixInto adds into whatever the buffer holds.
        // The scan returns at the first non-finite sample of either channel.
        engine.triggerPad (pad);

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            engine.mixInto (block);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        return false;
        }

        return true;
    }

    // These values double as child-process exit codes, so each enumerator needs a distinct number
    // that fits in an exit status.
    enum Result { refused = 0, loaded = 1, loadedButNotFinite = 2 };

    // One crafted file: a trace label, the name it is saved under (its extension picks the
    // format), its bytes, and the result the engine must give.
    struct FoundInput
    {
        const char* what;
        const char* name;
        juce::MemoryBlock bytes;
        Result expected;
    };

    // Each call builds fresh byte blocks. Both the one-by-one test and the soundboard test take
    // their inputs and expectations from this list.
    std::vector<FoundInput> foundInputs()
    {
        return {
            { "AIFF of 0 bits per sample, without sound data",        "zero-bits.aif",      pf::aiffWithoutSampleSize(),  refused },
            { "AIFF of 63,777 channels of 4 bits",                    "wide.aiff",          pf::aiffOfTooManyChannels(),  refused },
            { "WAV of 1,500 channels of 32 bits, one frame",          "wide.wav",           pf::wavOfTooManyChannels(),   refused },
            { "AIFF with one comment chunk claiming 65,535 notes",    "one-comment.aiff",   pf::aiffWithComments (1),     loaded },
            { "AIFF with four such comment chunks",                   "four-comments.aif",  pf::aiffWithComments (4),     loaded },
            { "AIFF of 10 KB with 1,000 such comment chunks",         "comments.aiff",      pf::aiffWithComments (1000),  loaded },
            { "AIFF with a marker chunk claiming 65,535 markers",     "markers.aiff",       pf::aiffWithMarkers(),        loaded },
            { "WAV cut short inside a cue-label list",                "cut-list.wav",       pf::wavWithCutCueList(),      loaded },
            { "float WAV holding NaN and infinities",                 "non-finite.wav",     pf::floatWavWithNonFinite(),  loaded },
            { "chained Ogg Vorbis, a stereo then a mono stream",       "chain.ogg",          pf::oggChainOfFewerChannels(), refused },
            { "the same chain in a WAVE wrapper as Vorbis data",      "chain.wav",          pf::oggChainInWav(),          refused },
            { "FLAC of 339 bytes claiming 23 billion samples",        "totals.flac",        pf::flacOfImpossibleTotals(), refused },
            { "Ogg Vorbis with a codebook that does not fill its code space", "codebook.ogg", pf::oggWithBrokenCodebook (44100), refused },
            { "FLAC of mono frames whose STREAMINFO says stereo",    "mono.flac",          pf::flacOfMonoFramesCalledStereo(), loaded },
        };
    }

    class PadFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Starts each test from a cleared settings folder, so a settings file written by an
            // earlier test is not read when an engine is built.
            testsupport::clearSettingsFolder();
        }
    };
} // namespace

//==============================================================================
TEST_F (PadFiles, FilesThatJuceAloneChokesOnLoadOrAreRefusedAtOnce)
{
    // Each input gets its own child process. A crash or hang while loading one file then fails
    // only that input and cannot take down the test runner.
    for (const auto& input : foundInputs())
    {
        SCOPED_TRACE (input.what);
        const auto file = writeSample (input.name, input.bytes);

        // The lambda runs in the child, and its int becomes the exit code compared below. A
        // refused load returns 0. A load that mixes four finite blocks returns 1, and one that
        // yields NaN or infinity returns 2.
        const auto outcome = testsupport::runInChildProcess ([&file]
        {
            SoundboardEngine engine;
            engine.prepareToPlay (48000.0, blockSize);

            if (! engine.loadPad (0, file))
                return (int) refused;

            return (int) (mixesOnlyFiniteSamples (engine, 0, 4) ? loaded : loadedButNotFinite);
        }, loadDeadline);

        // A deadline overrun is checked first, then a signal. Only a normal exit has a meaningful
        // exit code to compare.
        if (! outcome.finished)
            ADD_FAILURE() << "still running after a second";
        else if (outcome.signal != 0)
            ADD_FAILURE() << "ended by signal " << outcome.signal;
        else
            EXPECT_EQ (outcome.exitCode, input.expected);
    }
}

TEST_F (PadFiles, PadsListedAtStartLoadAroundTheOnesThatFail)
{
    // The found inputs in the first pads, a good file in the last: building the
    // soundboard (as the processor does) loads what can be loaded, at once. There are
    // more inputs than pads, so the soundboard is built once for each handful.
    const auto inputs = foundInputs();
    // The last pad is kept for a known-good file, so lastPad pads per round are left for the
    // crafted inputs.
    const auto lastPad = SoundboardEngine::numPads - 1;
    // A 2-channel, 16-bit, 48 kHz WAV of 100 frames. It must load in every round, proving that
    // failures in earlier pads do not stop later ones from loading.
    const auto goodFile = writeSample ("good.wav", pf::riffFile ({ pf::wavFormat (2, 16, 48000, false),
                                                                   { "data", pf::encodeFrames (2, 100, 16, false, false) } }));

    // Steps through the inputs lastPad at a time. With more inputs than pads, the last round may
    // hold fewer inputs than there are pads.
    for (size_t first = 0; first < inputs.size(); first += (size_t) lastPad)
    {
        auto records = juce::Array<juce::var>();
        int expectedPads = 0;

        // The index i runs over the global input list. The pad number is records.size(), because
        // each record is appended in order.
        for (auto i = first; i < inputs.size() && i < first + (size_t) lastPad; ++i)
        {
            auto record = std::make_unique<juce::DynamicObject>();
            record->setProperty ("path", writeSample (inputs[i].name, inputs[i].bytes).getFullPathName());

            // The bit is set before the record is appended, so records.size() is still this
            // record's pad number. For example, the third record sets bit 2, which is the value 4.
            if (inputs[i].expected == loaded)
                expectedPads |= 1 << records.size();

            records.add (juce::var (record.release()));
        }

        // Pads between the last input and the good file get a record with no path. They must end
        // up without a sample, so they add no bit.
        while (records.size() < lastPad)
            records.add (juce::var (new juce::DynamicObject()));

        auto good = std::make_unique<juce::DynamicObject>();
        good->setProperty ("path", goodFile.getFullPathName());
        records.add (juce::var (good.release()));
        // The good file always occupies the last pad, so its bit is expected in every round.
        expectedPads |= 1 << lastPad;
        // The settings file holds one JSON array with one object per pad. The engine built in the
        // child reads it during construction.
        testsupport::writeFile (SoundboardEngine::getSettingsFile(), juce::JSON::toString (juce::var (records)));

        // The child answers with a bit per pad that has a sample; 255 means a pad that
        // loaded mixed something that is not finite.
        const auto report = juce::File::createTempFile ("pads");

        // The pad bitmask can need more bits than an exit status carries, so the child writes it
        // to a file. The exit code only signals success (0) or which step failed (253, 254, 255).
        const auto outcome = testsupport::runInChildProcess ([&report]
        {
            SoundboardEngine engine;
            engine.prepareToPlay (48000.0, blockSize);

            // Loads started from the settings file finish in the background, so the child waits
            // for them before asking which pads have a sample. A timeout there is reported as 253.
            if (! testsupport::waitForPadLoads (engine))
                return 253;

            int pads = 0;

            // Every pad with a sample is mixed for four blocks. A pad that loaded but produces
            // non-finite output fails the round with 255 instead of counting as loaded.
            for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
                if (engine.padHasSample (pad))
                {
                    if (! mixesOnlyFiniteSamples (engine, pad, 4))
                        return 255;

                    pads |= 1 << pad;
                }

            // Writing the report is the child's last step. A failed write gives 254, so the parent
            // never reads a stale or empty report as a bitmask.
            return report.replaceWithText (juce::String (pads)) ? 0 : 254;
        }, loadDeadline);

        SCOPED_TRACE ("inputs from " + juce::String (inputs[first].what));
        // The earlier checks are ASSERTs because the report file is only meaningful once the child
        // has exited normally with 0.
        ASSERT_TRUE (outcome.finished) << "the soundboard was not built within a second";
        ASSERT_EQ (outcome.signal, 0);
        ASSERT_EQ (outcome.exitCode, 0);
        // The report is parsed as a decimal integer and compared bit for bit with the pads
        // expected to hold a sample.
        const auto loadedPads = report.loadFileAsString().getIntValue();
        report.deleteFile();
        EXPECT_EQ (loadedPads, expectedPads);
    }
}

TEST_F (PadFiles, HugeFilesOfEmptyChunksAreRefusedAtOnce)
{
    // Sparse files: the header, then zeros up to the size, which cost no disk space.
    // A header walk that goes from chunk to chunk to the end of the data its header
    // claims would look at hundreds of millions of empty chunks.
    juce::MemoryOutputStream rf64;
    // JUCE streams write little-endian. The RIFF-size field is set to -1, as RF64 does when the
    // real sizes live in the ds64 chunk.
    rf64.write ("RF64", 4);
    rf64.writeInt (-1);
    rf64.write ("WAVEds64", 8);
    // The ds64 body is 28 bytes: a 64-bit RIFF size, a 64-bit data size (both 16 GiB here), a
    // 64-bit sample count of 0, and a 32-bit table length of 0.
    rf64.writeInt (28);
    rf64.writeInt64 (16ll << 30);
    rf64.writeInt64 (16ll << 30);
    rf64.writeInt64 (0);
    rf64.writeInt (0);

    juce::MemoryOutputStream riff;
    riff.write ("RIFF", 4);
    // A RIFF size of 0xfffffff0 claims almost 4 GiB following the header, with no chunk given.
    riff.writeInt ((int) 0xfffffff0u);
    riff.write ("WAVE", 4);

    juce::MemoryOutputStream form;
    form.write ("FORM", 4);
    // AIFF sizes are big-endian. This FORM claims about 2 GiB of chunks.
    form.writeIntBigEndian (0x7ffffff0);
    form.write ("AIFF", 4);

    struct Case { const char* what; const char* name; juce::MemoryBlock header; juce::int64 size; };
    const Case cases[] = {
        { "WAV of 4 GiB of zeros",             "zeros.wav",  riff.getMemoryBlock(), 4ll << 30 },
        { "RF64 of 16 GiB whose ds64 says so", "zeros.wav",  rf64.getMemoryBlock(), 16ll << 30 },
        { "AIFF of 2 GiB of zeros",            "zeros.aiff", form.getMemoryBlock(), 2ll << 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeSample (c.name, c.header);
        // truncate grows the file from its short header to the claimed size. The new bytes read as
        // zeros, which parse as zero-length chunks with empty IDs.
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) c.size), 0);

        // Only loadPad is called, without prepareToPlay. Refusing must happen while the header is
        // read, before any playback is set up.
        const auto outcome = testsupport::runInChildProcess ([&file]
        {
            SoundboardEngine engine;
            return engine.loadPad (0, file) ? (int) loaded : (int) refused;
        }, loadDeadline);

        // The multi-gigabyte file is removed before the next case reuses the name.
        file.deleteFile();
        EXPECT_TRUE (outcome.finished && outcome.signal == 0 && outcome.exitCode == refused)
            << "finished " << outcome.finished << ", signal " << outcome.signal << ", exit code " << outcome.exitCode;
    }
}

TEST_F (PadFiles, HeadersOutsideWhatThePadsPlayAreRefused)
{
    // Two channels of 16 frames at 16 bits. This sample data is reused in every WAV case, so the
    // format chunk alone decides whether a file is refused.
    const auto pcm = pf::encodeFrames (2, 16, 16, false, false);
    const auto aiffSound = pf::aiffSound (pf::encodeFrames (2, 16, 16, false, true));
    // Builds a RIFF file from the given format chunk plus the shared data chunk.
    const auto wav = [&] (const pf::Chunk& format) { return pf::riffFile ({ format, { "data", pcm } }); };
    // Builds an AIFC file from the given common chunk plus the shared big-endian sound chunk.
    const auto aiff = [&] (const pf::Chunk& common) { return pf::formFile ("AIFC", { common, aiffSound }); };

    auto zeroRate = pf::aiffCommon (2, 16, 16, 44100);
    // In an AIFF common chunk the sample rate is the 10-byte extended float starting at offset 8.
    // Zeroing all 10 bytes gives a rate of 0 Hz.
    std::memset (static_cast<char*> (zeroRate.body.getData()) + 8, 0, 10);

    juce::MemoryOutputStream offsetPastEnd;
    // An SSND body starts with a 32-bit offset and a 32-bit block size. With no sample bytes after
    // them, an offset of 1000 lies past the chunk's end.
    offsetPastEnd.writeIntBigEndian (1000);
    offsetPastEnd.writeIntBigEndian (0);

    struct Case { const char* what; const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "WAV of no channels",                   "a.wav",  wav (pf::wavFormat (0, 16, 48000, false)) },
        { "WAV of nine channels",                 "a.wav",  wav (pf::wavFormat (9, 16, 48000, false)) },
        { "WAV of 12-bit samples",                "a.wav",  wav (pf::wavFormat (2, 12, 48000, false)) },
        { "WAV of 64-bit float samples",          "a.wav",  wav (pf::wavFormat (2, 64, 48000, true)) },
        { "WAV of 16-bit float samples",          "a.wav",  wav (pf::wavFormat (2, 16, 48000, true)) },
        { "WAV at 0 Hz",                          "a.wav",  wav (pf::wavFormat (2, 16, 0, false)) },
        { "WAV at 1 MHz",                         "a.wav",  wav (pf::wavFormat (2, 16, 1000000, false)) },
        { "WAV without sample data",              "a.wav",  pf::riffFile ({ pf::wavFormat (2, 16, 48000, false) }) },
        { "WAV without a format",                 "a.wav",  pf::riffFile ({ { "data", pcm } }) },
        { "AIFF of no channels",                  "a.aif",  aiff (pf::aiffCommon (0, 16, 16, 44100)) },
        { "AIFF of 12-bit samples",               "a.aif",  aiff (pf::aiffCommon (2, 16, 12, 44100)) },
        { "AIFF at 0 Hz",                         "a.aif",  aiff (zeroRate) },
        { "AIFC of a-law samples",                "a.aif",  aiff (pf::aiffCommon (2, 16, 16, 44100, "alaw")) },
        { "AIFC of 16-bit float samples",         "a.aif",  aiff (pf::aiffCommon (2, 16, 16, 44100, "fl32")) },
        { "AIFF whose frames begin past its end", "a.aif",  pf::formFile ("AIFF", { pf::aiffCommon (2, 16, 16, 44100),
                                                                                   { "SSND", offsetPastEnd.getMemoryBlock() } }) },
        { "AIFF with frames but no sound data",   "a.aif",  pf::formFile ("AIFF", { pf::aiffCommon (2, 16, 16, 44100) }) },
        { "WAV whose data is shorter than a frame", "a.wav", pf::riffFile ({ pf::wavFormat (2, 16, 48000, false),
                                                                            { "data", juce::MemoryBlock (3, true) } }) },
        { "AIFF of no frames, without sound data", "a.aif", pf::formFile ("AIFF", { pf::aiffCommon (2, 0, 16, 44100) }) },
        { "AIFF of no frames",                    "a.aif",  pf::formFile ("AIFF", { pf::aiffCommon (2, 0, 16, 44100),
                                                                                   pf::aiffSound ({}) }) },
        { "FLAC of no frames",                    "a.flac", pf::flacFile (2, 16, 44100, 0) },
        { "chained Ogg Vorbis at two rates",      "a.ogg",  pf::oggChain (pf::oggFile (1, 44100, 2000), pf::oggFile (1, 22050, 2000)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeSample (c.name, c.bytes);

        const auto outcome = testsupport::runInChildProcess ([&file]
        {
            SoundboardEngine engine;
            return engine.loadPad (0, file) ? (int) loaded : (int) refused;
        }, loadDeadline);

        // Every case must be refused cleanly: finished in time, no signal, and exit code 0.
        EXPECT_TRUE (outcome.finished && outcome.signal == 0 && outcome.exitCode == refused)
            << "finished " << outcome.finished << ", signal " << outcome.signal << ", exit code " << outcome.exitCode;
    }
}

namespace
{
    // The AIFF-family containers must stay at or after aiff in this order, because makeVariant
    // tests for them with >=. The names in describe follow the same order.
    enum class Container { wav, wavExtensible, wavSizeFromByteRate, rf64, broadcastWave, aiff, aifc, aifcLittleEndian, aiffWithMetadata };

    struct Variant
    {
        Container container;
        int bits;
        bool isFloat;
        int channels;
        int rate;
    };

    // Indexes the name table by the container's enum value. A new container needs its name added
    // at the matching position.
    juce::String describe (const Variant& v)
    {
        static const char* names[] = { "WAV", "WAV extensible", "WAV sized by its byte rate", "RF64", "BWF", "AIFF", "AIFC", "AIFC sowt", "AIFF with metadata" };
        return juce::String (names[(int) v.container]) + ", " + juce::String (v.bits) + (v.isFloat ? "-bit float, " : "-bit, ")
             + juce::String (v.channels) + " ch, " + juce::String (v.rate) + " Hz";
    }

    /** The variant's file holding `frames` frames of sampleValue. */
    std::pair<juce::String, juce::MemoryBlock> makeVariant (const Variant& v, int frames)
    {
        // For example, aifcLittleEndian is an AIFF container but not big-endian, while wav is
        // neither.
        const auto isAiff = v.container >= Container::aiff;
        const auto bigEndian = isAiff && v.container != Container::aifcLittleEndian;
        const auto samples = pf::encodeFrames (v.channels, frames, v.bits, v.isFloat, bigEndian, ! isAiff);
        const pf::Chunk data { "data", samples };
        // A LIST/INFO chunk with a short title. Only the broadcast-wave variant carries it,
        // between its format and data chunks.
        const auto list = pf::Chunk { "LIST", juce::MemoryBlock ("INFOINAM\x05\0\0\0take\0\0", 18) };

        switch (v.container)
        {
            case Container::wav:
                return { "v.wav", pf::riffFile ({ pf::wavFormat (v.channels, v.bits, v.rate, v.isFloat), data }) };

            case Container::wavExtensible:
                return { "v.wav", pf::riffFile ({ pf::wavFormat (v.channels, v.bits, v.rate, v.isFloat, true), data }) };

            case Container::wavSizeFromByteRate:
            {
                // A sample size no format has: the frame size comes from the byte rate.
                auto format = pf::wavFormat (v.channels, v.bits, v.rate, v.isFloat);
                // Overwrites one byte of the format body so that its sample size matches no
                // format. The reader must fall back to the frame size given by the byte rate.
                static_cast<juce::uint8*> (format.body.getData())[14] = 0xff;
                return { "v.wav", pf::riffFile ({ format, data }) };
            }

            case Container::rf64:
                // The trailing true makes riffFile write the RF64 form of the same chunks.
                return { "v.wav", pf::riffFile ({ pf::wavFormat (v.channels, v.bits, v.rate, v.isFloat), data }, true) };

            case Container::broadcastWave:
                // A zero-filled bext chunk of 602 bytes comes before the format chunk, so the
                // reader has to skip chunks ahead of fmt.
                return { "v.bwf", pf::riffFile ({ { "bext", juce::MemoryBlock (602, true) },
                                                  pf::wavFormat (v.channels, v.bits, v.rate, v.isFloat), list, data }) };

            case Container::aiff:
                return { "v.aiff", pf::formFile ("AIFF", { pf::aiffCommon (v.channels, (juce::uint32) frames, v.bits, v.rate),
                                                           pf::aiffSound (samples) }) };

            case Container::aifc:
            case Container::aifcLittleEndian:
            {
                // AIFC compression type: "fl32" for float, "NONE" for big-endian integer, "sowt"
                // for little-endian integer.
                const auto* type = v.isFloat ? "fl32" : (bigEndian ? "NONE" : "sowt");
                return { "v.aif", pf::formFile ("AIFC", { pf::aiffCommon (v.channels, (juce::uint32) frames, v.bits, v.rate, type),
                                                          pf::aiffSound (samples) }) };
            }

            case Container::aiffWithMetadata:
            {
                // Two comments and a marker, with their text, before the sound data.
                const juce::uint8 comments[] = { 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 'h', 'i', 0, 0, 0, 2, 0, 0, 0, 1, 'a', 0 };
                const juce::uint8 marker[] = { 0, 1, 0, 1, 0, 0, 0, 10, 3, 'c', 'u', 'e' };
                return { "v.aiff", pf::formFile ("AIFF", { { "COMT", juce::MemoryBlock (comments, sizeof (comments)) },
                                                           pf::aiffCommon (v.channels, (juce::uint32) frames, v.bits, v.rate),
                                                           { "MARK", juce::MemoryBlock (marker, sizeof (marker)) },
                                                           pf::aiffSound (samples) }) };
            }
        }

        // Reached only by a Container value that none of the cases above names. It returns an
        // empty name and no bytes.
        return {};
    }
} // namespace

TEST_F (PadFiles, EveryLegalWavAndAiffLayoutPlaysSampleExact)
{
    using C = Container;
    const Variant variants[] = {
        { C::wav,              8,  false, 1, 44100 },
        { C::wav,              16, false, 2, 48000 },
        { C::wav,              24, false, 2, 96000 },
        { C::wav,              32, false, 1, 48000 },
        { C::wav,              32, true,  2, 44100 },
        { C::wavExtensible,    24, false, 2, 48000 },
        { C::wavExtensible,    32, true,  1, 96000 },
        { C::wavSizeFromByteRate, 16, false, 2, 48000 },
        { C::rf64,             16, false, 2, 44100 },
        { C::broadcastWave,    24, false, 1, 48000 },
        { C::aiff,             8,  false, 2, 48000 },
        { C::aiff,             16, false, 1, 44100 },
        { C::aiff,             24, false, 2, 96000 },
        { C::aiff,             32, false, 2, 48000 },
        { C::aifc,             16, false, 2, 48000 },
        { C::aifc,             32, true,  2, 44100 },
        { C::aifcLittleEndian, 16, false, 1, 96000 },
        { C::aiffWithMetadata, 16, false, 2, 44100 },
    };

    // With 64-frame blocks, the loop below mixes 6 blocks, or 384 frames. The last 84 of them must
    // be silence after the file's 300 frames.
    constexpr int frames = 300;

    for (const auto& v : variants)
    {
        SCOPED_TRACE (describe (v));
        const auto [name, bytes] = makeVariant (v, frames);
        const auto file = writeSample (name, bytes);

        // Played at the file's own rate, every frame comes out as it was written.
        SoundboardEngine engine;
        // The engine runs at the file's own rate so that no resampling happens. That lets exact
        // float equality hold.
        engine.prepareToPlay (v.rate, blockSize);
        ASSERT_TRUE (engine.loadPad (0, file));
        engine.triggerPad (0);

        int mismatches = 0;

        // Looping until start reaches frames + blockSize mixes at least one whole block past the
        // last frame. This is where trailing silence and the end of playback are checked.
        for (int start = 0; start < frames + blockSize; start += blockSize)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            engine.mixInto (block);

            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto frame = start + i;
                    // A mono file's channel 0 is expected on both outputs, because jmin maps
                    // output channel 1 to the last source channel.
                    const auto expected = frame < frames ? pf::sampleValue (juce::jmin (ch, v.channels - 1), frame) : 0.0f;

                    // Only the first mismatch is reported, with its frame, channel and value.
                    // Later mismatches are counted without flooding the output.
                    if (block.getSample (ch, i) != expected && mismatches++ == 0)
                        ADD_FAILURE() << "frame " << frame << ", channel " << ch << ": " << block.getSample (ch, i)
                                      << " instead of " << expected;
                }
        }

        // After 384 frames of a 300-frame file, the pad must have stopped on its own.
        EXPECT_FALSE (engine.isPadPlaying (0)) << "the pad plays past its last frame";
    }
}

TEST_F (PadFiles, NonFiniteSamplesPlayAsSilence)
{
    // Longer than the second a pad keeps in memory, so the late ones come through the
    // read-ahead.
    constexpr int frames = 48000 + 4800;
    // 52,800 frames, which is 4,800 more than one second at 48 kHz, or exactly 110 blocks of 480.
    const auto file = writeSample ("non-finite.wav", pf::floatWavWithNonFinite (frames));

    SoundboardEngine engine;
    // Blocks of 480 frames are 10 ms at 48 kHz, the rate the file is expected to play at
    // unchanged.
    engine.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (engine.loadPad (0, file));
    engine.triggerPad (0);

    // NaN, infinity and minus infinity read as 0; 1e30 is held at +120 dBFS.
    const auto expected = [] (int ch, int frame)
    {
        // The odd run starts at frame 3 on channel 0, and at frames − 5 (frame 52,795) on channel
        // 1, beyond the first second.
        const auto odd = ch == 0 ? frame - 3 : frame - (frames - 5);

        // The first three frames of each run, the NaN and infinities, are expected as exact zeros.
        if (juce::isPositiveAndBelow (odd, 3))
            return 0.0f;

        // The fourth frame of each run is expected as 1e6, which is 20·log10(1e6) = 120 dB above
        // full scale. Every other frame keeps its written value.
        return odd == 3 ? 1.0e6f : pf::sampleValue (ch, frame);
    };

    int played = 0, mismatches = 0;

    // Stops when the pad ends or all frames have been checked. If the pad stops early, played
    // stays below frames and the check at the end fails.
    while (engine.isPadPlaying (0) && played < frames)
    {
        juce::AudioBuffer<float> block (2, 480);
        block.clear();
        engine.mixInto (block);

        // The played + i < frames bound keeps any mixed frame past the file's end from being
        // compared.
        for (int i = 0; i < 480 && played + i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (block.getSample (ch, i) != expected (ch, played + i) && mismatches++ == 0)
                    ADD_FAILURE() << "frame " << played + i << ", channel " << ch << ": " << block.getSample (ch, i);

        played += 480;
        // A short pause between blocks gives the background read-ahead, which the late frames come
        // through, time to keep up as it would in real playback.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    EXPECT_GE (played, frames) << "the pad stopped early";
}

namespace
{
    /** What a compressed pad file did in a child process. */
    enum CompressedOutcome { playedExactly = 0, wasRefused = 1, playedOtherFrames = 2, notDecoded = 3 };

    /** An ID3v2 tag of `bodyBytes` bytes of padding in front of the file. */
    juce::MemoryBlock behindId3Tag (const juce::MemoryBlock& file, int bodyBytes)
    {
        juce::MemoryOutputStream out;
        // An ID3v2 header: the tag, two version bytes and a flags byte, all fixed here.
        out.write ("ID3\x04\0\0", 6);

        // Writes the tag size as four bytes of 7 bits each, high bits first. For example, 300 =
        // 2·128 + 44, which is written as 0, 0, 2, 44.
        for (int shift = 21; shift >= 0; shift -= 7)
            out.writeByte ((char) ((bodyBytes >> shift) & 0x7f));

        // The tag body is zero padding of the stated length, and the unchanged file follows it.
        out.writeRepeatedByte (0, (size_t) bodyBytes);
        out << file;
        return out.getMemoryBlock();
    }

    /** The whole file as its JUCE reader decodes it from start to end in one go. */
    juce::AudioBuffer<float> decodeStraightThrough (juce::AudioFormat& format, const juce::MemoryBlock& bytes)
    {
        // The stream wraps the caller's bytes without copying, so those bytes must outlive the
        // reader. Passing true makes the reader own the stream, or has it deleted if opening
        // fails.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));

        // A file JUCE cannot open, or one of no length, gives an empty buffer. The caller sees
        // that as 0 frames.
        if (reader == nullptr || reader->lengthInSamples <= 0)
            return {};

        juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Reads every frame of every channel into one buffer in a single call, giving the
        // reference that the pad's output is compared against.
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        return samples;
    }
} // namespace

TEST_F (PadFiles, ChainsWhoseLaterLinkHasBrokenHeadersAreRefusedInTheCheck)
{
    // libvorbisfile refuses such a chain as it opens it, and leaves behind the memory it
    // took for the links before: the check refuses it first. The second link's
    // identification header is edited at its bytes (version, channels, rate, block
    // sizes, framing), its comment header after "\x03vorbis" (the vendor's length).
    using Edit = std::function<void (juce::uint8* identification, juce::uint8* comment)>;

    struct Case
    {
        const char* what;
        Edit edit;
        bool safe;
    };

    // The first case keeps both links whole. It shows that the check accepts the unedited chain,
    // so a false result in the other cases comes from their edits.
    const Case cases[] {
        { "both links whole",                       [] (juce::uint8*, juce::uint8*) {},                       true },
        { "a later stream of Vorbis version 1",     [] (juce::uint8* id, juce::uint8*) { id[7] = 1; },        false },
        { "short blocks longer than long blocks",   [] (juce::uint8* id, juce::uint8*) { id[28] = 0x8b; },    false },
        { "no framing bit after the identification", [] (juce::uint8* id, juce::uint8*) { id[29] = 0; },      false },
        { "a later link with no Vorbis stream",     [] (juce::uint8* id, juce::uint8*) { id[6] = 'z'; },      false },
        { "a vendor longer than its comment header", [] (juce::uint8*, juce::uint8* comment) { comment[10] = 0x7f; }, false },
        { "a comment header of another type",       [] (juce::uint8*, juce::uint8* comment) { comment[0] = 1; }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The edit is called with pointers into the second link's identification and comment
        // headers before the chain's bytes are returned.
        const auto bytes = pf::oggChainWithEditedSecondLink (c.edit);
        juce::MemoryInputStream in (bytes, false);
        // The check only reads the stream, so it runs in this process without a child. The whole
        // file length is passed as the size to check.
        EXPECT_EQ (OggVorbisCheck::isSafeToRead (in, (juce::int64) bytes.getSize()), c.safe);
    }
}

TEST_F (PadFiles, EveryLegalFlacAndOggLayoutPlays)
{
    // A second and a half of audio or more: longer than the second a pad keeps in
    // memory, so the rest comes through the read-ahead, which in a loop goes back to
    // the end of that second each time round.
    struct Case
    {
        const char* what;
        const char* name;
        int rate;
        juce::MemoryBlock bytes;
    };

    // 12,000 frames at 8,000 Hz, which is 1.5 s. The same file is the base of four cases below.
    const auto stereo16 = pf::flacFile (2, 16, 8000, 12000);
    const auto tags = pf::FlacBlock { 4, juce::MemoryBlock ("\x05\0\0\0" "ZORVK" "\x01\0\0\0" "\x08\0\0\0" "TITLE=ab", 25) };

    // Every case is at least one and a half seconds long, so each loop round replays the in-memory
    // second and then goes back through the read-ahead.
    const Case cases[] = {
        { "FLAC, 16-bit stereo",                        "a.flac", 8000,  stereo16 },
        { "FLAC, 24-bit mono at 48 kHz",                "a.flac", 48000, pf::flacFile (1, 24, 48000, 72000) },
        { "FLAC with tags, padding and a seek table",   "a.flac", 8000,
          pf::withFlacMetadata (stereo16, { pf::flacSeekPoint (0, 0), tags, { 1, juce::MemoryBlock (1000, true) } }) },
        { "FLAC behind an ID3v2 tag",                   "a.flac", 8000,  behindId3Tag (stereo16, 300) },
        { "FLAC not giving its length",                 "a.flac", 8000,  pf::flacWithoutTotal (stereo16) },
        { "FLAC whose seek table points past its end",  "a.flac", 8000,
          pf::withFlacMetadata (stereo16, { pf::flacSeekPoint (10000, 0x4000000000000000ull) }) },
        { "Ogg Vorbis, stereo",                         "a.ogg",  8000,  pf::oggFile (2, 8000, 12000) },
        { "Ogg Vorbis, two mono streams chained",       "a.ogg",  8000,
          pf::oggChain (pf::oggFile (1, 8000, 12000), pf::oggFile (1, 8000, 12000)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeSample (c.name, c.bytes);

        // Played in a loop at the file's own rate, twice round, every frame comes out
        // as the decoder gives it when it reads the file straight through.
        const auto outcome = testsupport::runInChildProcess ([&file, &c]
        {
            juce::FlacAudioFormat flac;
            juce::OggVorbisAudioFormat ogg;
            // The cast gives both branches of the conditional the common AudioFormat& type. The
            // extension picks the decoder that builds the reference.
            const auto reference = decodeStraightThrough (file.hasFileExtension ("flac") ? (juce::AudioFormat&) flac : ogg, c.bytes);
            const auto frames = reference.getNumSamples();

            // A reference of one second or less would not reach the read-ahead. An empty decode
            // also lands here, so both are reported as notDecoded rather than as a playback fault.
            if (frames <= c.rate)
                return (int) notDecoded;

            // Blocks of 10 ms. For example, at 8,000 Hz a block is 80 frames, and two rounds of
            // 12,000 frames take 300 blocks.
            const auto block = c.rate / 100;
            SoundboardEngine engine;
            engine.prepareToPlay (c.rate, block);

            if (! engine.loadPad (0, file))
                return (int) wasRefused;

            // Loop mode makes the pad start over after its last frame. That wrap is what the
            // modulo in the comparison expects.
            engine.setPadMode (0, PlaybackMode::loop);
            engine.triggerPad (0);

            // Mixes two full rounds of the file. Output frame n is compared with reference frame n
            // mod frames, so frame 12,000 must equal frame 0 again.
            for (int start = 0; start < 2 * frames; start += block)
            {
                juce::AudioBuffer<float> out (2, block);
                out.clear();
                engine.mixInto (out);

                for (int i = 0; i < block; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        if (out.getSample (ch, i) != reference.getSample (juce::jmin (ch, reference.getNumChannels() - 1),
                                                                          (start + i) % frames))
                            return (int) playedOtherFrames;

                // A 2 ms pause after each block gives the read-ahead time to refill. The 20-second
                // deadline allows for these pauses on the longest file.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }

            return (int) playedExactly;
        }, std::chrono::seconds (20));

        // A hang or crash stops this case before its exit code is compared. The exit code must be
        // playedExactly.
        ASSERT_TRUE (outcome.finished) << "still running after 20 seconds";
        ASSERT_EQ (outcome.signal, 0);
        EXPECT_EQ (outcome.exitCode, playedExactly);
    }
}
