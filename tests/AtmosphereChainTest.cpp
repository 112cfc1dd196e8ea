/*
 * Drives the Atmosphere module and the standalone's Instrument channel only through parameters and
 * processBlock, then checks the audio that comes back. Each render builds a fresh processor, sets
 * plain parameter values, calls prepareToPlay, and then runs a buffer through in place, block by
 * block. Most tests render twice and subtract one output from the other, so that only what one
 * effect adds is left. The helpers in the anonymous namespace are shared by all the tests, so
 * inputs are seeded and repeat from one render to the next.
 */
#include <gtest/gtest.h>

#include "engine/AtmosphereModule.h"
#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "support/StandaloneProcessor.h"

#include <cmath>
#include <memory>

// The Atmosphere steps and the standalone's Instrument channel as the processing call
// runs them: parameters in, audio out.

namespace
{
    // Goes through the parameter's own range conversion, so callers pass plain units such as dB,
    // BPM, percent or a choice index rather than a normalised 0..1 value.
    void setPlain (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Every module but Atmosphere off, so the block reaches the Atmosphere steps as it came in. */
    void isolateAtmosphere (ZorvikAudioProcessor& processor)
    {
        using namespace ParamIDs;
        // Switching the four other modules off one by one keeps every block from Control,
        // Character, Power and Motion out of the measured output.
        for (auto* id : { control_active, character_active, power_active, motion_active })
            setPlain (processor, id, 0.0f);
        setPlain (processor, atmosphere_active, 1.0f);
        // Both amounts start at zero, so neither reverb nor delay adds anything until a test
        // raises one of them.
        setPlain (processor, atmosphere_reverb_amount, 0.0f);
        setPlain (processor, atmosphere_delay_amount, 0.0f);
    }

    /** Runs the whole buffer through the processor in blocks of the prepared size. */
    void run (ZorvikAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        // Stays empty, because these tests send the processor no MIDI.
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            // Only the last block can be shorter than blockSize; none is longer, so prepareToPlay
            // with the same size covers every call.
            const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // The block points into the caller's channels at the offset start, so processing
            // happens in place and the whole buffer ends up holding the output.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }
    }

    // One stereo impulse at sample 0 with the same value on both sides, followed by silence.
    juce::AudioBuffer<float> impulse (int samples, float value)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        buffer.setSample (0, 0, value);
        buffer.setSample (1, 0, value);
        return buffer;
    }

    // Uniform noise in the range -amplitude to +amplitude, identical on both channels; the fixed
    // seed gives two renders the same input sample for sample.
    juce::AudioBuffer<float> noise (int samples, float amplitude, int seed = 5)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            const auto value = amplitude * (2.0f * random.nextFloat() - 1.0f);
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
        return buffer;
    }

    // Index of the first sample whose absolute value is above threshold, or -1 when the channel
    // never gets there.
    int firstAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    // Sum of squares over every channel for the samples start to start + length - 1; the caller
    // must keep that range inside the buffer.
    double energy (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        double sum = 0.0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = start; i < start + length; ++i)
                sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
        return sum;
    }
} // namespace

//==============================================================================
struct EchoCase
{
    double sampleRate;
    int rateIndex;
    // Samples from the dry onset to the first sample of the echo.
    int expectedDelay;
};

class AtmosphereEchoTiming : public ::testing::TestWithParam<EchoCase> {};

TEST_P (AtmosphereEchoTiming, LandsExactlyOnTheBeatAt120Bpm)
{
    const auto c = GetParam();
    constexpr int blockSize = 480;

    // The echo is what the delay adds: the same impulse with and without the delay's amount.
    auto render = [&] (float delayAmount)
    {
        // A new processor for each render, so the dry render's state can't reach the wet one.
        ZorvikAudioProcessor processor;
        isolateAtmosphere (processor);
        setPlain (processor, ParamIDs::atmosphere_bpm, 120.0f);
        setPlain (processor, ParamIDs::atmosphere_delay_rate, (float) c.rateIndex);
        setPlain (processor, ParamIDs::atmosphere_delay_amount, delayAmount);
        // Parameters are set before prepareToPlay, so the delay is built with its final tempo and
        // rate.
        processor.prepareToPlay (c.sampleRate, blockSize);

        // 3000 samples past the expected echo leave room for it to rise above the threshold within
        // the buffer.
        auto buffer = impulse (c.expectedDelay + 3000, 0.25f);
        run (processor, buffer, blockSize);
        return buffer;
    };

    // Subtracting the dry render from the wet one removes the direct sound, and what is left is
    // the echo alone.
    const auto dry = render (0.0f);
    auto echo = render (100.0f);
    for (int ch = 0; ch < 2; ++ch)
        echo.addFrom (ch, 0, dry, ch, 0, dry.getNumSamples(), -1.0f);

    // The echo is measured from where the dry sound first shows rather than from sample 0, so any
    // lag on the dry path drops out of the check.
    const auto dryStart = firstAbove (dry, 0, 0.01f);
    ASSERT_GE (dryStart, 0);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (firstAbove (echo, ch, 0.01f), dryStart + c.expectedDelay) << "channel " << ch;
}

// Rate indices 0 to 3 divide the half note at 120 BPM, one second, by 1, 2, 4 and 8. At 44.1 kHz,
// 44100 / 8 = 5512.5, and the expected 5513 pins down which way that half sample goes.
INSTANTIATE_TEST_SUITE_P (Rates, AtmosphereEchoTiming, ::testing::Values (
    EchoCase { 44100.0, 0, 44100 }, EchoCase { 44100.0, 1, 22050 }, EchoCase { 44100.0, 2, 11025 }, EchoCase { 44100.0, 3, 5513 },
    EchoCase { 48000.0, 0, 48000 }, EchoCase { 48000.0, 1, 24000 }, EchoCase { 48000.0, 2, 12000 }, EchoCase { 48000.0, 3, 6000 }));

TEST (AtmosphereChain, SlowestTempoIsHeldToTheLongestEcho)
{
    constexpr double rate = 8000.0;   // keeps the 2.5 s line short to render
    constexpr int blockSize = 256;
    // 20000 samples is 2.5 s at 8 kHz, and the 3 s the tempo asks for has to come out at this held
    // length.
    constexpr int maxDelay = 4 + 20000 - 2;

    auto render = [&] (float delayAmount)
    {
        ZorvikAudioProcessor processor;
        isolateAtmosphere (processor);
        setPlain (processor, ParamIDs::atmosphere_bpm, 40.0f);
        setPlain (processor, ParamIDs::atmosphere_delay_rate, 0.0f);   // "1/2" at 40 BPM asks for 3 s
        setPlain (processor, ParamIDs::atmosphere_delay_amount, delayAmount);
        processor.prepareToPlay (rate, blockSize);
        auto buffer = impulse (maxDelay + 2000, 0.25f);
        run (processor, buffer, blockSize);
        return buffer;
    };

    const auto dry = render (0.0f);
    auto echo = render (100.0f);
    // Only the left channel is checked here.
    echo.addFrom (0, 0, dry, 0, 0, dry.getNumSamples(), -1.0f);
    EXPECT_EQ (firstAbove (echo, 0, 0.01f), firstAbove (dry, 0, 0.01f) + maxDelay);
}

TEST (AtmosphereChain, TailsRingOutAfterTheSwitchesGoOff)
{
    struct Case { const char* name; const char* amountId; const char* switchId; };

    // Two cases switch one effect off and two switch the whole module off, each with only that one
    // effect at full amount.
    for (const auto& c : { Case { "reverb off", ParamIDs::atmosphere_reverb_amount, ParamIDs::atmosphere_reverb_on },
                           Case { "delay off", ParamIDs::atmosphere_delay_amount, ParamIDs::atmosphere_delay_on },
                           Case { "module off, reverb", ParamIDs::atmosphere_reverb_amount, ParamIDs::atmosphere_active },
                           Case { "module off, delay", ParamIDs::atmosphere_delay_amount, ParamIDs::atmosphere_active } })
    {
        ZorvikAudioProcessor processor;
        isolateAtmosphere (processor);
        setPlain (processor, c.amountId, 100.0f);
        setPlain (processor, ParamIDs::atmosphere_bpm, 240.0f);
        setPlain (processor, ParamIDs::atmosphere_delay_rate, 1.0f);   // 250 ms
        processor.prepareToPlay (48000.0, 512);

        // 12000 samples is 0.25 s at 48 kHz, enough to fill the reverb or the 250 ms delay line
        // before the switch goes off.
        auto sound = noise (12000, 0.2f);
        run (processor, sound, 512);

        // The switch changes between blocks, and what follows is processed silence, so anything
        // that comes out of it is tail.
        setPlain (processor, c.switchId, 0.0f);
        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        run (processor, silence, 512);

        // Energy is summed over both channels. The first half second must hold more than 0.01 and
        // the second must hold less than the first, so the tail is both present and decaying.
        EXPECT_GT (energy (silence, 0, 24000), 1.0e-2) << c.name << ": the tail must go on";
        EXPECT_LT (energy (silence, 24000, 24000), energy (silence, 0, 24000)) << c.name << ": and fade";
    }
}

TEST (AtmosphereChain, SwitchedOffBeforeAnySoundAddsNothing)
{
    auto render = [] (bool effectsAudible)
    {
        ZorvikAudioProcessor processor;
        isolateAtmosphere (processor);
        // Only the amounts differ between the two renders; both switches are off before the first
        // block in either one.
        if (effectsAudible)
        {
            setPlain (processor, ParamIDs::atmosphere_reverb_amount, 100.0f);
            setPlain (processor, ParamIDs::atmosphere_delay_amount, 100.0f);
        }
        setPlain (processor, ParamIDs::atmosphere_reverb_on, 0.0f);
        setPlain (processor, ParamIDs::atmosphere_delay_on, 0.0f);
        processor.prepareToPlay (48000.0, 512);

        auto buffer = noise (24000, 0.2f);
        run (processor, buffer, 512);
        return buffer;
    };

    const auto silentAmounts = render (false);
    const auto fullAmounts = render (true);
    // An exact float comparison on the left channel, so a full amount behind an off switch must
    // change no sample at all.
    for (int i = 0; i < fullAmounts.getNumSamples(); ++i)
        ASSERT_EQ (fullAmounts.getSample (0, i), silentAmounts.getSample (0, i)) << "sample " << i;
}

TEST (AtmosphereChain, ModuleGainAppliesOnlyWhileTheModuleIsOn)
{
    auto level = [] (bool active)
    {
        ZorvikAudioProcessor processor;
        isolateAtmosphere (processor);
        setPlain (processor, ParamIDs::atmosphere_gain_db, -12.0f);
        setPlain (processor, ParamIDs::atmosphere_active, active ? 1.0f : 0.0f);
        processor.prepareToPlay (48000.0, 512);
        auto buffer = noise (4096, 0.2f);
        run (processor, buffer, 512);
        // The peak absolute sample over all channels.
        return buffer.getMagnitude (0, 0, 4096);
    };

    // The same seed rebuilds the same input, so this is the unprocessed peak.
    const auto reference = noise (4096, 0.2f).getMagnitude (0, 0, 4096);
    EXPECT_NEAR (level (false), reference, 1.0e-6f);
    // -12 dB is a gain of about 0.251, so a module that is on has to scale the peak by that factor
    // to within 1e-4.
    EXPECT_NEAR (level (true), reference * juce::Decibels::decibelsToGain (-12.0f), 1.0e-4f);
}

TEST (AtmosphereChain, ReverbDuckingPullsTheWetDownUnderALoudVoice)
{
    auto wetEnergy = [] (float ducking)
    {
        auto render = [&] (float amount)
        {
            ZorvikAudioProcessor processor;
            isolateAtmosphere (processor);
            setPlain (processor, ParamIDs::atmosphere_reverb_amount, amount);
            setPlain (processor, ParamIDs::atmosphere_reverb_ducking, ducking);
            processor.prepareToPlay (48000.0, 512);
            // The noise peaks at 0.5, which is the voice level the ducking reacts to.
            auto buffer = noise (24000, 0.5f);
            run (processor, buffer, 512);
            return buffer;
        };

        const auto dry = render (0.0f);
        auto wet = render (100.0f);
        // Both channels have the dry render subtracted, which leaves only the reverb's wet signal.
        wet.addFrom (0, 0, dry, 0, 0, dry.getNumSamples(), -1.0f);
        wet.addFrom (1, 0, dry, 1, 0, dry.getNumSamples(), -1.0f);
        // Only the second half is measured, samples 12000 to 23999, after the reverb has built up.
        return energy (wet, 12000, 12000);
    };

    // The voice sits near -6 dBFS, where full ducking leaves 1 - amount of the wet.
    const auto open = wetEnergy (0.0f);
    EXPECT_GT (open, 0.0);
    // Full ducking must leave less than 5 % of the open wet energy, which is about 13 dB lower.
    EXPECT_LT (wetEnergy (100.0f), open * 0.05);
}

TEST (AtmosphereChain, ReverbCurvesFallBackToTheFirstOutsideTheTable)
{
    const auto first = AtmosphereModule::getReverbCurveSettings (0);
    // Indices below zero and at or above the table's size of 14 must return the settings of entry
    // 0.
    for (auto curve : { -1, 14, 1000 })
    {
        const auto settings = AtmosphereModule::getReverbCurveSettings (curve);
        EXPECT_EQ (settings.damping, first.damping) << curve;
        EXPECT_EQ (settings.width, first.width) << curve;
    }

    // Exact comparisons are valid because these values are constants stored in the table, not
    // computed.
    const auto cathedral = AtmosphereModule::getReverbCurveSettings (13);
    EXPECT_EQ (cathedral.damping, 0.15f);
    EXPECT_EQ (cathedral.width, 1.0f);
    EXPECT_EQ (cathedral.lowShelfDb, 0.0f);
    EXPECT_EQ (cathedral.highShelfDb, 3.0f);

    const auto oldTape = AtmosphereModule::getReverbCurveSettings (11);
    EXPECT_EQ (oldTape.damping, 0.7f);
    EXPECT_EQ (oldTape.width, 0.6f);
    EXPECT_EQ (oldTape.highShelfDb, -4.0f);
    // The table of curve names has the same 14 entries that getReverbCurveSettings covers.
    EXPECT_EQ (ZorvikAudioProcessor::getReverbCurveNames().size(), 14);
}

//==============================================================================
namespace
{
    // Atmosphere isolated with no reverb or delay, plus the instrument switched on with no reverb
    // mix and its volume parameter at 0.
    void instrumentOnly (ZorvikAudioProcessor& processor)
    {
        isolateAtmosphere (processor);
        setPlain (processor, ParamIDs::instrument_on, 1.0f);
        setPlain (processor, ParamIDs::instrument_reverb_mix, 0.0f);
        setPlain (processor, ParamIDs::instrument_volume, 0.0f);
    }

    /** Voice on device channel 1, instrument on channel 2. */
    juce::AudioBuffer<float> voiceAndInstrument (int samples, float voiceAmplitude, float instrumentAmplitude)
    {
        // Two sines of different frequency, 0.05 and 0.013 radians per sample, so the voice and
        // the instrument stay apart in the channels.
        juce::AudioBuffer<float> buffer (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            buffer.setSample (0, i, voiceAmplitude * (float) std::sin (0.05 * i));
            buffer.setSample (1, i, instrumentAmplitude * (float) std::sin (0.013 * i));
        }
        return buffer;
    }
} // namespace

TEST (InstrumentInTheChain, StandaloneMixesTheInstrumentUnderTheVoice)
{
    auto processor = testsupport::makeStandaloneProcessor();
    // The instrument path under test is the standalone's, so the test stops here if the wrapper
    // type is anything else.
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    instrumentOnly (*processor);
    // The input source is stored directly on the processor and is not a parameter; these tests
    // pass 3 for no voice, 0 for channel 1 and 1 for channel 2.
    processor->inputSource.store (3);        // no voice
    processor->instrumentSource.store (1);   // instrument from channel 2
    processor->prepareToPlay (48000.0, 256);

    const auto input = voiceAndInstrument (4096, 0.5f, 0.2f);
    // Processed in place, so a copy keeps the input available for comparison.
    auto output = input;
    run (*processor, output, 256);

    // Dry mix, flat equaliser, no voice to duck it: the instrument as it came in, on both sides.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (1, i), 1.0e-4f) << "channel " << ch << ", sample " << i;
}

TEST (InstrumentInTheChain, ALoudVoiceDucksTheInstrument)
{
    // Measures how much of the instrument's amplitude is left once the voice at the given level
    // has been mixed in.
    auto instrumentShare = [] (float voiceAmplitude)
    {
        auto render = [&] (bool instrumentOn)
        {
            auto processor = testsupport::makeStandaloneProcessor();
            instrumentOnly (*processor);
            setPlain (*processor, ParamIDs::instrument_on, instrumentOn ? 1.0f : 0.0f);
            // The voice is taken from channel 1 this time, so it can duck the instrument.
            processor->inputSource.store (0);
            processor->instrumentSource.store (1);
            processor->prepareToPlay (48000.0, 256);
            auto buffer = voiceAndInstrument (48000, voiceAmplitude, 0.1f);
            run (*processor, buffer, 256);
            return buffer;
        };

        // With the instrument off the output is the voice alone, and subtracting it leaves the
        // instrument as it was mixed in.
        const auto voiceOnly = render (false);
        auto added = render (true);
        added.addFrom (0, 0, voiceOnly, 0, 0, voiceOnly.getNumSamples(), -1.0f);
        // The peak over the last 12000 samples, after the ducking has settled, is divided by the
        // instrument's amplitude of 0.1; a share of 1 means no ducking.
        return added.getMagnitude (0, 36000, 12000) / 0.1f;
    };

    // An amplitude of 0.7 is about -3 dBFS.
    EXPECT_NEAR (instrumentShare (0.7f), 0.35f, 0.02f) << "a voice above -6 dBFS ducks by 0.65";
    EXPECT_NEAR (instrumentShare (0.001f), 1.0f, 0.02f) << "a voice at -60 dBFS leaves it alone";
}

TEST (InstrumentInTheChain, ThePluginIgnoresEveryInstrumentParameter)
{
    auto render = [] (bool instrumentSettings)
    {
        // A plain processor rather than the standalone one: the instrument parameters exist here
        // too, but they must change nothing.
        ZorvikAudioProcessor processor;
        isolateAtmosphere (processor);
        if (instrumentSettings)
        {
            using namespace ParamIDs;
            setPlain (processor, instrument_on, 1.0f);
            setPlain (processor, instrument_reverb_mix, 60.0f);
            setPlain (processor, instrument_volume, 12.0f);
            setPlain (processor, instrument_eq_category, 4.0f);
            for (auto* id : instrument_eq_band_gains)
                setPlain (processor, id, 9.0f);
            setPlain (processor, instrument_reverb_room_size, 1.0f);
            setPlain (processor, instrument_reverb_tonal_shape, 6.0f);
        }
        processor.prepareToPlay (48000.0, 256);
        auto buffer = voiceAndInstrument (4096, 0.3f, 0.3f);
        run (processor, buffer, 256);
        return buffer;
    };

    const auto plain = render (false);
    const auto withSettings = render (true);
    // Bit for bit on both channels, across every sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (withSettings.getSample (ch, i), plain.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (InstrumentInTheChain, VoiceMuteSilencesTheInstrumentToo)
{
    auto processor = testsupport::makeStandaloneProcessor();
    instrumentOnly (*processor);
    // The input source is left at its default, while the instrument still comes from channel 2.
    setPlain (*processor, ParamIDs::global_voice_mute, 1.0f);
    processor->instrumentSource.store (1);
    processor->prepareToPlay (48000.0, 256);

    auto buffer = voiceAndInstrument (2048, 0.3f, 0.3f);
    run (*processor, buffer, 256);
    // The peak over all channels must be exactly zero, so the mute reaches the instrument as well
    // as the voice.
    EXPECT_EQ (buffer.getMagnitude (0, 2048), 0.0f);
}
