#include <benchmark/benchmark.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"

#include <cstdlib>
#include <filesystem>

// CPU cost of the processing call at 48 kHz stereo in 128-sample blocks. The
// "cpu_per_audio_second" counter is the CPU time one second of audio costs, so 0.02
// means 2 % of one core.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    void setParameter (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        if (auto* p = processor.apvts.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void runProcessBlock (benchmark::State& state, const std::function<void (ZorvikAudioProcessor&)>& configure)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ZorvikAudioProcessor processor;
        configure (processor);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (42);

        for (auto _ : state)
        {
            state.PauseTiming();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            state.ResumeTiming();

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        state.counters["cpu_per_audio_second"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

static void BM_ProcessBlock_Defaults (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor&) {});
}
BENCHMARK (BM_ProcessBlock_Defaults)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // Never touch the real user's settings folder from a benchmark either.
    auto home = std::filesystem::temp_directory_path() / "zorvik-bench-home";
    std::filesystem::create_directories (home);
    ::setenv ("HOME", home.c_str(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
