#include <benchmark/benchmark.h>

#include "engine/effects/CharacterEq.h"
#include "engine/effects/CombReverb.h"
#include "engine/effects/HalfBandOversampler.h"
#include "engine/effects/LinearPhaseEqualizer.h"
#include "engine/effects/OutputLimiter.h"
#include "engine/effects/PartitionedConvolver.h"
#include "engine/effects/PitchShifter.h"
#include "engine/effects/TextureSaturator.h"
#include "engine/effects/TempoDelay.h"
#include "engine/effects/WetCutFilter.h"

// CPU cost of single units at 48 kHz stereo in 128-sample blocks, fed with noise, so a
// change to one unit can be measured without the rest of the chain around it.

namespace
{
    constexpr double unitSampleRate = 48000.0;
    constexpr int unitBlockSize = 128;

    juce::AudioBuffer<float> noiseBlock()
    {
        juce::AudioBuffer<float> buffer (2, unitBlockSize);
        juce::Random random (42);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < unitBlockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

        return buffer;
    }

    template <typename Unit>
    void runUnit (benchmark::State& state, Unit& unit, bool silentInput)
    {
        const auto input = noiseBlock();
        juce::AudioBuffer<float> buffer (2, unitBlockSize);

        for (auto _ : state)
        {
            if (silentInput)
                buffer.clear();
            else
                buffer.makeCopyOf (input, true);

            unit.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        const auto audioSeconds = (double) state.iterations() * unitBlockSize / unitSampleRate;
        state.counters["cpu_per_audio_second"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

static void BM_Unit_CombReverb (benchmark::State& state)
{
    CombReverb reverb;
    reverb.prepare (unitSampleRate);
    reverb.setRoomSize (0.8f);
    reverb.setTone (2.0f, -3.0f);
    runUnit (state, reverb, false);
}
BENCHMARK (BM_Unit_CombReverb)->Unit (benchmark::kMicrosecond);

// A reverb whose send is switched off: once its tail has died away it should cost next to nothing.
static void BM_Unit_CombReverbSilent (benchmark::State& state)
{
    CombReverb reverb;
    reverb.prepare (unitSampleRate);
    runUnit (state, reverb, true);
}
BENCHMARK (BM_Unit_CombReverbSilent)->Unit (benchmark::kMicrosecond);

// The Atmosphere echo at an eighth note of 120 BPM, as a ping-pong.
static void BM_Unit_TempoDelay (benchmark::State& state)
{
    TempoDelay delay;
    delay.prepare (unitSampleRate);
    delay.setDelaySamples (12000.0f);
    delay.setStereo (true);
    runUnit (state, delay, false);
}
BENCHMARK (BM_Unit_TempoDelay)->Unit (benchmark::kMicrosecond);

// The wet cuts at their widest, as a reverb or echo send passes them by default.
static void BM_Unit_WetCutFilter (benchmark::State& state)
{
    WetCutFilter filter;
    filter.prepare (unitSampleRate);
    runUnit (state, filter, false);
}
BENCHMARK (BM_Unit_WetCutFilter)->Unit (benchmark::kMicrosecond);

static void BM_Unit_PitchShifter (benchmark::State& state)
{
    PitchShifter shifter;
    shifter.prepare (unitSampleRate);
    shifter.setSemitones (5.0f);
    shifter.setMix (50.0f);
    runUnit (state, shifter, false);
}
BENCHMARK (BM_Unit_PitchShifter)->Unit (benchmark::kMicrosecond);

// The equaliser at a typical voice setting: both cuts and all three bands in use.
static void BM_Unit_CharacterEq (benchmark::State& state)
{
    CharacterEq eq;
    eq.prepare (unitSampleRate);
    eq.setLowGain (3.0f);
    eq.setMidGain (-2.0f);
    eq.setHighGain (4.0f);
    eq.setLowCut (0.2f);
    eq.setHighCut (0.95f);
    runUnit (state, eq, false);
}
BENCHMARK (BM_Unit_CharacterEq)->Unit (benchmark::kMicrosecond);

// Studio Mode's 1023-tap FIR on both channels, with no delay of its own.
static void BM_Unit_PartitionedConvolver (benchmark::State& state)
{
    constexpr int numTaps = 1023;
    juce::Random random (7);
    std::vector<float> taps (numTaps);

    for (auto& tap : taps)
        tap = (random.nextFloat() - 0.5f) * 0.05f;

    PartitionedConvolver convolver;
    convolver.prepare (unitSampleRate, numTaps);
    convolver.setTaps (taps.data(), numTaps);

    struct Adapter
    {
        PartitionedConvolver& convolver;

        void process (juce::AudioBuffer<float>& buffer) noexcept
        {
            convolver.process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
        }
    } adapter { convolver };

    runUnit (state, adapter, false);
}
BENCHMARK (BM_Unit_PartitionedConvolver)->Unit (benchmark::kMicrosecond);

// One design of Studio Mode's FIR from a voice setting: what a change costs the design
// thread, and the audio thread when the mode is entered or a render changes a setting.
static void BM_LinearPhaseDesign (benchmark::State& state)
{
    const CharacterEq::Design design { unitSampleRate, 3, -7.0f, 5.0f, 9.0f, 50.0f, 15000.0f };

    for (auto _ : state)
    {
        auto taps = LinearPhaseEqualizer::designImpulseResponse (design, unitSampleRate);
        benchmark::DoNotOptimize (taps.getReadPointer (0));
    }
}
BENCHMARK (BM_LinearPhaseDesign)->Unit (benchmark::kMicrosecond);

// The Control module's way to twice the rate and back, with nothing in between.
static void BM_Unit_HalfBandOversampler (benchmark::State& state)
{
    struct RoundTrip
    {
        HalfBandOversampler oversampler;

        void process (juce::AudioBuffer<float>& buffer)
        {
            auto block = juce::dsp::AudioBlock<float> (buffer);
            oversampler.processSamplesUp (block);
            oversampler.processSamplesDown (block);
        }
    };

    RoundTrip roundTrip;
    roundTrip.oversampler.initProcessing (unitBlockSize);
    runUnit (state, roundTrip, false);
}
BENCHMARK (BM_Unit_HalfBandOversampler)->Unit (benchmark::kMicrosecond);

// Texture's waveshaper at its heaviest type, fully on.
static void BM_Unit_TextureSaturator (benchmark::State& state)
{
    TextureSaturator saturator;
    saturator.prepare (unitSampleRate, unitBlockSize);
    saturator.setType (2);
    saturator.setAmount (100.0f);
    runUnit (state, saturator, false);
}
BENCHMARK (BM_Unit_TextureSaturator)->Unit (benchmark::kMicrosecond);

// The output limiter runs in every block whatever the settings: the largest part of
// what the plug-in costs with every module off. On noise its envelope moves at every
// sample; on silence, once the envelope rests, it has nothing to follow.
static void BM_Unit_OutputLimiter (benchmark::State& state)
{
    OutputLimiter limiter;
    limiter.prepare (unitSampleRate);
    runUnit (state, limiter, state.range (0) != 0);
}
BENCHMARK (BM_Unit_OutputLimiter)->Arg (0)->Arg (1)->ArgName ("silent")->Unit (benchmark::kMicrosecond);
