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

        // The quality mode is a saved setting: leave it as the next case expects it.
        processor.setQualityMode (0);
    }
} // namespace

static void BM_ProcessBlock_Defaults (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor&) {});
}
BENCHMARK (BM_ProcessBlock_Defaults)->Unit (benchmark::kMicrosecond);

// Every voice module and every Stage effect on, each at a middle setting: the most the
// chain can cost in Live mode.
static void BM_ProcessBlock_EverythingOn (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        using namespace ParamIDs;

        for (auto* id : { control_active, character_active, power_active, motion_active, atmosphere_active,
                          atmosphere_reverb_on, atmosphere_delay_on,
                          stage_megaphone_on, stage_telephone_on, stage_super_reverb_on, stage_pitch_stereo_on,
                          stage_chipmunk_on, stage_spooky_on, stage_male_to_female_on, stage_female_to_male_on })
            setParameter (processor, id, 1.0f);

        for (auto* id : { control_gate_amount, control_compressor_macro, control_color_amount, control_deesser_amount,
                          character_air_gain, atmosphere_reverb_amount, atmosphere_reverb_ducking,
                          atmosphere_delay_amount, atmosphere_delay_ducking, power_amount, motion_amount,
                          stage_megaphone_amount, stage_telephone_amount, stage_super_reverb_amount,
                          stage_pitch_stereo_amount, stage_chipmunk_amount, stage_spooky_amount,
                          stage_male_to_female_amount, stage_female_to_male_amount })
            setParameter (processor, id, 50.0f);

        setParameter (processor, character_low_gain, 3.0f);
        setParameter (processor, character_mid_gain, -2.0f);
        setParameter (processor, character_high_gain, 4.0f);
        setParameter (processor, character_low_cut, 0.2f);
        setParameter (processor, character_high_cut, 0.8f);
        setParameter (processor, atmosphere_reverb_decay, 3.0f);
        setParameter (processor, power_preset_type, 2.0f);
        setParameter (processor, motion_preset_type, 2.0f);
    });
}
BENCHMARK (BM_ProcessBlock_EverythingOn)->Unit (benchmark::kMicrosecond);

// Studio Mode: the Character equaliser runs as the linear-phase filter.
static void BM_ProcessBlock_StudioMode (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor) { processor.setQualityMode (1); });
}
BENCHMARK (BM_ProcessBlock_StudioMode)->Unit (benchmark::kMicrosecond);

//==============================================================================
// One module at a time, every other module switched off, each at the setting a
// typical voice uses, so the benchmark shows where the time of the whole chain goes.
namespace
{
    void setNormalised (ZorvikAudioProcessor& processor, const char* id, float normalised)
    {
        if (auto* p = processor.apvts.getParameter (id))
            p->setValueNotifyingHost (normalised);
    }

    /** Every module switch off except the one given (nullptr: all of them off). */
    void onlyModule (ZorvikAudioProcessor& processor, const char* keptSwitch)
    {
        using namespace ParamIDs;

        for (auto* id : { control_active, character_active, power_active, motion_active,
                          atmosphere_reverb_on, atmosphere_delay_on })
            setParameter (processor, id, keptSwitch != nullptr && juce::String (id) == keptSwitch ? 1.0f : 0.0f);
    }

    void setCharacterCurve (ZorvikAudioProcessor& processor)
    {
        using namespace ParamIDs;
        setParameter (processor, character_low_gain, 3.0f);
        setParameter (processor, character_mid_gain, -2.0f);
        setParameter (processor, character_high_gain, 4.0f);
        setNormalised (processor, character_low_cut, 0.2f);
        setNormalised (processor, character_high_cut, 0.95f);
    }
} // namespace

// Input gain, limiter and meters only: what the plug-in costs with every module off.
static void BM_Module_AllOff (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor) { onlyModule (processor, nullptr); });
}
BENCHMARK (BM_Module_AllOff)->Unit (benchmark::kMicrosecond);

// Gate, compressor and de-esser at twice the rate.
static void BM_Module_Control (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        using namespace ParamIDs;
        onlyModule (processor, control_active);
        setParameter (processor, control_gate_amount, 40.0f);
        setParameter (processor, control_compressor_macro, 50.0f);
        setParameter (processor, control_deesser_amount, 50.0f);
    });
}
BENCHMARK (BM_Module_Control)->Unit (benchmark::kMicrosecond);

static void BM_Module_Character (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        onlyModule (processor, ParamIDs::character_active);
        setCharacterCurve (processor);
    });
}
BENCHMARK (BM_Module_Character)->Unit (benchmark::kMicrosecond);

static void BM_Module_CharacterStudioMode (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        onlyModule (processor, ParamIDs::character_active);
        setCharacterCurve (processor);
        processor.setQualityMode (1);
    });
}
BENCHMARK (BM_Module_CharacterStudioMode)->Unit (benchmark::kMicrosecond);

static void BM_Module_Texture (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        onlyModule (processor, ParamIDs::power_active);
        setParameter (processor, ParamIDs::power_amount, 40.0f);
    });
}
BENCHMARK (BM_Module_Texture)->Unit (benchmark::kMicrosecond);

static void BM_Module_MotionTwinVoice (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        onlyModule (processor, ParamIDs::motion_active);
        setParameter (processor, ParamIDs::motion_amount, 50.0f);
    });
}
BENCHMARK (BM_Module_MotionTwinVoice)->Unit (benchmark::kMicrosecond);

static void BM_Module_AtmosphereReverb (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        onlyModule (processor, ParamIDs::atmosphere_reverb_on);
        setParameter (processor, ParamIDs::atmosphere_reverb_amount, 30.0f);
    });
}
BENCHMARK (BM_Module_AtmosphereReverb)->Unit (benchmark::kMicrosecond);

static void BM_Module_AtmosphereDelay (benchmark::State& state)
{
    runProcessBlock (state, [] (ZorvikAudioProcessor& processor)
    {
        onlyModule (processor, ParamIDs::atmosphere_delay_on);
        setParameter (processor, ParamIDs::atmosphere_delay_amount, 20.0f);
    });
}
BENCHMARK (BM_Module_AtmosphereDelay)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The processor's update check goes to a local port that refuses connections.
    ::setenv ("ZORVIK_UPDATE_URL", "http://127.0.0.1:9/functions/v1", 1);

    // Never touch the real user's settings folder from a benchmark either.
    auto home = std::filesystem::temp_directory_path() / "zorvik-bench-home";
    std::filesystem::create_directories (home);
    ::setenv ("HOME", home.c_str(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
