/*
 * Drives the whole processor through processBlock as a host does and checks the result. Covered
 * are the latency with modules off, how parameters take effect, the meters and the output ceiling,
 * independence from block size, and input routing in the standalone. Also covered are recovery
 * from NaN, infinite or overflowing samples, seamless switching of Control, and how flat Control
 * is at neutral settings. The fixture builds a fresh processor in SetUp; tests that loop over
 * cases call SetUp again per case so no state carries over. Parameters are set through set(), the
 * processor is prepared, and run() feeds a copy of the input block by block.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/effects/OutputLimiter.h"
#include "support/AudioProbe.h"
#include "support/TestSupport.h"

#include <cmath>
#include <map>
#include <memory>

// The whole processing call, seen from outside as a host sees it: what leaves for a
// given input and parameter state, how late it leaves, and what the meters read.

namespace
{
    // Every test runs at 48 kHz with 256-sample blocks unless a case chooses otherwise.
    constexpr double rate = 48000.0;
    constexpr int preparedBlockSize = 256;

    // The five module on/off switches that switchEveryModuleOff turns off.
    const char* const moduleSwitches[] = { ParamIDs::control_active, ParamIDs::character_active, ParamIDs::power_active,
                                           ParamIDs::motion_active, ParamIDs::atmosphere_active };

    // Stereo white noise in [-amplitude, amplitude). The fixed seed makes equal arguments give an
    // identical buffer, which the tests comparing two runs rely on.
    juce::AudioBuffer<float> noise (int numSamples, float amplitude, juce::int64 seed = 1)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);

        return buffer;
    }

    juce::AudioBuffer<float> constant (int numSamples, float value)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

        return buffer;
    }

    class VoiceChain : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor = std::make_unique<ZorvikAudioProcessor>();
        }

        // Takes the value in the parameter's own units and converts it to the normalised 0 to 1
        // value the host call expects. If the ID is unknown, the fatal assertion ends only this
        // helper, not the calling test.
        void set (const char* id, float value)
        {
            auto* parameter = processor->apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        void switchEveryModuleOff()
        {
            for (auto* id : moduleSwitches)
                set (id, 0.0f);
        }

        /** Control on, but with every unit set so it leaves the signal as it is. */
        void setControlTransparent()
        {
            set (ParamIDs::control_active, 1.0f);
            set (ParamIDs::control_gate_amount, 0.0f);
            set (ParamIDs::control_compressor_macro, 0.0f);
            set (ParamIDs::control_color_amount, 0.0f);
            set (ParamIDs::control_deesser_amount, 0.0f);
        }

        void prepare()
        {
            processor->prepareToPlay (rate, preparedBlockSize);
        }

        /** Processes a copy of the input in blocks of the given size. */
        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int blockSize = preparedBlockSize)
        {
            // Each block is a view into output's channels at an offset, so processBlock writes in
            // place. The last block is shorter when blockSize does not divide the length.
            juce::AudioBuffer<float> output (input);
            juce::MidiBuffer midi;

            for (int start = 0; start < output.getNumSamples(); start += blockSize)
            {
                const auto length = std::min (blockSize, output.getNumSamples() - start);
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
                processor->processBlock (block, midi);
            }

            return output;
        }

        /** Every module and every effect switch on, as a user trying everything would. */
        void switchEverythingOn()
        {
            // Writes the normalised value 1 to every parameter whose ID ends in _active or _on.
            for (auto* parameter : processor->getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                const auto id = ranged->getParameterID();

                if (id.endsWith ("_active") || id.endsWith ("_on"))
                    ranged->setValueNotifyingHost (1.0f);
            }
        }

        /** The largest difference between neighbouring samples of a channel from `start` on. */
        static float largestStep (const juce::AudioBuffer<float>& buffer, int channel, int start)
        {
            float largest = 0.0f;

            // Starts at index 1 at the least, because each step needs the sample before it.
            for (int i = juce::jmax (1, start); i < buffer.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));

            return largest;
        }

        /** The index of the largest magnitude in a channel. */
        static int loudestSample (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
        {
            int loudest = start;

            for (int i = start; i < start + length; ++i)
                if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, loudest)))
                    loudest = i;

            return loudest;
        }

        std::unique_ptr<ZorvikAudioProcessor> processor;
    };
} // namespace

TEST_F (VoiceChain, WithEveryModuleOffTheAudioPassesUnchangedButLate)
{
    switchEveryModuleOff();
    prepare();
    // Even with every module off the latency is positive. The output is silent for exactly that
    // many samples, then equals the input shifted by it, to within 1e-6.
    const auto latency = processor->getLatencySamples();
    ASSERT_GT (latency, 0);

    const auto input = noise (24000, 0.5f);
    const auto output = run (input);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < latency; ++i)
            ASSERT_EQ (output.getSample (ch, i), 0.0f);

        for (int i = latency; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i - latency), 1.0e-6f) << "sample " << i;
    }
}

TEST_F (VoiceChain, TheReportedLatencyHoldsWhetherControlIsOnOrOff)
{
    switchEveryModuleOff();
    setControlTransparent();
    prepare();
    const auto latency = processor->getLatencySamples();

    // Low voice-like material (noise smoothed to a few hundred hertz, where the
    // oversampler's delay is close to its nominal one), with Control switched on or
    // off every 100 ms; each stretch must come out late by the reported latency.
    constexpr int stretch = 4800;
    // Seven stretches of 4800 samples, 100 ms each at 48 kHz, with Control set on or off at the
    // start of each.
    const bool controlStates[] = { true, false, true, true, false, false, true };

    auto input = noise (stretch * (int) std::size (controlStates), 0.5f, 5);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* samples = input.getWritePointer (ch);
        // Two cascaded one-pole low-passes with coefficient 0.05. At 48 kHz each has its corner
        // near 0.05 × 48000 / 2π ≈ 380 Hz.
        float state1 = 0.0f, state2 = 0.0f;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            state1 += (samples[i] - state1) * 0.05f;
            samples[i] = state2 += (state1 - state2) * 0.05f;
        }
    }

    auto output = input;
    juce::MidiBuffer midi;

    for (size_t part = 0; part < std::size (controlStates); ++part)
    {
        // The switch changes while the processor is already running, between stretches.
        set (ParamIDs::control_active, controlStates[part] ? 1.0f : 0.0f);

        for (int start = 0; start < stretch; start += preparedBlockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, (int) part * stretch + start,
                                            std::min (preparedBlockSize, stretch - start));
            processor->processBlock (block, midi);
        }
    }

    for (size_t part = 0; part < std::size (controlStates); ++part)
    {
        SCOPED_TRACE (::testing::Message() << "stretch " << part << (controlStates[part] ? ", Control on" : ", Control off"));
        // Leaves out the 200 samples after each switch and the 20 before the next.
        const auto first = (int) part * stretch + 200;
        const auto last = (int) (part + 1) * stretch - 20;

        int bestLag = -1;
        double bestCorrelation = 0.0;

        // Cross-correlates input with output at every lag from 0 to latency + 12 and keeps the lag
        // with the largest positive sum. bestLag stays -1, and fails the check, if no lag
        // correlates positively.
        for (int lag = 0; lag <= latency + 12; ++lag)
        {
            double correlation = 0.0;

            for (int i = first; i < last - latency; ++i)
                correlation += (double) input.getSample (0, i) * output.getSample (0, i + lag);

            if (correlation > bestCorrelation)
            {
                bestCorrelation = correlation;
                bestLag = lag;
            }
        }

        EXPECT_EQ (bestLag, latency);
    }
}

TEST_F (VoiceChain, ControlParametersReachTheUnitsOnlyWhileTheModuleIsOn)
{
    struct Case { bool active; float gateAmount, controlGainDb, expectedGainDb; };
    // A constant -50 dB input runs for two seconds and the gain of the last sample is compared.
    // With Control on, a full gate amount gives -18 dB. With the gate at 0, control_gain_db passes
    // straight through as +6 dB. With Control off, neither setting reaches the signal.
    const Case cases[] = {
        { true, 100.0f, 0.0f, -18.0f },  // a steady -50 dB is expanded by 0.9 x 20 dB
        { true, 0.0f, 6.0f, 6.0f },
        { false, 100.0f, 6.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "active " << c.active << " gate " << c.gateAmount << " gain " << c.controlGainDb);
        SetUp();
        switchEveryModuleOff();
        setControlTransparent();
        set (ParamIDs::control_active, c.active ? 1.0f : 0.0f);
        set (ParamIDs::control_gate_amount, c.gateAmount);
        set (ParamIDs::control_gain_db, c.controlGainDb);
        prepare();

        // The gain is a linear ratio to the input, so the 0.01 tolerance is linear too; +6 dB is
        // about 1.995.
        const auto level = std::pow (10.0f, -50.0f / 20.0f);
        const auto output = run (constant (96000, level));
        EXPECT_NEAR (output.getSample (0, 95999) / level, std::pow (10.0f, c.expectedGainDb / 20.0f), 0.01f);
    }
}

TEST_F (VoiceChain, DeEsserListenLetsOnlyTheSibilantBandThrough)
{
    switchEveryModuleOff();
    setControlTransparent();
    // With listen on and the other units neutral, a 200 Hz sine must vanish and a 5200 Hz sine
    // pass at full level. Both are measured over the second half of the buffer, after settling.
    set (ParamIDs::control_deesser_listen, 1.0f);
    prepare();

    for (const auto& [frequency, expectedGain] : { std::pair { 200.0f, 0.0f }, std::pair { 5200.0f, 1.0f } })
    {
        SCOPED_TRACE (frequency);
        juce::AudioBuffer<float> input (2, 24000);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 24000; ++i)
                input.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        const auto output = run (input);
        EXPECT_NEAR (output.getMagnitude (0, 12000, 12000) / 0.5f, expectedGain, 0.05f);
    }
}

TEST_F (VoiceChain, VoiceMuteSilencesTheVoice)
{
    // The +12 dB output gain shows it cannot bring a muted voice back. The input meter still reads
    // the loud input while the output meter sits at its -100 dB floor.
    set (ParamIDs::global_voice_mute, 1.0f);
    set (ParamIDs::global_output_gain_db, 12.0f);
    prepare();

    const auto output = run (noise (24000, 1.0f));

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (output.getMagnitude (ch, 0, output.getNumSamples()), 0.0f);

    EXPECT_EQ (processor->getOutputLevelDb(), -100.0f);
    EXPECT_GT (processor->getInputLevelDb(), -1.0f);
}

TEST_F (VoiceChain, TheCeilingHoldsForFullScaleNoiseWithEverythingTurnedUp)
{
    // The first pass raises only gain parameters, the second every parameter. Mute and de-esser
    // listen are turned back off afterwards, since either would stop the output reaching the
    // limiter at full level.
    enum class Setting { everyGainAtMaximum, everyParameterAtMaximum };

    for (const auto setting : { Setting::everyGainAtMaximum, Setting::everyParameterAtMaximum })
    {
        SCOPED_TRACE ((int) setting);
        SetUp();

        for (auto* parameter : processor->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            const auto isGain = id.endsWith ("_gain_db") || id.endsWith ("_gain") || id == ParamIDs::instrument_volume;

            if (setting == Setting::everyParameterAtMaximum || isGain)
                ranged->setValueNotifyingHost (1.0f);
        }

        set (ParamIDs::global_voice_mute, 0.0f);
        set (ParamIDs::control_deesser_listen, 0.0f);
        prepare();

        const auto output = run (noise (96000, 1.0f));
        float largest = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i)));
                largest = std::max (largest, std::abs (output.getSample (ch, i)));
            }

        // The peak must stay at or below the clip level yet above 0.9, which proves the chain was
        // really driven into the limiter; the output meter must agree in dB.
        EXPECT_LE (largest, OutputLimiter::clipLevel);
        EXPECT_GT (largest, 0.9f);
        EXPECT_LE (processor->getOutputLevelDb(), 20.0f * std::log10 (OutputLimiter::clipLevel) + 1.0e-4f);
        EXPECT_GT (processor->getInputLevelDb(), 11.0f); // +12 dB of input gain on full scale
    }
}

TEST_F (VoiceChain, MetersReadThePeakOfWhatWasProcessed)
{
    struct Case { float amplitude, inputGainDb, expectedInputDb, expectedOutputDb; };
    // -100 dB is the meter floor for silence. An input of 0.5 with -6 dB of gain reads about
    // -12.02 dB, since 20·log10(0.5) ≈ -6.02. Full scale with +6 dB reads 6 dB at the input while
    // the output stops at the limiter.
    const Case cases[] = {
        { 0.0f, 0.0f, -100.0f, -100.0f },
        { 0.5f, -6.0f, -12.02f, -12.02f },
        { 1.0f, 6.0f, 6.0f, -0.311f },       // the limiter's clip level
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amplitude);
        SetUp();
        switchEveryModuleOff();
        set (ParamIDs::global_input_gain_db, c.inputGainDb);
        prepare();

        // Both meters start at the floor after prepare, before any audio.
        EXPECT_EQ (processor->getInputLevelDb(), -100.0f);
        EXPECT_EQ (processor->getOutputLevelDb(), -100.0f);

        run (constant (4800, c.amplitude));
        EXPECT_NEAR (processor->getInputLevelDb(), c.expectedInputDb, 0.01f);
        EXPECT_NEAR (processor->getOutputLevelDb(), c.expectedOutputDb, 0.01f);
    }
}

TEST_F (VoiceChain, BlocksOfAnySizeGiveTheSameAudio)
{
    // Control working hard and the limiter catching the peaks: all per-sample state,
    // so the way the audio is cut into blocks must not matter.
    switchEveryModuleOff();
    set (ParamIDs::control_gate_amount, 60.0f);
    set (ParamIDs::control_compressor_macro, 80.0f);
    set (ParamIDs::control_color_amount, 50.0f);
    set (ParamIDs::control_compressor_curve, 4.0f);
    set (ParamIDs::global_input_gain_db, 12.0f);

    const auto input = noise (12000, 0.5f, 99);
    prepare();
    // The reference is cut in the prepared block size. Every other size must match it to within
    // 1e-5: a single sample, sizes that do not divide the buffer, and 1000, which is larger than
    // the size given to prepare.
    const auto reference = run (input, preparedBlockSize);

    for (const auto blockSize : { 1, 37, 255, 1000 })
    {
        SCOPED_TRACE (blockSize);
        SetUp();
        switchEveryModuleOff();
        set (ParamIDs::control_gate_amount, 60.0f);
        set (ParamIDs::control_compressor_macro, 80.0f);
        set (ParamIDs::control_color_amount, 50.0f);
        set (ParamIDs::control_compressor_curve, 4.0f);
        set (ParamIDs::global_input_gain_db, 12.0f);
        prepare();

        const auto output = run (input, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), reference.getSample (ch, i), 1.0e-5f) << "sample " << i;
    }
}

TEST_F (VoiceChain, OnlyTheStandaloneRoutesItsInputChannels)
{
    struct Case { juce::AudioProcessor::WrapperType wrapper; int inputSource; float expectedLeft, expectedRight; };
    // Left carries 0.4 and right -0.2. Source 2 gives both channels their mean, 0.1. Source 3
    // gives silence in the standalone, yet leaves both channels as they are under VST3.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, 3, 0.4f, -0.2f },        // the plug-in never routes
        { juce::AudioProcessor::wrapperType_Standalone, 0, 0.4f, 0.4f },   // "Channel 1"
        { juce::AudioProcessor::wrapperType_Standalone, 1, -0.2f, -0.2f }, // "Channel 2"
        { juce::AudioProcessor::wrapperType_Standalone, 2, 0.1f, 0.1f },   // "1+2"
        { juce::AudioProcessor::wrapperType_Standalone, 3, 0.0f, 0.0f },   // "None"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "wrapper " << (int) c.wrapper << " source " << c.inputSource);
        // The wrapper type is taken when a processor is constructed, so it is set just before
        // SetUp and reset afterwards so that later processors are not affected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        SetUp();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        switchEveryModuleOff();
        // Stored before prepare, so the routing is in force from the first block.
        processor->inputSource.store (c.inputSource);
        prepare();

        auto input = constant (4800, 0.4f);
        juce::FloatVectorOperations::fill (input.getWritePointer (1), -0.2f, 4800);
        const auto output = run (input);

        EXPECT_NEAR (output.getSample (0, 4000), c.expectedLeft, 1.0e-6f);
        EXPECT_NEAR (output.getSample (1, 4000), c.expectedRight, 1.0e-6f);
    }
}

TEST_F (VoiceChain, ABadInputSampleIsForgottenWithinASecond)
{
    // One NaN or infinity from the host must neither reach the output nor stay in any
    // filter or line: a second later the chain sounds as if it had never come.
    enum class Setting { defaults, everythingOn, studioMode };
    struct Case { Setting setting; float badSample; const char* name; };
    const auto infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { Setting::defaults,     std::numeric_limits<float>::quiet_NaN(), "defaults, NaN" },
        { Setting::defaults,     infinity,                                "defaults, +inf" },
        { Setting::defaults,     -infinity,                               "defaults, -inf" },
        { Setting::everythingOn, std::numeric_limits<float>::quiet_NaN(), "everything on, NaN" },
        { Setting::everythingOn, infinity,                                "everything on, +inf" },
        { Setting::everythingOn, -infinity,                               "everything on, -inf" },
        { Setting::studioMode,   std::numeric_limits<float>::quiet_NaN(), "Studio Mode, NaN" },
        { Setting::studioMode,   infinity,                                "Studio Mode, +inf" },
        { Setting::studioMode,   -infinity,                               "Studio Mode, -inf" },
        // Finite, but so loud that the units' own arithmetic overflows: the chain
        // must notice the state it leaves behind and start its units afresh.
        { Setting::defaults,     3.0e38f,                                 "defaults, overflowing" },
        { Setting::everythingOn, -3.0e38f,                                "everything on, overflowing" },
    };

    // The bad sample lands half a second in; the check looks at a half-second window starting one
    // second after it.
    constexpr int badAt = 24000;
    const auto second = (int) rate;
    const auto window = second / 2;
    // Noise rather than a tone: a unit that starts afresh restarts its modulation,
    // which moves a phaser's notches across a tone but not across noise.
    const auto clean = noise (badAt + second + window, 0.3f, 11);

    // Each run builds a fresh processor with the chosen switches and quality mode, so a clean run
    // and a spoiled run differ only in the one sample.
    const auto runWith = [&] (Setting setting, const juce::AudioBuffer<float>& input)
    {
        SetUp();

        if (setting == Setting::everythingOn)
            switchEverythingOn();

        processor->setQualityMode (setting == Setting::studioMode ? 1 : 0);
        prepare();
        return run (input);
    };

    // One clean reference per setting, reused by that setting's three or four spoiled cases.
    std::map<Setting, juce::AudioBuffer<float>> references;

    for (const auto setting : { Setting::defaults, Setting::everythingOn, Setting::studioMode })
        references[setting] = runWith (setting, clean);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto spoiled = clean;
        // Only the left channel receives the bad sample.
        spoiled.setSample (0, badAt, c.badSample);

        const auto& reference = references[c.setting];
        const auto output = runWith (c.setting, spoiled);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "channel " << ch << " sample " << i;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto level = output.getRMSLevel (ch, badAt + second, window);
            const auto expected = reference.getRMSLevel (ch, badAt + second, window);
            // A near-silent reference would let any output pass, so the reference must carry real
            // level before the two are compared within 0.5 dB.
            ASSERT_GT (expected, 0.01f);
            EXPECT_NEAR (audioprobe::toDb (level / expected), 0.0, 0.5) << "channel " << ch;
        }
    }

    // Leaves the settings folder empty for the tests that follow.
    testsupport::clearSettingsFolder();
}

TEST_F (VoiceChain, SwitchingControlOnOrOffIsSeamless)
{
    // Control with its units set to leave the sine alone, and as it comes: only the
    // switch itself could put a step into the sine, in either direction.
    constexpr int stretch = 4800;
    const bool controlStates[] = { true, false, true, false, false, true, false, true };
    // A 220 Hz sine at 0.5 over eight 100 ms stretches, with Control toggled between them.
    const auto input = audioprobe::sine (rate, 220.0, 0.5f, stretch * (int) std::size (controlStates));

    for (const auto transparent : { true, false })
    {
        SCOPED_TRACE (transparent ? "transparent units" : "default units");
        SetUp();
        switchEveryModuleOff();

        if (transparent)
            setControlTransparent();

        prepare();

        auto output = input;
        juce::MidiBuffer midi;

        for (size_t part = 0; part < std::size (controlStates); ++part)
        {
            set (ParamIDs::control_active, controlStates[part] ? 1.0f : 0.0f);

            for (int start = 0; start < stretch; start += preparedBlockSize)
            {
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, (int) part * stretch + start,
                                                std::min (preparedBlockSize, stretch - start));
                processor->processBlock (block, midi);
            }
        }

        // After the first 2400 samples of start-up, no step between neighbouring output samples
        // may exceed twice the largest step in the input sine. A click at any switch would break
        // that bound.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (largestStep (output, ch, stretch / 2), 2.0f * largestStep (input, ch, 0)) << "channel " << ch;
    }
}

TEST_F (VoiceChain, TheLatencyIsTrueBeforeThePluginIsPrepared)
{
    // A host may ask before it prepares the plug-in; the answer must already be the
    // delay the audio will really take, in the quality mode the settings file holds.
    for (const auto mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        // The quality mode file is written before the processor is built, so the latency read
        // before prepare must already match that mode.
        testsupport::writeFile (ZorvikAudioProcessor::getQualityModeFile(), juce::String (mode));
        SetUp();

        const auto reported = processor->getLatencySamples();
        EXPECT_EQ (reported, processor->getTotalLatencySamples());

        switchEveryModuleOff();
        prepare();

        juce::AudioBuffer<float> impulse (2, 2048);
        impulse.clear();
        impulse.setSample (0, 0, 0.5f);
        impulse.setSample (1, 0, 0.5f);

        const auto output = run (impulse);
        // An impulse at sample 0 must peak exactly at the reported latency, and preparing must not
        // change the report.
        EXPECT_EQ (loudestSample (output, 0, 0, output.getNumSamples()), reported);
        EXPECT_EQ (processor->getLatencySamples(), reported);
    }

    testsupport::clearSettingsFolder();
}

TEST_F (VoiceChain, ControlAtNeutralSettingsPassesTheAudioBandFlat)
{
    // The units leave the signal alone, so only the way to twice the rate and back
    // shapes it: flat to 16 kHz at the usual rates, at any tone level.
    const double rates[] = { 44100.0, 48000.0 };
    // Six tones from 40 Hz to 16 kHz at both rates. Each is measured after 4096 settling samples
    // and must lie within 0.1 dB of its 0.25 input level.
    const double frequencies[] = { 40.0, 1000.0, 5000.0, 10000.0, 14000.0, 16000.0 };
    constexpr int length = 16384, settle = 4096;

    for (const auto sampleRate : rates)
    {
        for (const auto hz : frequencies)
        {
            SCOPED_TRACE (::testing::Message() << hz << " Hz at " << sampleRate << " Hz");
            SetUp();
            switchEveryModuleOff();
            setControlTransparent();
            processor->prepareToPlay (sampleRate, preparedBlockSize);

            auto signal = audioprobe::sine (sampleRate, hz, 0.25f, length);
            audioprobe::runThrough (*processor, signal, preparedBlockSize);

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto level = audioprobe::toneLevel (signal.getReadPointer (ch, settle), length - settle, sampleRate, hz);
                EXPECT_NEAR (audioprobe::toDb (level / 0.25), 0.0, 0.1) << "channel " << ch;
            }
        }
    }
}
