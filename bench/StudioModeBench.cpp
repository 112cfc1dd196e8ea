#include <benchmark/benchmark.h>

#include "engine/PluginProcessor.h"

// CPU cost of the processing call in Studio Mode (linear-phase Character equaliser),
// at 48 kHz stereo in 128-sample blocks. "cpu_per_audio_second" is the CPU time one
// second of audio costs, so 0.02 means 2 % of one core.

static void BM_ProcessBlock_StudioMode (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    juce::ScopedJuceInitialiser_GUI juce;
    ZorvikAudioProcessor processor;
    processor.setQualityMode (1);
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

    // The mode is a saved setting: leave it as the other benchmarks expect it.
    processor.setQualityMode (0);
}
BENCHMARK (BM_ProcessBlock_StudioMode)->Unit (benchmark::kMicrosecond);
