#include <benchmark/benchmark.h>

#include "engine/soundboard/SoundboardEngine.h"

#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

// What it costs to build a soundboard whose twelve pads hold long samples, until every
// pad is ready to play: the pads load in the background, so a host building an
// instance waits for none of it, but the performer waits for all of it.

namespace
{
    juce::File benchSampleFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bench-samples");
    }

    /** A ten-minute 16-bit stereo WAV at 48 kHz. Its samples are a hole in the file,
        which reads as silence without taking disk space; decoding costs the same. */
    juce::File writeLongWav (const juce::String& name)
    {
        const auto file = benchSampleFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();

        juce::MemoryBlock bytes;
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (bytes, false), 48000.0, 2, 16, {}, 0));
        writer.reset();   // writes a header for no samples

        const juce::int64 dataBytes = 600LL * 48000 * 4;
        auto* raw = static_cast<char*> (bytes.getData());
        const auto riffSize = (juce::uint32) (bytes.getSize() - 8 + (size_t) dataBytes);
        std::memcpy (raw + 4, &riffSize, 4);
        const auto dataSize = (juce::uint32) dataBytes;
        std::memcpy (raw + bytes.getSize() - 4, &dataSize, 4);

        file.replaceWithData (bytes.getData(), bytes.getSize());
        [[maybe_unused]] const auto ok = ::truncate (file.getFullPathName().toRawUTF8(), (off_t) (bytes.getSize() + (size_t) dataBytes));
        return file;
    }

    /** A two-minute Ogg Vorbis file of a tone. */
    juce::File writeOgg (const juce::String& name)
    {
        const auto file = benchSampleFolder().getChildFile (name);

        if (file.existsAsFile())
            return file;

        file.getParentDirectory().createDirectory();
        constexpr int length = 120 * 48000;
        juce::AudioBuffer<float> tone (2, 48000);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (ch, i, 0.3f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / 48000.0f));

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::OggVorbisAudioFormat().createWriterFor (
            new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 5));

        for (int done = 0; done < length; done += tone.getNumSamples())
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());

        return file;
    }

    void writeSettingsListing (const juce::Array<juce::File>& files)
    {
        juce::Array<juce::var> records;

        for (const auto& file : files)
        {
            auto record = std::make_unique<juce::DynamicObject>();
            record->setProperty ("path", file.getFullPathName());
            records.add (juce::var (record.release()));
        }

        SoundboardEngine::getSettingsFile().getParentDirectory().createDirectory();
        SoundboardEngine::getSettingsFile().replaceWithText (juce::JSON::toString (juce::var (records)));
    }

    void runConstruction (benchmark::State& state, const juce::Array<juce::File>& files)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            writeSettingsListing (files);
            state.ResumeTiming();

            // The listed pads load once the engine is prepared, as a host's instance does.
            auto engine = std::make_unique<SoundboardEngine>();
            engine->prepareToPlay (48000.0, 512);
            benchmark::DoNotOptimize (engine.get());

            for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
                while (engine->isPadLoading (pad))
                    std::this_thread::yield();

            state.PauseTiming();
            engine.reset();
            state.ResumeTiming();
        }
    }
} // namespace

static void BM_Soundboard_TwelveTenMinuteWavPads (benchmark::State& state)
{
    juce::Array<juce::File> files;

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        files.add (writeLongWav ("long-" + juce::String (pad) + ".wav"));

    runConstruction (state, files);
}
BENCHMARK (BM_Soundboard_TwelveTenMinuteWavPads)->Unit (benchmark::kMillisecond);

static void BM_Soundboard_TwelveOggPads (benchmark::State& state)
{
    juce::Array<juce::File> files;

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        files.add (writeOgg ("tone.ogg"));

    runConstruction (state, files);
}
BENCHMARK (BM_Soundboard_TwelveOggPads)->Unit (benchmark::kMillisecond);
