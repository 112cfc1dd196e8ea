/*
 * Loads the built VST3 bundle through JUCE's hosting layer and checks it purely from the host
 * side: its description, parameter list, bus negotiation, latency, saved state, processing at many
 * block lengths and sample rates, editor behaviour and whether offline renders repeat exactly. The
 * fixture loads a fresh instance before each test. Its helpers set parameters in plain units,
 * prepare the instance and push a buffer through it in fixed-length slices. Tests that need a
 * construction-time setting or several configurations assign a new instance to the same member,
 * which destroys the previous one. Calls must go in this order: load, set parameters, prepare,
 * then process.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "HostedPlugin.h"

// The VST3 SDK headers are pulled in with these warnings silenced so the layout test can reach the
// plug-in's IComponent and IAudioProcessor below JUCE's wrapper and use the SDK's speaker
// arrangement constants.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wconversion")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
#include "engine/effects/TextureSaturator.h"
#include "support/ExpectedParameters.h"
#include "support/HostTimeline.h"
#include "support/SignalMeasures.h"
#include "support/SpeechLike.h"
#include "support/TestSupport.h"

// Loads the built ZORVIK.vst3 through JUCE's VST3 hosting and drives it as a host
// would: parameters, buses, latency, state and processing, seen only from outside.

namespace
{
    constexpr double sampleRate = 48000.0;
    // Default maximum block for prepare, the block length most tests process in, and the block
    // size the reference oversampler is initialised with when the expected latency is computed.
    constexpr int blockSize = 512;

    // Each call builds a new, unprepared instance. Assigning it to the fixture's member releases
    // whatever instance was there before.
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        return testsupport::loadBuiltPlugin (sampleRate, blockSize);
    }

    // Fixture whose member holds the instance under test. Its helpers assume the plug-in's own
    // parameters sit first in the host's list, in the same order as expected::parameters.
    class HostedPlugin : public ::testing::Test
    {
    protected:
        // The ASSERT stops the test when the bundle cannot be loaded, so test bodies may
        // dereference the instance without checking it.
        void SetUp() override
        {
            plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr) << "could not load " << ZORVIK_VST3_BUNDLE;
        }

        // Finds the id's index in expected::parameters and returns the host parameter at that same
        // index. This only holds because the plug-in lists its own parameters first, in that
        // order, which another test below checks.
        juce::AudioProcessorParameter& parameter (const char* id)
        {
            for (int i = 0; i < expected::numParameters; ++i)
                if (juce::String (expected::parameters[i].id) == id)
                    return *plugin->getParameters()[i];

            // An unknown id records a non-fatal failure, yet still has to return a reference, so
            // it hands back parameter 0. A write to that reference then lands on parameter 0.
            ADD_FAILURE() << "unknown parameter " << id;
            return *plugin->getParameters()[0];
        }

        // Maps a plain value linearly onto 0..1 over the expected range, for example 37.5 in a 0
        // to 100 range gives 0.375. Nothing is clamped. An id missing from the table never
        // matches, so nothing is set and no failure is reported.
        void setPlain (const char* id, float value)
        {
            for (const auto& p : expected::parameters)
                if (juce::String (p.id) == id)
                    parameter (id).setValueNotifyingHost ((value - p.start) / (p.end - p.start));
        }

        // Normalised values of the plug-in's own parameters only, in table order, leaving out the
        // wrapper's bypass and MIDI CC parameters. Tests compare these vectors with exact
        // equality.
        std::vector<float> ownValues()
        {
            std::vector<float> values;
            for (int i = 0; i < expected::numParameters; ++i)
                values.push_back (plugin->getParameters()[i]->getValue());
            return values;
        }

        // Stereo in and out must be declared before prepareToPlay. maxBlock also caps the block
        // lengths that may later be passed to run.
        void prepare (int maxBlock = blockSize)
        {
            plugin->setPlayConfigDetails (2, 2, sampleRate, maxBlock);
            plugin->prepareToPlay (sampleRate, maxBlock);

            // The wrapper tells the host about a latency change asynchronously.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        /** Runs a signal through the plug-in in blocks of the given length. */
        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int length)
        {
            // Processing happens in place on this copy, so the caller's input stays untouched and
            // can serve as the reference.
            juce::AudioBuffer<float> output (input);
            juce::MidiBuffer midi;

            // The last slice may be shorter than the rest. For example, 8192 samples in slices of
            // 7 give 1170 full slices and a final slice of 2 samples.
            for (int start = 0; start < output.getNumSamples(); start += length)
            {
                const auto n = juce::jmin (length, output.getNumSamples() - start);
                // The slice points into output's own memory, so processBlock writes straight into
                // the result. It always covers two channels.
                juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), 2, start, n);
                // Every block gets the same empty MidiBuffer.
                plugin->processBlock (slice, midi);
            }

            return output;
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    juce::AudioBuffer<float> silence (int length)
    {
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        return buffer;
    }

    // The same seed always gives the same buffer. The left channel is drawn first and the right
    // after it from one generator, so the two channels differ. Samples are uniform in [-amplitude,
    // amplitude).
    juce::AudioBuffer<float> noise (int length, float amplitude, int seed = 1)
    {
        juce::AudioBuffer<float> buffer (2, length);
        juce::Random random (seed);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
        return buffer;
    }

    // Largest absolute sample over all channels. It returns infinity at the first NaN or infinite
    // sample, so a check such as peak <= 1 also fails on non-finite output.
    float peak (const juce::AudioBuffer<float>& buffer)
    {
        float result = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = buffer.getSample (ch, i);
                if (! std::isfinite (x))
                    return std::numeric_limits<float>::infinity();
                result = juce::jmax (result, std::abs (x));
            }
        return result;
    }

    // Builds a two-channel, 2x polyphase IIR half-band oversampler in maximum quality without
    // integer latency. Its latency is cast to int, giving the reported figure in whole samples,
    // and the saturator's latency is added twice.
    int expectedNormalLatency()
    {
        juce::dsp::Oversampling<float> oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        // Initialised with the same block size the tests prepare with.
        oversampler.initProcessing (blockSize);

        // Texture's two places (before Motion and after Atmosphere) each hold the voice
        // back by its waveshapers' latency, in every setting.
        return (int) oversampler.getLatencyInSamples() + 2 * TextureSaturator::latencySamples;
    }
} // namespace

// Checks the metadata a host shows in its plug-in list, plus a zero tail length.
TEST_F (HostedPlugin, DescribesItselfAsAStereoEffectWithMidiInput)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "ZORVIK");
    EXPECT_EQ (description.manufacturerName, "Zorvik Audio");
    EXPECT_EQ (description.version, "0.3.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);

    // JUCE's wrapper publishes a program list only for more than one program; any
    // program a host does see must carry a name.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    // Given the check above, this loop runs at most once.
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_FALSE (plugin->getProgramName (i).isEmpty());
}

TEST_F (HostedPlugin, ShowsItsOwnParametersFirstInOrderWithNamesAndDefaults)
{
    const auto& params = plugin->getParameters();
    // Fatal if there are too few parameters, because the loop below indexes params[i] up to
    // numParameters.
    ASSERT_GE (params.size(), expected::numParameters);

    for (int i = 0; i < expected::numParameters; ++i)
    {
        const auto& want = expected::parameters[i];
        SCOPED_TRACE (want.id);
        EXPECT_EQ (params[i]->getName (1024), want.name);
        EXPECT_NEAR (params[i]->getDefaultValue(), want.normalisedDefault(), 1.0e-6f);
        // The instance is fresh, so its current value must still equal the default.
        EXPECT_NEAR (params[i]->getValue(), want.normalisedDefault(), 1.0e-6f);
        EXPECT_TRUE (params[i]->isAutomatable());

        // Float parameters reach a VST3 host as continuous, even the stepped category.
        const auto steps = want.kind == expected::Kind::real
                               ? juce::AudioProcessor::getDefaultNumParameterSteps()
                               : (int) std::lround (want.end - want.start) + 1;
        EXPECT_EQ (params[i]->getNumSteps(), steps);
    }

    // The wrapper's own bypass and MIDI-controller parameters come after ours.
    for (int i = expected::numParameters; i < params.size(); ++i)
    {
        // Any parameter past our own must be one the wrapper adds itself.
        const auto name = params[i]->getName (1024);
        EXPECT_TRUE (name == "Bypass" || name.startsWith ("MIDI CC")) << name;
    }
}

TEST_F (HostedPlugin, KeepsTwoInputChannelsForAHostThatChecksWhatItGot)
{
    // Three requests: stereo to stereo, mono to mono, and mono in with stereo out. Only the first
    // is accepted.
    juce::AudioProcessor::BusesLayout stereo, mono, monoIn;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());

    // JUCE's host reads the arrangement back after asking for one: a mono input is
    // answered with the two-channel input it keeps, so the host feeds that itself.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (stereo));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (mono));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (monoIn));
    // The refused request leaves the stereo layout in place, which the next line reads back.
    EXPECT_FALSE (plugin->setBusesLayout (monoIn));
    EXPECT_EQ (plugin->getBusesLayout(), stereo);

    // Having asked for a mono input and taken the stereo one, the host's stereo track
    // is not folded to mono.
    prepare();
    // The right input is silent for the first 4096 samples and carries noise after that. The
    // output's right side must stay silent there and sound later, which shows it is not a copy of
    // the left.
    auto input = noise (8192, 0.3f);
    input.clear (1, 0, 4096);
    const auto out = run (input, blockSize);
    EXPECT_LT (out.getMagnitude (1, 0, 4096), 1.0e-6f);
    // The measurement starts 1024 samples past the switch point so the plug-in's latency cannot
    // move silence into the window.
    EXPECT_GT (out.getRMSLevel (1, 5120, 3072), 0.05f);
}

TEST_F (HostedPlugin, TheTrackLayoutAHostAsksForLastDecidesWhetherTheVoiceFeedsBothSides)
{
    // Ardour 7 asks for its track's layout through the VST3 interfaces, never reads
    // back what it got, and passes two input channels whatever it asked for, the
    // second one empty on a mono track. JUCE's host does the same here: it keeps its
    // stereo buffers while the arrangements are asked for underneath it.
    using namespace Steinberg::Vst;
    // asked holds the successive input/output arrangement requests, applied in order. monoTrack
    // records whether the last request had a mono input, which decides whether the right output
    // must mirror the left.
    struct Case
    {
        const char* name;
        std::vector<std::pair<SpeakerArrangement, SpeakerArrangement>> asked;   // input, output
        bool monoTrack;
    };

    const Case cases[]
    {
        { "mono track",                  { { SpeakerArr::kMono, SpeakerArr::kStereo } },                                             true },
        { "mono track with strict I/O",  { { SpeakerArr::kMono, SpeakerArr::kMono } },                                               true },
        { "stereo track",                { { SpeakerArr::kStereo, SpeakerArr::kStereo } },                                           false },
        { "mono track made stereo",      { { SpeakerArr::kMono, SpeakerArr::kStereo }, { SpeakerArr::kStereo, SpeakerArr::kStereo } }, false },
        { "stereo track made mono",      { { SpeakerArr::kStereo, SpeakerArr::kStereo }, { SpeakerArr::kMono, SpeakerArr::kStereo } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new instance so arrangements from earlier cases cannot carry over.
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        prepare();

        // The visitor is only called for VST3 clients. For any other format component stays null
        // and the ASSERT below stops the case.
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override   { component = client.getIComponentPtr(); }
            IComponent* component = nullptr;
        } visitor;

        plugin->getExtensions (visitor);
        auto* component = visitor.component;
        ASSERT_NE (component, nullptr);
        // Queries the component for its IAudioProcessor interface. ASSERT_TRUE checks that the
        // query succeeded.
        Steinberg::FUnknownPtr<IAudioProcessor> audioProcessor (component);
        ASSERT_TRUE (audioProcessor);

        // VST3 expects arrangements to be set while the component is inactive, hence the
        // deactivate and reactivate around each request. The result of setBusArrangements is
        // ignored; only the audio output is judged.
        for (auto [input, output] : c.asked)
        {
            component->setActive (false);
            audioProcessor->setBusArrangements (&input, 1, &output, 1);
            component->setActive (true);
        }

        // The voice on the left; the right side empty for a while, then another voice.
        auto signal = noise (16384, 0.3f);
        const auto other = noise (16384, 0.3f, 2);
        signal.clear (1, 0, 8192);
        signal.copyFrom (1, 8192, other, 1, 8192, 8192);
        const auto out = run (signal, blockSize);

        // From sample 1024 on, the left side must carry the voice in every case.
        EXPECT_GT (out.getRMSLevel (0, 1024, 15360), 0.05f);

        if (c.monoTrack)
        {
            // For a mono track the right output must equal the left sample for sample from 1024
            // onward, even after the right input starts carrying different noise.
            for (int i = 1024; i < out.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (1, i), out.getSample (0, i), 1.0e-6f) << "sample " << i;
        }
        else
        {
            // For a stereo track the right side stays silent while its input is empty, then
            // carries its own signal once 1024 samples have passed after the switch.
            EXPECT_LT (out.getMagnitude (1, 0, 8192), 1.0e-6f);
            EXPECT_GT (out.getRMSLevel (1, 9216, 7168), 0.05f);
        }
    }
}

TEST_F (HostedPlugin, TheHostsBypassKeepsTheLatencyInBothQualityModes)
{
    // The quality mode is a setting the plug-in reads when it is created.
    const auto qualityFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("Zorvik Audio/ZORVIK/qualityMode.settings");

    for (const auto mode : { 0, 1 })
    {
        // Each mode writes the setting file, then loads a new instance so that the setting is
        // read.
        SCOPED_TRACE (mode == 1 ? "Studio Mode" : "normal");
        qualityFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (qualityFile.replaceWithText (juce::String (mode)));
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        // The host's bypass goes through the wrapper's own bypass parameter.
        auto* bypass = plugin->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        // Bypass is switched on before prepare, so processing starts out bypassed.
        bypass->setValueNotifyingHost (1.0f);
        prepare();

        const auto latency = plugin->getLatencySamples();
        // Studio Mode adds 511 samples to the normal latency.
        EXPECT_EQ (latency, expectedNormalLatency() + (mode == 1 ? 511 : 0));
        const auto input = noise (16384, 0.5f);
        // Processed in blocks of 256, half the prepared maximum.
        const auto out = run (input, 256);

        // After the switch's short fade at the start, the input exactly that much later.
        float worst = 0.0f;
        // Compares each output sample with the input exactly latency samples earlier, skipping the
        // first 4096 samples. A difference of exactly zero means the bypassed signal is only
        // delayed, with no gain change or filtering.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 4096; i < input.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (out.getSample (ch, i) - input.getSample (ch, i - latency)));

        EXPECT_EQ (worst, 0.0f) << "latency " << latency;
    }

    // Deleted so that later instances in the run do not pick up the last round's Studio Mode
    // setting.
    qualityFile.deleteFile();
}

TEST_F (HostedPlugin, ReportsTheOversamplersWholeSamplesOfLatency)
{
    // The host reads the latency while it sets the plug-in up, before activating it:
    // the figure must be true then already, not only after a later restart message.
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // Unlike the fixture's prepare helper, there is no dispatch loop before the first read, so the
    // figure is checked before any asynchronous notification can run.
    plugin->prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (plugin->getLatencySamples(), expectedNormalLatency()) << "when the host first asks";

    // Once the pending messages have been handled, the figure must be unchanged.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (plugin->getLatencySamples(), expectedNormalLatency());
}

TEST_F (HostedPlugin, StateRoundTripsThroughAFreshInstance)
{
    // A block is processed after the parameter writes and before the state is saved.
    prepare();
    setPlain ("control_gate_amount", 37.5f);
    setPlain ("atmosphere_reverb_curve", 11.0f);
    setPlain ("stage_spooky_on", 1.0f);
    setPlain ("instrument_eq_band3_gain", 4.5f);
    run (noise (blockSize, 0.1f), blockSize);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto values = ownValues();

    // The state goes into a new instance that has not been prepared.
    auto fresh = loadPlugin();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < expected::numParameters; ++i)
        EXPECT_NEAR (fresh->getParameters()[i]->getValue(), values[(size_t) i], 1.0e-6f) << expected::parameters[i].id;

    // An absolute check: setting control_gate_amount to 37.5 must leave parameter 0 at 0.375. This
    // catches a round trip in which both sides only agree on their defaults.
    EXPECT_NEAR (fresh->getParameters()[0]->getValue(), 0.375f, 1.0e-6f);
}

TEST_F (HostedPlugin, GarbageStateChangesNothing)
{
    prepare();
    setPlain ("control_compressor_macro", 60.0f);
    run (noise (blockSize, 0.1f), blockSize);
    const auto before = ownValues();

    juce::MemoryBlock valid;
    plugin->getStateInformation (valid);
    // The host's state block is the wrapper's XML in JUCE's binary form. The ASSERT confirms it
    // parses, so it can serve as a template.
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize());
    ASSERT_NE (hostXml, nullptr);

    // The host's wrapper carries the plug-in's own block base64-encoded; swap that
    // block for bad ones so they reach the plug-in itself.
    auto withComponentState = [&hostXml] (const juce::MemoryBlock& componentState)
    {
        // Works on a copy, so every bad block is wrapped in the same untouched template.
        juce::XmlElement xml (*hostXml);
        // If the child element is missing, the block is returned unchanged and stays a valid
        // state.
        if (auto* component = xml.getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (componentState.toBase64Encoding());
        }
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    };

    // 2048 random bytes. Seed 11 makes them the same on every run.
    juce::MemoryBlock garbage (2048);
    juce::Random (11).fillBitsRandomly (garbage.getData(), garbage.getSize());

    juce::MemoryBlock foreignRoot;
    // Well-formed XML whose root element is not the plug-in's.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("NOT_OURS"), foreignRoot);

    // The first four blocks sit inside a valid wrapper: random bytes, a four-byte block, the
    // foreign XML and an empty block. The last two are raw bytes handed to the wrapper itself.
    const juce::MemoryBlock states[] = {
        withComponentState (garbage),
        withComponentState (juce::MemoryBlock ("VC2!", 4)),
        withComponentState (foreignRoot),
        withComponentState (juce::MemoryBlock()),
        garbage,
        juce::MemoryBlock ("abc", 3),
    };

    for (const auto& state : states)
    {
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        // After every load attempt, all of the plug-in's parameters must be exactly as they were.
        EXPECT_EQ (ownValues(), before);
    }
}

TEST_F (HostedPlugin, ProcessesSilenceAndNoiseInAnyBlockLength)
{
    prepare (blockSize);

    // Every length here is at most the prepared maximum block of 512.
    for (const int length : { 1, 7, 64, 512 })
    {
        SCOPED_TRACE (length);
        // Once the previous round's noise has rung out of the filters, silence stays
        // silent: nothing in the chain makes sound of its own.
        const auto quiet = run (silence (16384), length);
        // Only the last 4096 of the 16384 silent samples are measured. The non-owning view lets
        // peak read that window without copying it, and the first 12288 samples give the previous
        // round's noise time to fade.
        EXPECT_LT (peak (juce::AudioBuffer<float> (const_cast<float* const*> (quiet.getArrayOfReadPointers()), 2, 12288, 4096)),
                   1.0e-4f);

        // Using the length as the seed gives each round different noise.
        const auto out = run (noise (4096, 0.5f, length), length);
        EXPECT_TRUE (std::isfinite (peak (out)));
        // Any non-finite sample makes peak infinite, which fails this check as well as the one
        // above.
        EXPECT_LE (peak (out), 1.0f);
    }
}

TEST_F (HostedPlugin, WithEveryModuleOffAudioPassesUnchangedAfterTheLatency)
{
    // The modules are switched off before prepare, so the instance starts in that configuration.
    for (const auto* id : { "control_active", "character_active", "atmosphere_active", "power_active", "motion_active" })
        setPlain (id, 0.0f);

    prepare();
    const auto latency = plugin->getLatencySamples();
    const auto input = noise (8192, 0.5f);

    for (const int length : { 512, 64, 7 })
    {
        SCOPED_TRACE (length);
        // Resetting between lengths clears internal history, so every length starts from the same
        // state.
        plugin->reset();
        const auto out = run (input, length);

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = latency + 64; i < input.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (out.getSample (ch, i) - input.getSample (ch, i - latency)));

        EXPECT_LT (worst, 1.0e-5f);
    }
}

TEST_F (HostedPlugin, VoiceMuteSilencesTheVoice)
{
    setPlain ("global_voice_mute", 1.0f);
    prepare();
    // The whole output, including its first block, must be exactly zero.
    EXPECT_EQ (peak (run (noise (4096, 0.5f), blockSize)), 0.0f);
}

TEST_F (HostedPlugin, TheLimiterHoldsItsCeilingForAnyInput)
{
    // Every gain stage is raised by 24 dB, so the limiter has to catch input pushed far past full
    // scale.
    for (const auto* id : { "global_input_gain_db", "global_output_gain_db", "control_gain_db", "character_gain_db",
                            "atmosphere_gain_db", "power_gain_db", "motion_gain_db" })
        setPlain (id, 24.0f);

    prepare();
    // About 0.966 as a linear gain. A tolerance of 1e-4 is allowed above it.
    const auto ceiling = juce::Decibels::decibelsToGain (-0.3f);

    for (const int length : { 512, 33 })
        EXPECT_LE (peak (run (noise (16384, 1.0f, length), length)), ceiling + 1.0e-4f) << length;
}


TEST_F (HostedPlugin, RunsAtEverySampleRateAHostMayChoose)
{
    setPlain ("atmosphere_reverb_amount", 50.0f);
    setPlain ("atmosphere_delay_amount", 50.0f);
    setPlain ("stage_chipmunk_on", 1.0f);
    setPlain ("stage_telephone_on", 1.0f);
    setPlain ("global_input_gain_db", 12.0f);

    const auto ceiling = juce::Decibels::decibelsToGain (-0.3f);

    for (const double rate : { 8000.0, 22050.0, 32000.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        // Resources are released before each new rate, and the instance is prepared again with
        // 256-sample blocks.
        plugin->releaseResources();
        plugin->setPlayConfigDetails (2, 2, rate, 256);
        plugin->prepareToPlay (rate, 256);

        // The rate is used as the noise seed. A non-finite result would show up as infinity and
        // fail the ceiling check.
        const auto out = run (noise (8192, 1.0f, (int) rate), 256);
        EXPECT_LE (peak (out), ceiling + 1.0e-4f);
    }
}

TEST_F (HostedPlugin, OpensAndClosesItsEditorRepeatedly)
{
    // Skipped when no display is available to open windows on.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";

    testsupport::claimDesktop();

    prepare();

    for (int round = 0; round < 3; ++round)
    {
        // The editor is deleted at the end of each round, so the next round's call has to build a
        // new one. A few blocks are processed while it is open.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        run (noise (1024, 0.5f), 256);
    }
}

TEST_F (HostedPlugin, OpeningTheEditorKeepsARestoredStateAndFollowsAutomation)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";

    // The editor's windows must not take the focus from other tests' dialogs.
    testsupport::claimDesktop();

    // A project restored with choices the editor's selectors also show.
    setPlain ("atmosphere_reverb_curve", 5.0f);
    setPlain ("atmosphere_reverb_decay", 3.0f);
    setPlain ("control_compressor_curve", 2.0f);
    setPlain ("power_preset_type", 3.0f);
    setPlain ("atmosphere_bpm", 97.0f);

    juce::MemoryBlock project;
    plugin->getStateInformation (project);
    // Saving and loading back into the same instance, as a host does when it opens a project.
    plugin->setStateInformation (project.getData(), (int) project.getSize());
    prepare();
    run (noise (4096, 0.5f), 256);

    // The reference state is taken after processing and before any editor exists.
    juce::MemoryBlock closed;
    plugin->getStateInformation (closed);
    const auto valuesClosed = ownValues();

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // Processing blocks and running the message loop give the editor's timers and asynchronous
    // updates time to act.
    for (int i = 0; i < 6; ++i)
    {
        run (noise (2048, 0.5f), 256);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::MemoryBlock open;
    plugin->getStateInformation (open);
    // The saved state must match byte for byte, so opening the editor must not have changed
    // anything stored.
    EXPECT_EQ (open, closed);
    EXPECT_EQ (ownValues(), valuesClosed);

    // Automation while the editor shows: the editor follows and writes nothing back.
    setPlain ("atmosphere_reverb_curve", 11.0f);
    setPlain ("atmosphere_bpm", 150.0f);
    const auto valuesAutomated = ownValues();

    for (int i = 0; i < 6; ++i)
    {
        run (noise (2048, 0.5f), 256);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // The editor must not write its own values back over the automated ones.
    EXPECT_EQ (ownValues(), valuesAutomated);
    // The editor is destroyed before the fixture destroys the instance that owns it.
    editor.reset();
}

TEST_F (HostedPlugin, ARenderFromAnyPointPlaysTheSpanOfALongerRender)
{
    // Offline, with the host's timeline: a render that starts at T gives the span that
    // a render started earlier gives there, after silence up to T, whatever its blocks.
    // The pitch shifters hear syllables of speech, so their splices meet both voiced
    // sound and hiss.
    using Settings = std::vector<std::pair<const char*, float>>;
    // speech selects a speech-like signal instead of plain noise as the voice.
    struct Case { const char* name; Settings settings; bool speech = false; };
    const Case cases[]
    {
        { "Motion Twin Voice", { { "motion_active", 1.0f }, { "motion_preset_type", 0.0f }, { "motion_amount", 100.0f } }, true },
        { "Motion Wild Motion", { { "motion_active", 1.0f }, { "motion_preset_type", 1.0f }, { "motion_amount", 100.0f } }, true },
        { "Stage Chipmunk", { { "stage_chipmunk_on", 1.0f }, { "stage_chipmunk_amount", 100.0f } }, true },
        { "Stage Male to Female", { { "stage_male_to_female_on", 1.0f }, { "stage_male_to_female_amount", 100.0f } }, true },
        { "Stage Female to Male", { { "stage_female_to_male_on", 1.0f }, { "stage_female_to_male_amount", 100.0f } }, true },
        { "Stage Spooky", { { "stage_spooky_on", 1.0f }, { "stage_spooky_amount", 100.0f } }, true },
        { "Motion Shimmer", { { "motion_active", 1.0f }, { "motion_preset_type", 2.0f }, { "motion_amount", 100.0f } } },
        { "Motion Sweep", { { "motion_active", 1.0f }, { "motion_preset_type", 3.0f }, { "motion_amount", 100.0f } } },
        { "Stage Pitch Stereo", { { "stage_pitch_stereo_on", 1.0f }, { "stage_pitch_stereo_amount", 100.0f } } },
        { "Texture Stage Width", { { "power_active", 1.0f }, { "power_preset_type", 2.0f }, { "power_amount", 100.0f } } },
        { "Super Reverb", { { "stage_super_reverb_on", 1.0f }, { "stage_super_reverb_amount", 100.0f } } },
    };

    // One hour at 48 kHz is 172,800,000 samples.
    const auto hour = (juce::int64) sampleRate * 3600;
    // Two spans: rendering from 0 versus from 8 s (a lead of 384000 samples), and from an hour
    // less a second versus from the hour itself (a lead of 48000 samples).
    const std::pair<juce::int64, juce::int64> spans[] { { 0, (juce::int64) sampleRate * 8 }, { hour - (juce::int64) sampleRate, hour } };

    for (const auto& c : cases)
    {
        for (const auto& [earlierStart, at] : spans)
        {
            SCOPED_TRACE (juce::String (c.name) + " from sample " + juce::String (at));

            // Each render uses a new instance with a rolling timeline. Motion is switched off
            // first, so it is only on when the case turns it on. Non-realtime mode is set before
            // prepare.
            const auto render = [&] (juce::int64 from, int silentSamples, int length)
            {
                plugin = loadPlugin();
                testsupport::HostTimeline timeline;
                timeline.rolling = true;
                plugin->setPlayHead (&timeline);
                setPlain ("motion_active", 0.0f);

                for (const auto& [id, value] : c.settings)
                    setPlain (id, value);

                plugin->setNonRealtime (true);
                prepare (length);

                // Two seconds of speech-like signal, or one second of seed-5 noise.
                const auto voice = c.speech ? testsupport::speechLike (sampleRate, 2 * (int) sampleRate)
                                            : noise ((int) sampleRate, 0.3f, 5);
                juce::AudioBuffer<float> signal (2, silentSamples + voice.getNumSamples());
                signal.clear();

                for (int ch = 0; ch < 2; ++ch)
                    signal.copyFrom (ch, silentSamples, voice, ch, 0, voice.getNumSamples());

                juce::MidiBuffer midi;

                for (int start = 0; start < signal.getNumSamples(); start += length)
                {
                    // Before every block the timeline reports the render's starting position plus
                    // the block's offset.
                    timeline.sample = from + start;
                    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start,
                                                    juce::jmin (length, signal.getNumSamples() - start));
                    plugin->processBlock (block, midi);
                }

                // The timeline is local to this lambda, so the play head must be detached before
                // it goes out of scope.
                plugin->setPlayHead (nullptr);
                return signal;
            };

            const auto lead = (int) (at - earlierStart);
            // The longer render starts at the earlier position, plays lead samples of silence and
            // then the voice, in blocks of 512. The other render starts directly at the later
            // position, in blocks of 160.
            const auto longer = render (earlierStart, lead, blockSize);
            const auto fromT = render (at, 0, 160);

            // differenceDb receives both renders and the offset lead. The result must be at or
            // below -90 dB.
            const auto relativeDb = audioprobe::differenceDb (fromT, longer, lead);
            std::cout << c.name << " from sample " << at << ": " << relativeDb << " dB\n";
            EXPECT_LE (relativeDb, -90.0);
        }
    }
}

TEST_F (HostedPlugin, AnExportWithTheHostsPreRollIsTheSameAtEveryBufferSize)
{
    // An export as Ardour runs it: before the export's first sample it rolls through a
    // pre-roll of one buffer, reporting the export's start less a buffer for the part
    // the track does not play (silence) and the start less the track's latency for the
    // part it does, where the voice sets in; at the session's start, where there is no
    // earlier sample, it reports 0 for all of it. At 1024 frames the plug-in hears
    // (0, 981 samples), (0, 43), (0, 1024), (1024, 1024)...; at 64, (0, 21), (0, 43),
    // (0, 64), (64, 64)... A whole export must come out the same to the bit at every
    // buffer size, and an export of a range the same as that span of the whole one,
    // once nothing from before the range can still be heard.
    constexpr int trackLatency = 43;
    using Settings = std::vector<std::pair<const char*, float>>;

    // Captured by reference, so the loop below can switch exportFrom between offline and real-time
    // processing.
    auto offline = true;
    const auto exportFrom = [this, &offline] (const Settings& settings, const juce::AudioBuffer<float>& voice,
                                              juce::int64 start, int frames)
    {
        plugin = loadPlugin();
        testsupport::HostTimeline timeline;
        plugin->setPlayHead (&timeline);
        setPlain ("motion_active", 0.0f);

        for (const auto& [id, value] : settings)
            setPlain (id, value);

        plugin->setNonRealtime (offline);
        prepare (frames);

        // Ardour first runs the plug-in offline for a while with its transport still.
        juce::MidiBuffer midi;
        timeline.rolling = false;
        timeline.sample = 0;

        // Integer division: 1024-frame buffers give 93 still blocks (95232 samples), 64-frame
        // buffers give 1500.
        for (int i = 0; i < 96000 / frames; ++i)
        {
            auto still = silence (frames);
            plugin->processBlock (still, midi);
        }

        timeline.rolling = true;
        // The part of the pre-roll the track does not play: frames less 43 samples of silence,
        // reported one buffer before the start and clamped at 0.
        auto unplayed = silence (frames - trackLatency);
        timeline.sample = juce::jmax ((juce::int64) 0, start - frames);
        plugin->processBlock (unplayed, midi);

        juce::AudioBuffer<float> output (voice);
        // The voice begins 43 samples before the start, clamped at 0, matching the track's
        // latency.
        timeline.sample = juce::jmax ((juce::int64) 0, start - trackLatency);

        // The first block is trackLatency samples long and later blocks are frames long, clipped
        // at the end of the voice.
        for (int from = 0, length = trackLatency; from < output.getNumSamples(); from += length, length = frames)
        {
            length = juce::jmin (length, output.getNumSamples() - from);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, from, length);
            plugin->processBlock (block, midi);
            // After the first block the position becomes start itself. That equals the position
            // after a 43-sample advance whenever start is at least 43, and stays at 0 at the
            // session start.
            timeline.sample = from == 0 ? start : timeline.sample + length;
        }

        plugin->setPlayHead (nullptr);
        return output;
    };

    const Settings modulated {
        { "atmosphere_reverb_on", 1.0f }, { "atmosphere_reverb_amount", 60.0f }, { "atmosphere_reverb_decay", 1.0f },
        { "atmosphere_delay_on", 1.0f }, { "atmosphere_delay_amount", 40.0f }, { "atmosphere_delay_rate", 3.0f },
        { "motion_active", 1.0f }, { "motion_preset_type", 1.0f }, { "motion_amount", 80.0f },
        { "stage_chipmunk_on", 1.0f }, { "stage_chipmunk_amount", 60.0f },
        { "stage_pitch_stereo_on", 1.0f }, { "stage_pitch_stereo_amount", 100.0f },
    };
    // A copy of modulated with extras appended. setPlain applies the pairs in order, so the later
    // motion_preset_type of 0 overrides the earlier 1.
    const auto withTails = [&modulated]
    {
        auto settings = modulated;
        settings.insert (settings.end(), { { "motion_preset_type", 0.0f }, { "stage_super_reverb_on", 1.0f },
                                           { "stage_spooky_on", 1.0f }, { "stage_spooky_amount", 50.0f } });
        return settings;
    }();

    // Whole exports, offline and (as a host may also export) in real time.
    for (const auto exportsOffline : { true, false })
    {
        SCOPED_TRACE (exportsOffline ? "whole exports offline" : "whole exports in real time");
        offline = exportsOffline;
        const auto voice = testsupport::speechLike (sampleRate, 2 * (int) sampleRate);
        // The 1024-frame export is the reference the other buffer sizes are compared against.
        const auto at1024 = exportFrom (withTails, voice, 0, 1024);

        for (const auto frames : { 64, 256 })
        {
            const auto other = exportFrom (withTails, voice, 0, frames);
            auto firstDifference = -1;

            // Exact float comparison on both channels. Records the first sample index where the
            // exports differ, or -1 if none do.
            for (int i = 0; i < other.getNumSamples() && firstDifference < 0; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    if (other.getSample (ch, i) != at1024.getSample (ch, i))
                        firstDifference = i;

            EXPECT_EQ (firstDifference, -1) << frames << " frames against 1024";
        }
    }

    // The range test below runs offline only.
    offline = true;

    {
        SCOPED_TRACE ("a range after a pause");
        // One second of phrase and six seconds of pause, in samples.
        const auto phrase = (int) sampleRate, pause = 6 * (int) sampleRate;
        const auto speech = testsupport::speechLike (sampleRate, 2 * phrase);
        // First half of the speech, then the pause, then the second half: 384000 samples in all.
        juce::AudioBuffer<float> voice (2, 2 * phrase + pause);
        voice.clear();

        for (int ch = 0; ch < 2; ++ch)
        {
            voice.copyFrom (ch, 0, speech, ch, 0, phrase);
            voice.copyFrom (ch, phrase + pause, speech, ch, phrase, phrase);
        }

        const auto whole = exportFrom (modulated, voice, 0, 1024);
        // 777 samples before the second phrase starts, so the range begins inside the pause.
        const auto rangeStart = phrase + pause - 777;

        for (const auto frames : { 1024, 64 })
        {
            // The rest of the voice from rangeStart on, exported as if the session resumed there.
            juce::AudioBuffer<float> rest (2, voice.getNumSamples() - rangeStart);
            for (int ch = 0; ch < 2; ++ch)
                rest.copyFrom (ch, 0, voice, ch, rangeStart, rest.getNumSamples());

            const auto range = exportFrom (modulated, rest, rangeStart, frames);
            // The range is compared with the whole export at offset rangeStart and must be at or
            // below -100 dB.
            const auto relativeDb = audioprobe::differenceDb (range, whole, rangeStart);
            std::cout << "a range at " << frames << " frames against the whole export: " << relativeDb << " dB\n";
            EXPECT_LE (relativeDb, -100.0) << frames << " frames";
        }
    }
}

TEST_F (HostedPlugin, AHotLopsidedVoiceLeavesNoOffsetThroughTheStageEffects)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    struct Case { const char* name; Settings settings; };
    const Case cases[]
    {
        { "Megaphone", { { "stage_megaphone_on", 1.0f }, { "stage_megaphone_amount", 100.0f } } },
        { "Grit Amp into Super Reverb and Spooky",
          { { "power_active", 1.0f }, { "power_preset_type", 4.0f }, { "power_amount", 100.0f },
            { "stage_super_reverb_on", 1.0f }, { "stage_super_reverb_amount", 100.0f },
            { "stage_spooky_on", 1.0f }, { "stage_spooky_amount", 100.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        plugin = loadPlugin();

        for (const auto& [id, value] : c.settings)
            setPlain (id, value);

        prepare();

        // Twelve seconds of quiet seed-9 noise with lopsided pulses added at 0.8 to drive the
        // chain hard.
        auto voice = noise ((int) (12.0 * sampleRate), 0.05f, 9);
        testsupport::addLopsidedPulses (voice, sampleRate, 0.8f);
        // The largest mean over a one-second window of the processed output must stay at or below
        // 1e-3.
        const auto mean = audioprobe::largestSecondMean (run (voice, blockSize), sampleRate);
        std::cout << c.name << ": largest mean over a second " << mean << "\n";
        EXPECT_LE (mean, 1.0e-3);
    }
}
