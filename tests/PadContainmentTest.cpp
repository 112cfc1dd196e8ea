#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "engine/soundboard/Mpg123AudioFormat.h"
#include "engine/soundboard/PadFileCheck.h"
#include "engine/soundboard/PadFileLoader.h"
#include "engine/soundboard/PadLoadMarks.h"
#include "engine/soundboard/PadStream.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/ChildRun.h"
#include "support/PadFileBytes.h"
#include "support/PadLoads.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

// Decoders that never return, slow reads, and programs that die while one works: a
// pad whose open hangs is given up while every other pad plays on and the engine can
// still be prepared, changed and closed; a late read-ahead leaves its pad silent and
// playing on once the read comes back; no reader thread outlives its engine, and a
// reader given up stops at its next read, whatever its decoder is doing; a file that
// cannot be read past a point ends there; a look at a file that does not answer holds
// neither the close nor anything after it, and an instance never prepared reads
// nothing; a load that never finished is not tried again at the next start until the
// user asks for it (unless another machine's run is loading it); and damaged files
// built here load, play, restart and close within a deadline in a process of their own.

namespace pf = testsupport::padfiles;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;

    /** Holds every reader call that reaches it until released or until its reader's
        input is cancelled, as a decoder waiting for a read of a device that does not
        answer. Shared with the reader threads, so a thread still waiting outlives the
        test's own objects. */
    struct Gate
    {
        void pass (const PadInput& input)
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! isOpen && ! input.isCancelled())
                opened.wait_for (lock, std::chrono::milliseconds (1));
        }

        void release()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                isOpen = true;
            }

            opened.notify_all();
        }

        std::mutex mutex;
        std::condition_variable opened;
        bool isOpen = false;
    };

    /** Ten seconds of a constant 0.5 whose reads past the first second never return
        (until the gate opens), as a decoder lost in a damaged seek table. */
    class ReaderThatHangs : public juce::AudioFormatReader
    {
    public:
        ReaderThatHangs (std::shared_ptr<Gate> g, const PadInput& in)
            : juce::AudioFormatReader (nullptr, "Hanging"), gate (std::move (g)), input (in)
        {
            sampleRate = rate;
            numChannels = 1;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = 10 * (juce::int64) rate;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            if (startSampleInFile + numSamples > (juce::int64) rate)
                gate->pass (input);

            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destChannels[ch] != nullptr)
                    juce::FloatVectorOperations::fill (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer,
                                                       0.5f, numSamples);

            return true;
        }

    private:
        std::shared_ptr<Gate> gate;
        const PadInput& input;
    };

    /** The basic formats, except that a file named "hangs-opening..." never gets its
        reader made and one named "hangs-reading..." gets a ReaderThatHangs. */
    SoundboardEngine::ReaderFactory factoryWithHangingFiles (std::shared_ptr<Gate> gate)
    {
        auto formats = std::make_shared<juce::AudioFormatManager>();
        formats->registerBasicFormats();

        return [gate, formats] (PadInput& input) -> std::unique_ptr<juce::AudioFormatReader>
        {
            const auto& file = input.getFile();

            if (file.getFileName().startsWith ("hangs-opening"))
            {
                gate->pass (input);
                return {};
            }

            if (file.getFileName().startsWith ("hangs-reading"))
                return std::make_unique<ReaderThatHangs> (gate, input);

            return std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (input.open()));
        };
    }

    juce::File sampleFile (const juce::String& name)
    {
        return testsupport::settingsFolder().getSiblingFile ("samples").getChildFile (name);
    }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = sampleFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    void listPads (const juce::StringArray& paths)
    {
        juce::Array<juce::var> records;

        for (const auto& path : paths)
        {
            auto record = std::make_unique<juce::DynamicObject>();
            record->setProperty ("path", path);
            records.add (juce::var (record.release()));
        }

        testsupport::writeFile (SoundboardEngine::getSettingsFile(), juce::JSON::toString (juce::var (records)));
    }

    /** A 339-byte FLAC file: a STREAMINFO claiming 4 channels of 5 bits at 357,397 Hz
        and 23,193,273,926 samples, then a seek table of bytes that mean nothing, and
        no audio frame at all. */
    juce::MemoryBlock flacWithGarbageSeekTable()
    {
        juce::MemoryOutputStream out;
        out.write ("fLaC", 4);

        out.writeByte (0x00);   // STREAMINFO, not the last block
        out.writeByte (0);
        out.writeShortBigEndian (34);
        out.writeShortBigEndian (4096);   // block sizes
        out.writeShortBigEndian (4096);
        for (int i = 0; i < 6; ++i)       // frame sizes unknown
            out.writeByte (0);

        const auto packed = ((juce::uint64) 357397 << 44) | ((juce::uint64) (4 - 1) << 41)
                          | ((juce::uint64) (5 - 1) << 36) | (juce::uint64) 23193273926LL;
        out.writeInt64BigEndian ((juce::int64) packed);
        for (int i = 0; i < 16; ++i)      // no MD5
            out.writeByte (0);

        const auto tableBytes = 339 - (int) out.getDataSize() - 4;
        out.writeByte ((char) 0x83);   // SEEKTABLE, the last block
        out.writeByte (0);
        out.writeShortBigEndian ((short) tableBytes);

        juce::Random random (31);
        for (int i = 0; i < tableBytes; ++i)
            out.writeByte ((char) random.nextInt (256));

        return out.getMemoryBlock();
    }

    /** Mixes blocks a little slower than they would play, as a host would ask for
        them, and counts the blocks in which the steady pad (0.25, alone or on top of
        another pad's 0.5) was missing. Calls `midway` once half-way through. */
    int playSteadyPad (SoundboardEngine& engine, int frames, const std::function<void()>& midway = {})
    {
        int starvedBlocks = 0;
        juce::AudioBuffer<float> block (2, blockSize);

        for (int done = 0; done < frames; done += blockSize)
        {
            if (midway != nullptr && done / blockSize == frames / blockSize / 2)
                midway();

            block.clear();
            engine.mixInto (block);
            const auto first = block.getSample (0, 0);
            const auto range = block.findMinMax (0, 0, blockSize);

            if (! ((juce::approximatelyEqual (first, 0.25f) || juce::approximatelyEqual (first, 0.75f))
                   && juce::approximatelyEqual (range.getStart(), range.getEnd())))
                ++starvedBlocks;

            std::this_thread::sleep_for (std::chrono::microseconds (1000));
        }

        return starvedBlocks;
    }

    /** The reader threads of this process that are still running. */
    int countReaderThreads()
    {
        int count = 0;

        if (auto* tasks = ::opendir ("/proc/self/task"))
        {
            while (auto* entry = ::readdir (tasks))
                if (entry->d_name[0] != '.'
                    && juce::File ("/proc/self/task/" + juce::String (entry->d_name) + "/comm").loadFileAsString().trim() == "Pad reader")
                    ++count;

            ::closedir (tasks);
        }

        return count;
    }

    bool waitFor (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if ((juce::int32) (juce::Time::getMillisecondCounter() - giveUpAt) > 0)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    }

    bool marksHold (const juce::File& file)
    {
        return PadLoadMarks::getFile().loadFileAsString().contains (file.getFullPathName().replace ("/", "\\/"))
            || PadLoadMarks::getFile().loadFileAsString().contains (file.getFullPathName());
    }

    /** A file's own reader whose first read past the first second (the first read-ahead)
        waits stallMs before it reads, as a disk spinning up would. */
    class ReaderThatStallsOnce : public juce::AudioFormatReader
    {
    public:
        ReaderThatStallsOnce (std::unique_ptr<juce::AudioFormatReader> readerToUse, int stall, const PadInput& in)
            : juce::AudioFormatReader (nullptr, readerToUse->getFormatName()), reader (std::move (readerToUse)),
              stallMs (stall), input (in)
        {
            sampleRate = reader->sampleRate;
            numChannels = reader->numChannels;
            bitsPerSample = reader->bitsPerSample;
            usesFloatingPointData = reader->usesFloatingPointData;
            lengthInSamples = reader->lengthInSamples;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            if (startSampleInFile >= (juce::int64) sampleRate && ! stalled)
            {
                stalled = true;

                for (int waited = 0; waited < stallMs && ! input.isCancelled(); waited += 5)
                    juce::Thread::sleep (5);
            }

            return reader->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
        }

    private:
        std::unique_ptr<juce::AudioFormatReader> reader;
        const int stallMs;
        const PadInput& input;
        bool stalled = false;
    };

    /** What stands between a pad file and its decoders: its reads are counted, the one
        numbered stallAt (from 1) waits until let go, as a read of a disk spinning up
        waits whatever its reader wants meanwhile, and nothing from the byte failFrom on
        can be read, as on a device failing there. Shared with the reader threads. */
    struct Device
    {
        std::atomic<int> reads { 0 };
        int stallAt = 0;
        std::atomic<bool> stalled { false }, letGo { false };
        std::atomic<juce::int64> failFrom { std::numeric_limits<juce::int64>::max() };
    };

    class DeviceStream : public juce::InputStream
    {
    public:
        DeviceStream (const juce::File& file, std::shared_ptr<Device> deviceToUse)
            : in (file), device (std::move (deviceToUse)) {}

        bool failedToOpen() const               { return in.failedToOpen(); }
        juce::int64 getTotalLength() override   { return in.getTotalLength(); }
        bool isExhausted() override              { return in.isExhausted(); }
        juce::int64 getPosition() override       { return in.getPosition(); }
        bool setPosition (juce::int64 newPosition) override  { return in.setPosition (newPosition); }

        int read (void* destination, int maxBytes) override
        {
            if (++device->reads == device->stallAt)
            {
                device->stalled = true;

                while (! device->letGo)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            const auto readable = device->failFrom.load() - in.getPosition();
            return readable > 0 ? in.read (destination, (int) juce::jmin ((juce::int64) maxBytes, readable)) : 0;
        }

    private:
        juce::FileInputStream in;
        std::shared_ptr<Device> device;
    };

    PadInput::Source through (std::shared_ptr<Device> device)
    {
        return [device] (const juce::File& file) -> std::unique_ptr<juce::InputStream>
        {
            auto stream = std::make_unique<DeviceStream> (file, device);
            return stream->failedToOpen() ? nullptr : std::move (stream);
        };
    }

    /** The file's stream as a pad's reader opens it: checked, decoded by the engine's
        formats, its head read. */
    std::unique_ptr<PadStream> openStream (PadInput& input)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        formats.registerFormat (new Mpg123AudioFormat(), false);
        return PadStream::open (PadFileCheck::createReaderFor (formats, input), input.getFile().getSize());
    }

    /** The open, then read-ahead until the ring is full. */
    std::unique_ptr<PadStream> openAndReadAhead (PadInput& input)
    {
        auto stream = openStream (input);

        while (stream != nullptr && stream->readAhead())
        {
        }

        return stream;
    }

    class PadContainment : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            testsupport::clearSettingsFolder();
            PadLoadMarks::getFile().deleteFile();
        }
    };
} // namespace

//==============================================================================
TEST_F (PadContainment, AReaderThatStopsAnsweringCostsOnlyItsOwnPad)
{
    struct Case
    {
        const char* what;
        const char* fileName;
        bool loads;   // the open ends; only the reading after it hangs
    };

    const Case cases[] {
        { "a reader that never gets made",          "hangs-opening.raw", false },
        { "a reader that never returns from a seek", "hangs-reading.raw", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadLoadMarks::getFile().deleteFile();
        auto gate = std::make_shared<Gate>();
        auto engine = std::make_unique<SoundboardEngine> (factoryWithHangingFiles (gate));
        engine->prepareToPlay (rate, blockSize);

        const auto steady = testsupport::writeConstantToneWav ("steady.wav", rate, 4 * (int) rate, 0.25f);
        const auto hanging = writeBytes (c.fileName, juce::MemoryBlock (100, true));
        ASSERT_TRUE (engine->loadPad (0, steady));
        engine->triggerPad (0);

        EXPECT_EQ (engine->loadPad (1, hanging), c.loads);
        engine->triggerPad (1);

        // The steady pad streams for all of its four seconds, well past the second its
        // head holds; preparing again half-way through does not wait for the reader.
        // The pad whose read-ahead hangs plays its head, then silence.
        const auto starved = playSteadyPad (*engine, 4 * (int) rate - blockSize,
                                            [&engine] { engine->prepareToPlay (rate, blockSize); });
        EXPECT_EQ (starved, 0);

        if (c.loads)
        {
            // A late read is no bad file: the pad keeps its sample, and the file is
            // noted as not finished loading while the read has not come back.
            EXPECT_TRUE (engine->padHasSample (1));
            EXPECT_TRUE (engine->getPadProblem (1).isEmpty());
            EXPECT_TRUE (waitFor ([&hanging] { return marksHold (hanging); }, 5000));
        }
        else
        {
            // The open was given up and says why.
            EXPECT_FALSE (engine->padHasSample (1));
            EXPECT_EQ (engine->getPadProblem (1), juce::String (SoundboardEngine::stuckReaderProblem));
            EXPECT_EQ (engine->getPadUnloadedPath (1), hanging.getFullPathName());
            EXPECT_TRUE (engine->getPadPath (1).isEmpty());
        }

        // The pad takes another file at once, which cancels the hanging reader; its
        // thread ends at its next read and clears what it noted.
        ASSERT_TRUE (engine->loadPad (1, steady));
        EXPECT_TRUE (engine->getPadProblem (1).isEmpty());
        EXPECT_TRUE (waitFor ([] { return countReaderThreads() == 2; }, 2000)) << countReaderThreads();
        EXPECT_TRUE (waitFor ([&hanging] { return ! marksHold (hanging); }, 2000));
        engine.reset();
        EXPECT_EQ (countReaderThreads(), 0);

        gate->release();
    }
}

TEST_F (PadContainment, ALateReadAheadPlaysOnOnceItsReadComesBack)
{
    // Four seconds of a constant 0.25 whose first read-ahead waits a second and a half.
    const auto stalling = testsupport::writeConstantToneWav ("stalls.wav", rate, 4 * (int) rate, 0.25f);
    listPads ({ stalling.getFullPathName() });

    auto formats = std::make_shared<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    const auto stallsOnce = [formats] (PadInput& input) -> std::unique_ptr<juce::AudioFormatReader>
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (input.open()));
        return reader != nullptr ? std::make_unique<ReaderThatStallsOnce> (std::move (reader), 1500, input) : nullptr;
    };

    {
        SoundboardEngine engine (stallsOnce);
        engine.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));
        ASSERT_TRUE (engine.padHasSample (0));
        engine.triggerPad (0);

        // Played in real time: the head, silence while the read waits, then every
        // other frame of the sample, none skipped. No block waits for the reader.
        juce::AudioBuffer<float> block (2, blockSize);
        int framesPlayed = 0;
        bool notedWhileLate = false;
        auto slowestBlockMs = 0.0;

        // The bound on blocks only ends a run that has gone wrong: a busy machine may
        // keep the reader waiting longer than the stall, and the pad then plays on later.
        for (int done = 0; done < 60 * (int) rate && engine.isPadPlaying (0); done += blockSize)
        {
            block.clear();
            const auto before = juce::Time::getMillisecondCounterHiRes();
            engine.mixInto (block);
            slowestBlockMs = juce::jmax (slowestBlockMs, juce::Time::getMillisecondCounterHiRes() - before);

            for (int i = 0; i < blockSize; ++i)
                if (juce::approximatelyEqual (block.getSample (0, i), 0.25f))
                    ++framesPlayed;

            if (done < 2 * (int) rate && (done / blockSize) % 16 == 0)
                notedWhileLate = notedWhileLate || marksHold (stalling);

            std::this_thread::sleep_for (std::chrono::microseconds (1333));
        }

        EXPECT_EQ (framesPlayed, 4 * (int) rate);
        EXPECT_FALSE (engine.isPadPlaying (0));
        EXPECT_TRUE (engine.padHasSample (0));
        EXPECT_TRUE (engine.getPadProblem (0).isEmpty());
        EXPECT_LT (slowestBlockMs, 500.0) << "a block waited for the stalled read";

        // Noted while it was late, and no longer once it came back.
        EXPECT_TRUE (notedWhileLate);
        EXPECT_TRUE (waitFor ([&stalling] { return ! marksHold (stalling); }, 2000));
    }

    // The next start loads it as ever.
    SoundboardEngine engine;
    engine.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (testsupport::waitForPadLoads (engine));
    EXPECT_TRUE (engine.padHasSample (0));
    EXPECT_TRUE (engine.getPadProblem (0).isEmpty());
}

TEST_F (PadContainment, APadWhoseFileStoppedAnsweringLoadsOnceItAnswersAgain)
{
    // The first open of the file waits three seconds for its device, and no read comes
    // back meanwhile (the wait cannot be cancelled); later opens find it spun up.
    const auto horn = testsupport::writeConstantToneWav ("horn.wav", rate, 4800, 0.25f);
    listPads ({ horn.getFullPathName() });

    auto opens = std::make_shared<std::atomic<int>>(0);
    auto formats = std::make_shared<juce::AudioFormatManager>();
    formats->registerBasicFormats();

    SoundboardEngine engine ([opens, formats] (PadInput& input) -> std::unique_ptr<juce::AudioFormatReader>
    {
        if (opens->fetch_add (1) == 0)
            juce::Thread::sleep (3000);

        return std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (input.open()));
    });

    engine.prepareToPlay (rate, blockSize);

    // Given up after two seconds without an answer, and said so...
    ASSERT_TRUE (waitFor ([&engine] { return engine.getPadProblem (0).isNotEmpty(); }, 5000));
    EXPECT_EQ (engine.getPadProblem (0), juce::String (SoundboardEngine::stuckReaderProblem));
    EXPECT_FALSE (engine.padHasSample (0));

    // ...then loaded by itself once the device has answered, leaving no mark.
    ASSERT_TRUE (waitFor ([&engine] { return engine.padHasSample (0); }, 5000));
    EXPECT_TRUE (testsupport::waitForPadLoads (engine));
    EXPECT_TRUE (engine.getPadProblem (0).isEmpty());
    EXPECT_EQ (engine.getPadPath (0), horn.getFullPathName());
    EXPECT_EQ (opens->load(), 2);
    EXPECT_FALSE (PadLoadMarks::getFile().existsAsFile());
}

TEST_F (PadContainment, AFileThatDoesNotGiveItsLengthLoadsAtOnceAndPlaysOn)
{
    // A FLAC file of 300,000 frames of eight seconds each whose header gives no total:
    // counting its frames would decode for longer than any open may take.
    const auto file = writeBytes ("no total.flac", testsupport::padfiles::flacOfConstantFrames (300000));

    SoundboardEngine engine;
    ASSERT_TRUE (engine.loadPad (0, file));
    engine.prepareToPlay (8000.0, blockSize);
    engine.triggerPad (0);

    // Three seconds of the constant the frames hold, well past the second in memory.
    // A busy machine may keep the reader late for a moment: the pad then waits in
    // silence and plays on, so the blocks go on until three seconds have played.
    juce::AudioBuffer<float> block (2, blockSize);
    int framesPlayed = 0;

    for (int done = 0; framesPlayed < 3 * 8000 && done < 60 * 8000; done += blockSize)
    {
        block.clear();
        engine.mixInto (block);

        for (int i = 0; i < blockSize; ++i)
            if (juce::approximatelyEqual (block.getSample (0, i), 1000.0f / 32768.0f))
                ++framesPlayed;

        std::this_thread::sleep_for (std::chrono::milliseconds (8));
    }

    EXPECT_EQ (framesPlayed, 3 * 8000);
    EXPECT_TRUE (engine.isPadPlaying (0));
}

TEST_F (PadContainment, NoReaderThreadOutlivesItsEngine)
{
    // A long file still opening (a FLAC whose length is not in its header), as a host
    // builds and destroys a processor at once; then readers hanging in an open and in
    // a read-ahead, and a load under way, as the window's loader and the soundboard
    // close. Every reader thread has ended by the time the engine is gone.
    const auto longFlac = writeBytes ("long.flac", testsupport::padfiles::flacOfConstantFrames (200000));
    const auto opening = writeBytes ("hangs-opening.raw", juce::MemoryBlock (100, true));
    const auto reading = writeBytes ("hangs-reading.raw", juce::MemoryBlock (100, true));

    listPads ({ longFlac.getFullPathName() });

    const auto processorOutcome = testsupport::runInChildProcess ([]
    {
        for (int round = 0; round < 5; ++round)
        {
            auto processor = std::make_unique<ZorvikAudioProcessor>();
            processor->prepareToPlay (rate, blockSize);

            while (countReaderThreads() == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            processor.reset();

            if (countReaderThreads() != 0)
                return 20 + round;
        }

        return 0;
    }, std::chrono::seconds (10));

    EXPECT_TRUE (processorOutcome.finished) << "still closing at the deadline";
    EXPECT_EQ (processorOutcome.signal, 0);
    EXPECT_EQ (processorOutcome.exitCode, 0);

    listPads ({ "", "", opening.getFullPathName() });

    const auto engineOutcome = testsupport::runInChildProcess ([&opening, &reading]
    {
        auto gate = std::make_shared<Gate>();
        auto engine = std::make_unique<SoundboardEngine> (factoryWithHangingFiles (gate));
        engine->prepareToPlay (rate, blockSize);

        if (! engine->loadPad (0, reading))
            return 10;

        engine->triggerPad (0);
        auto loader = std::make_unique<PadFileLoader> (*engine);

        if (! loader->loadFirstReadable (1, { opening }))
            return 11;

        while (! engine->isPadLoading (1))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        loader.reset();
        engine.reset();
        return countReaderThreads() == 0 ? 0 : 12;
    }, std::chrono::seconds (4));

    EXPECT_TRUE (engineOutcome.finished) << "still closing at the deadline";
    EXPECT_EQ (engineOutcome.signal, 0);
    EXPECT_EQ (engineOutcome.exitCode, 0);
}

TEST_F (PadContainment, ALookAtAFileThatDoesNotAnswerNeitherHoldsTheCloseNorCrashesAfterIt)
{
    // The look at a pad file's path (is it there, is it a regular file, how long) waits
    // three seconds for its device, as a stat on a dead network mount does, and nothing
    // can cut it short. The soundboard and the window's loader close while it waits:
    // they are back within the second they promise and a little more, and when the
    // look returns into the process nothing is under it.
    struct Case
    {
        const char* what;
        bool listed;   // in "soundboard.json"; otherwise a pad the window loads
    };

    const Case cases[] {
        { "a pad listed at the start",  true },
        { "a pad the window loads",     false },
    };

    const auto slow = testsupport::writeConstantToneWav ("slow-look.wav", rate, 4800, 0.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadLoadMarks::getFile().deleteFile();
        listPads (c.listed ? juce::StringArray (slow.getFullPathName()) : juce::StringArray());

        const auto outcome = testsupport::runInChildProcess ([&slow, &c]
        {
            enum { notYet, looking, answered };
            auto look = std::make_shared<std::atomic<int>> (notYet);

            auto engine = std::make_unique<SoundboardEngine> (factoryWithHangingFiles (std::make_shared<Gate>()),
                                                              [look] (const juce::File& file)
            {
                if (file.getFileName() == "slow-look.wav")
                {
                    look->store (looking);
                    std::this_thread::sleep_for (std::chrono::seconds (3));
                    look->store (answered);
                }

                return PadReader::lookAt (file);
            });

            engine->prepareToPlay (rate, blockSize);
            auto loader = std::make_unique<PadFileLoader> (*engine);

            if (! c.listed && ! loader->loadFirstReadable (0, { slow }))
                return 10;

            if (! waitFor ([&look] { return look->load() == looking; }, 2000))
                return 11;

            const auto closing = juce::Time::getMillisecondCounterHiRes();
            loader.reset();
            engine.reset();

            if (juce::Time::getMillisecondCounterHiRes() - closing > 1500.0)
                return 12;

            // The look comes back after everything that asked for it has gone.
            if (! waitFor ([&look] { return look->load() == answered; }, 5000))
                return 13;

            return waitFor ([] { return countReaderThreads() == 0; }, 2000) ? 0 : 14;
        }, std::chrono::seconds (15));

        EXPECT_TRUE (outcome.finished) << "still closing at the deadline";
        EXPECT_EQ (outcome.signal, 0);
        EXPECT_EQ (outcome.exitCode, 0);

        // A file that was only slow leaves no mark: the next start tries it as ever.
        EXPECT_FALSE (marksHold (slow));
    }
}

TEST_F (PadContainment, OnlyAPreparedInstanceReadsItsPads)
{
    // A host scanning plug-ins builds an instance and destroys it without preparing it:
    // not even a look at a listed file, whose device may never answer, so no scan can
    // leave a thread behind. Once prepared, the instance loads its pads.
    const auto horn = testsupport::writeConstantToneWav ("horn.wav", rate, 4800, 0.25f);
    const auto opening = writeBytes ("hangs-opening.raw", juce::MemoryBlock (100, true));
    listPads ({ horn.getFullPathName(), opening.getFullPathName() });

    const auto outcome = testsupport::runInChildProcess ([&horn]
    {
        auto looks = std::make_shared<std::atomic<int>> (0);
        const auto countingLooks = [looks] (const juce::File& file)
        {
            looks->fetch_add (1);
            return PadReader::lookAt (file);
        };

        for (int scan = 0; scan < 3; ++scan)
        {
            SoundboardEngine engine (factoryWithHangingFiles (std::make_shared<Gate>()), countingLooks);
            std::this_thread::sleep_for (std::chrono::milliseconds (200));

            if (looks->load() != 0 || countReaderThreads() != 0)
                return 10;

            // Its pads show their files as coming, as ever.
            if (! engine.isPadLoading (0) || engine.getPadUnloadedPath (0) != horn.getFullPathName())
                return 11;
        }

        auto processor = std::make_unique<ZorvikAudioProcessor>();
        auto& engine = processor->soundboardEngine;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));

        if (countReaderThreads() != 0 || engine.padHasSample (0))
            return 12;

        processor->prepareToPlay (rate, blockSize);

        if (! waitFor ([&engine] { return engine.padHasSample (0); }, 4000))
            return 13;

        return 0;
    }, std::chrono::seconds (20));

    EXPECT_TRUE (outcome.finished) << "still running at the deadline";
    EXPECT_EQ (outcome.signal, 0);
    EXPECT_EQ (outcome.exitCode, 0);
}

TEST_F (PadContainment, AReaderLetGoInsideAReadComesBackSafelyAfterItsEngine)
{
    // The open waits a second and a half in a read that no cancel can end, longer than
    // the engine waits for it as it closes: the thread is let go, comes back after the
    // engine has gone and ends with nothing freed under it.
    const auto horn = testsupport::writeConstantToneWav ("horn.wav", rate, 4800, 0.25f);
    listPads ({ horn.getFullPathName() });

    const auto outcome = testsupport::runInChildProcess ([]
    {
        auto formats = std::make_shared<juce::AudioFormatManager>();
        formats->registerBasicFormats();

        auto engine = std::make_unique<SoundboardEngine> ([formats] (PadInput& input) -> std::unique_ptr<juce::AudioFormatReader>
        {
            juce::Thread::sleep (1500);
            return std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (input.open()));
        });

        engine->prepareToPlay (rate, blockSize);

        while (countReaderThreads() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        engine.reset();

        if (! waitFor ([] { return countReaderThreads() == 0; }, 5000))
            return 10;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        return 0;
    }, std::chrono::seconds (10));

    EXPECT_TRUE (outcome.finished) << "still closing at the deadline";
    EXPECT_EQ (outcome.signal, 0);
    EXPECT_EQ (outcome.exitCode, 0);
}

TEST_F (PadContainment, AGivenUpReaderStopsAtItsNextRead)
{
    // A decoder that reads its file over and over, as one counting the frames of a
    // huge file would. The window's loader closes while it opens, which gives it up.
    const auto endless = writeBytes ("endless.raw", juce::MemoryBlock (1 << 16, true));

    const auto outcome = testsupport::runInChildProcess ([&endless]
    {
        SoundboardEngine engine ([] (PadInput& input) -> std::unique_ptr<juce::AudioFormatReader>
        {
            auto in = input.open();
            char bytes[4096];

            while (in != nullptr && (in->read (bytes, sizeof (bytes)) > 0 || in->setPosition (0)))
            {
            }

            return {};
        });

        auto loader = std::make_unique<PadFileLoader> (engine);

        if (! loader->loadFirstReadable (0, { endless }))
            return 10;

        while (countReaderThreads() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        loader.reset();
        const auto givenUp = juce::Time::getMillisecondCounterHiRes();

        while (countReaderThreads() != 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // It stops at its next read, within milliseconds; the bound leaves room for a
        // busy machine and still tells it from a reader that decodes on for minutes.
        return juce::Time::getMillisecondCounterHiRes() - givenUp < 1000.0 ? 0 : 11;
    }, std::chrono::seconds (4));

    EXPECT_TRUE (outcome.finished) << "the reader went on at the deadline";
    EXPECT_EQ (outcome.signal, 0);
    EXPECT_EQ (outcome.exitCode, 0);
}

TEST_F (PadContainment, EveryDecoderUnwindsOnceItsInputIsCancelledWhereverItsOpenStalls)
{
    // Each format's open and first read-ahead, with one of its reads waiting for a
    // device that answers only after the reader has been given up (a read the system
    // is in cannot be cancelled): once that read returns, the decoder unwinds and its
    // thread ends, at every read. In a process of its own, which ends a thread that
    // would not.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto flac = pf::flacFile (2, 16, 8000, 12000);

    struct Case
    {
        const char* what;
        const char* name;
        juce::MemoryBlock bytes;
    };

    const Case cases[] {
        { "WAV",                        "a.wav",  pf::writtenBy (wav, 2, 16, 8000, 12000) },
        { "AIFF",                       "a.aiff", pf::writtenBy (aiff, 2, 16, 8000, 12000) },
        { "FLAC",                       "a.flac", flac },
        { "FLAC not giving its length", "b.flac", pf::flacWithoutTotal (flac) },
        { "Ogg Vorbis",                 "a.ogg",  pf::oggFile (2, 44100, 3 * 44100) },
        { "chained Ogg Vorbis",         "b.ogg",  pf::oggChain (pf::oggFile (2, 8000, 12000), pf::oggFile (2, 8000, 12000)) },
        { "MP3",                        "a.mp3",  pf::mp3OfSilentFrames (100) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeBytes (c.name, c.bytes);

        // The reads of an open that nothing holds up.
        const auto counting = std::make_shared<Device>();
        {
            PadInput input (file, through (counting));
            ASSERT_NE (openAndReadAhead (input), nullptr);
        }

        const auto reads = counting->reads.load();

        const auto outcome = testsupport::runInChildProcess ([&file, reads]
        {
            for (int stallAt = 1; stallAt <= reads; ++stallAt)
            {
                const auto device = std::make_shared<Device>();
                device->stallAt = stallAt;
                const auto input = std::make_shared<PadInput> (file, through (device));
                const auto ended = std::make_shared<std::atomic<bool>> (false);

                std::thread reader ([input, ended]
                {
                    openAndReadAhead (*input);
                    ended->store (true);
                });

                waitFor ([&device, &ended] { return device->stalled || ended->load(); }, 5000);
                input->cancel();
                device->letGo = true;

                if (! waitFor ([&ended] { return ended->load(); }, 5000))
                {
                    reader.detach();
                    return juce::jmin (stallAt, 255);
                }

                reader.join();
            }

            return 0;
        }, std::chrono::seconds (60));

        EXPECT_TRUE (outcome.finished) << "still running at the deadline";
        EXPECT_EQ (outcome.signal, 0);
        EXPECT_EQ (outcome.exitCode, 0) << "went on after read " << outcome.exitCode << " of " << reads << " came back";
    }
}

TEST_F (PadContainment, AFileThatCannotBeReadPastAPointEndsThere)
{
    // Thirty seconds that cannot be read past a quarter of their bytes once they play,
    // the device failing from there on or the file cut short there: the sample ends
    // about there, as at its end, and does not play silence to the length its header
    // gave, or for ever. The reader and the renderer take turns, with no clock.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    constexpr int fileRate = 8000;
    constexpr int frames = 30 * fileRate;
    const auto flac = pf::flacFile (1, 16, fileRate, frames);
    constexpr int mp3Frames = 30 * 44100 / pf::mp3SamplesPerFrame;

    struct Case
    {
        const char* what;
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 frames;
    };

    const Case cases[] {
        { "WAV",                        "a.wav",  pf::writtenBy (wav, 1, 16, fileRate, frames),  frames },
        { "AIFF",                       "a.aiff", pf::writtenBy (aiff, 1, 16, fileRate, frames), frames },
        { "FLAC",                       "a.flac", flac,                                          frames },
        { "FLAC not giving its length", "b.flac", pf::flacWithoutTotal (flac),                   frames },
        { "Ogg Vorbis",                 "a.ogg",  pf::oggFile (1, fileRate, frames),             frames },
        { "MP3",                        "a.mp3",  pf::mp3OfSilentFrames (mp3Frames),             mp3Frames * pf::mp3SamplesPerFrame },
    };

    for (const auto& c : cases)
    {
        for (const auto cutShort : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (cutShort ? ", cut short" : ", failing"));
            const auto file = writeBytes (c.name, c.bytes);
            const auto device = std::make_shared<Device>();
            PadInput input (file, through (device));
            const auto stream = openStream (input);
            ASSERT_NE (stream, nullptr);

            const auto stopsAt = file.getSize() / 4;

            if (cutShort)
                ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) stopsAt), 0);
            else
                device->failFrom = stopsAt;

            juce::AudioBuffer<float> block (2, 512);

            for (juce::int64 played = 0; played < 4 * c.frames && ! stream->isAtEnd();)
            {
                while (stream->readAhead())
                {
                }

                played += juce::jmax (1, stream->read (block.getArrayOfWritePointers(), 2, block.getNumSamples()));
            }

            EXPECT_TRUE (stream->isAtEnd());
            EXPECT_LT (stream->getLength(), c.frames / 2);
            EXPECT_GT (stream->getLength(), c.frames / 8) << "what was read before plays";
        }
    }
}

TEST_F (PadContainment, ALoadThatNeverFinishedIsLeftAloneUntilTheUserLoadsItAgain)
{
    const auto horn = testsupport::writeConstantToneWav ("horn.wav", rate, 4800, 0.25f);
    const auto steady = testsupport::writeConstantToneWav ("steady.wav", rate, 4800, 0.25f);
    listPads ({ "", "", horn.getFullPathName(), steady.getFullPathName() });

    // A program killed while its reader of horn.wav was still at work.
    const auto killed = testsupport::runInChildProcess ([&horn]
    {
        auto gate = std::make_shared<Gate>();
        auto formats = std::make_shared<juce::AudioFormatManager>();
        formats->registerBasicFormats();

        SoundboardEngine engine ([gate, formats, horn] (PadInput& input) -> std::unique_ptr<juce::AudioFormatReader>
        {
            if (input.getFile() == horn)
                gate->pass (input);

            return std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (input.open()));
        });

        engine.prepareToPlay (rate, blockSize);

        // Killed once the other pad has loaded, while horn.wav is still being read.
        while (! (engine.padHasSample (3) && PadLoadMarks::getFile().existsAsFile()))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ::raise (SIGKILL);
        return 0;
    }, std::chrono::seconds (20));

    ASSERT_TRUE (killed.finished);
    ASSERT_EQ (killed.signal, SIGKILL);

    // The next starts skip it, and say why; the other pad loads as ever.
    for (int start = 0; start < 2; ++start)
    {
        SoundboardEngine engine;
        engine.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));
        EXPECT_FALSE (engine.padHasSample (2));
        EXPECT_EQ (engine.getPadProblem (2), juce::String (SoundboardEngine::unfinishedLoadProblem));
        EXPECT_EQ (engine.getPadUnloadedPath (2), horn.getFullPathName());
        EXPECT_TRUE (engine.padHasSample (3));
    }

    EXPECT_EQ (juce::JSON::parse (SoundboardEngine::getSettingsFile().loadFileAsString())[2]["path"].toString(),
               horn.getFullPathName()) << "the assignment is kept";

    // Loaded by hand it loads, and from then on by itself again.
    {
        SoundboardEngine engine;
        engine.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));
        ASSERT_TRUE (engine.loadPad (2, horn));
        EXPECT_TRUE (engine.getPadProblem (2).isEmpty());
    }

    SoundboardEngine engine;
    engine.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (testsupport::waitForPadLoads (engine));
    EXPECT_TRUE (engine.padHasSample (2));
    EXPECT_FALSE (PadLoadMarks::getFile().existsAsFile());
}

TEST_F (PadContainment, OnlyMarksOfRunsThatEndedAreLeftOver)
{
    const auto horn = testsupport::writeConstantToneWav ("horn.wav", rate, 4800, 0.25f);
    listPads ({ horn.getFullPathName() });

    struct Case
    {
        const char* what;
        int pid;
        juce::String host;   // empty: a mark that names no machine, read as this one's
        bool skipped;
    };

    // A process id no process of this machine has.
    int freePid = 4194303;

    while (freePid > 2 && ! (::kill ((pid_t) freePid, 0) != 0 && errno == ESRCH))
        --freePid;

    const auto thisMachine = juce::SystemStats::getComputerName();

    // A process that exists and is not ours (init) may be loading the file right now,
    // and so may one on another machine sharing the settings folder, whatever its id
    // means here.
    const Case cases[] {
        { "another program, still running",            1,                {},                  false },
        { "an earlier run that had this process id",   (int) ::getpid(), {},                  true },
        { "a program on this machine that ended",      freePid,          thisMachine,         true },
        { "a program on another machine",              freePid,          thisMachine + "-2",  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto record = std::make_unique<juce::DynamicObject>();
        record->setProperty ("path", horn.getFullPathName());
        record->setProperty ("pid", c.pid);
        record->setProperty ("run", "an earlier run");

        if (c.host.isNotEmpty())
            record->setProperty ("host", c.host);

        testsupport::writeFile (PadLoadMarks::getFile(), juce::JSON::toString (juce::var (juce::Array<juce::var> { juce::var (record.release()) })));

        SoundboardEngine engine;
        engine.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (testsupport::waitForPadLoads (engine));
        EXPECT_EQ (engine.padHasSample (0), ! c.skipped);
        EXPECT_EQ (engine.getPadProblem (0).isNotEmpty(), c.skipped);
    }
}

TEST_F (PadContainment, TwoProcessesKeepEachOthersMarks)
{
    // Two processes start at the same moment, as two instances of the plug-in in a
    // host's separate processes or the standalone beside a DAW, the first time either
    // runs (no settings folder yet).
    const auto inTwoProcesses = [] (const std::function<int (int)>& work)
    {
        const auto startAt = juce::Time::getMillisecondCounter() + 300;
        const auto atTheStart = [startAt, &work] (int process)
        {
            return [startAt, &work, process]
            {
                while (juce::Time::getMillisecondCounter() < startAt) {}
                return work (process);
            };
        };

        for (const auto& outcome : testsupport::runInChildProcesses ({ atTheStart (0), atTheStart (1) }, std::chrono::seconds (60)))
        {
            EXPECT_TRUE (outcome.finished);
            EXPECT_EQ (outcome.signal, 0);
            EXPECT_EQ (outcome.exitCode, 0);
        }
    };

    // Marks set one at a time by both are all there afterwards (left over, since both
    // processes have ended). A busy machine may keep one process waiting for the
    // other's lock past the wait, and that mark is then left out as it says: it is
    // set again, so only a mark lost by the two writing over each other is missing.
    inTwoProcesses ([] (int process)
    {
        for (int i = 0; i < 200; ++i)
            while (! PadLoadMarks::begin (juce::StringArray ("/pads/" + juce::String (process) + "/" + juce::String (i) + ".wav")))
            {
            }

        return 0;
    });

    EXPECT_EQ (PadLoadMarks::findLeftOver().size(), 400);
    PadLoadMarks::getFile().deleteFile();

    // Twelve pads loading in each, forty times: every load finishes, no mark is left
    // behind, and the next start skips nothing.
    juce::StringArray paths;

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        paths.add (testsupport::writeConstantToneWav ("pad" + juce::String (pad) + ".wav", rate, 4800, 0.25f).getFullPathName());

    listPads (paths);

    inTwoProcesses ([] (int)
    {
        for (int round = 0; round < 40; ++round)
        {
            SoundboardEngine engine;
            engine.prepareToPlay (rate, blockSize);

            if (! testsupport::waitForPadLoads (engine))
                return 10;
        }

        return 0;
    });

    EXPECT_FALSE (PadLoadMarks::getFile().existsAsFile()) << PadLoadMarks::getFile().loadFileAsString();

    SoundboardEngine engine;
    engine.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (testsupport::waitForPadLoads (engine));

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        EXPECT_TRUE (engine.padHasSample (pad)) << pad;
}

TEST_F (PadContainment, AProcessThatHoldsTheMarksLockDelaysAMarkOnlyBriefly)
{
    // One process takes the lock and keeps it for six seconds, as one stopped in a
    // debugger would; the other's marks wait for it about a second, then go without.
    const auto lockFile = PadLoadMarks::getFile().getSiblingFile (PadLoadMarks::getFile().getFileName() + ".lock");
    lockFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (lockFile.replaceWithText ({}));

    const auto holdsTheLock = [&lockFile]
    {
        const auto descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR);

        if (descriptor < 0 || ::flock (descriptor, LOCK_EX) != 0)
            return 1;

        std::this_thread::sleep_for (std::chrono::seconds (6));
        return 0;
    };

    const auto marks = []
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        PadLoadMarks::begin (juce::StringArray ("/pads/held.wav"));
        PadLoadMarks::finish (juce::StringArray ("/pads/held.wav"));
        return juce::Time::getMillisecondCounterHiRes() - start < 4000.0 ? 0 : 10;
    };

    for (const auto& outcome : testsupport::runInChildProcesses ({ holdsTheLock, marks }, std::chrono::seconds (30)))
    {
        EXPECT_TRUE (outcome.finished);
        EXPECT_EQ (outcome.signal, 0);
        EXPECT_EQ (outcome.exitCode, 0);
    }

    EXPECT_FALSE (PadLoadMarks::getFile().existsAsFile());
}

TEST_F (PadContainment, DamagedFilesLoadPlayRestartAndCloseWithinADeadline)
{
    struct Case
    {
        const char* what;
        juce::File file;
    };

    const Case cases[] {
        { "FLAC with a garbage seek table and no frames", writeBytes ("seek table.flac", flacWithGarbageSeekTable()) },
        { "a legal three-second WAV",                     testsupport::writeConstantToneWav ("legal.wav", rate, 3 * (int) rate, 0.25f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadLoadMarks::getFile().deleteFile();
        listPads ({ c.file.getFullPathName() });

        // Built as a host builds it, the pad listed in "soundboard.json"; a second of
        // play, a restart from the pad's start, a little more, and closing.
        const auto outcome = testsupport::runInChildProcess ([]
        {
            auto processor = std::make_unique<ZorvikAudioProcessor>();
            auto& engine = processor->soundboardEngine;
            engine.prepareToPlay (rate, blockSize);

            if (! testsupport::waitForPadLoads (engine, std::chrono::seconds (4)))
                return 10;

            engine.triggerPad (0);
            juce::AudioBuffer<float> block (2, blockSize);

            for (int done = 0; done < (int) (1.25 * rate); done += blockSize)
            {
                if (done / blockSize == (int) rate / blockSize)
                    engine.triggerPad (0);

                block.clear();
                engine.mixInto (block);

                if (! std::isfinite (block.getMagnitude (0, blockSize)))
                    return 11;

                std::this_thread::sleep_for (std::chrono::microseconds (1000));
            }

            processor.reset();
            return 0;
        }, std::chrono::seconds (8));

        EXPECT_TRUE (outcome.finished) << "still running at the deadline";
        EXPECT_EQ (outcome.signal, 0);
        EXPECT_EQ (outcome.exitCode, 0);
    }
}
