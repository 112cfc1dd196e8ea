#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "support/StandaloneProcessor.h"
#include "support/TestSupport.h"

#include <future>
#include <thread>

// The processor as a host meets it: buses, programs, state and the processing call's
// outer contract (block sizes, MIDI, routing).

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    Layout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        Layout layout;
        if (! in.isDisabled())  layout.inputBuses.add (in);
        if (! out.isDisabled()) layout.outputBuses.add (out);
        return layout;
    }

    void setPlain (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float plain (ZorvikAudioProcessor& processor, const char* id)
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    std::vector<float> allValues (ZorvikAudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }
} // namespace

TEST (Processor, IdentifiesItselfAsHostsExpect)
{
    ZorvikAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "ZORVIK");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty()) << "validators reject an unnamed program";
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (Processor, AcceptsStereoOutFromStereoOrMonoIn)
{
    ZorvikAudioProcessor processor;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto none = juce::AudioChannelSet::disabled();

    EXPECT_TRUE  (processor.checkBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_TRUE  (processor.checkBusesLayoutSupported (layoutOf (mono, stereo)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (none, stereo)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (mono, mono)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (stereo, mono)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1(),
                                                                 juce::AudioChannelSet::create5point1())));

    // The standalone application always takes the device's two inputs.
    const auto standalone = testsupport::makeStandaloneProcessor();
    EXPECT_TRUE  (standalone->checkBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_FALSE (standalone->checkBusesLayoutSupported (layoutOf (mono, stereo)));
}

TEST (Processor, StateRoundTripsThroughAFreshInstance)
{
    ZorvikAudioProcessor source;
    setPlain (source, ParamIDs::control_gate_amount, 42.5f);
    setPlain (source, ParamIDs::atmosphere_reverb_curve, 13.0f);
    setPlain (source, ParamIDs::global_voice_mute, 1.0f);
    setPlain (source, ParamIDs::instrument_eq_band6_gain, -7.25f);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);
    EXPECT_EQ (juce::String (static_cast<const char*> (state.getData()), 4), "VC2!");

    ZorvikAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (allValues (restored), allValues (source));
    EXPECT_FLOAT_EQ (plain (restored, ParamIDs::instrument_eq_band6_gain), -7.25f);
}

TEST (Processor, UnusableStateBlocksChangeNothing)
{
    ZorvikAudioProcessor processor;
    setPlain (processor, ParamIDs::control_gate_amount, 30.0f);
    const auto before = allValues (processor);

    juce::MemoryBlock foreignRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), foreignRoot);

    juce::MemoryBlock truncated;
    processor.getStateInformation (truncated);
    truncated.setSize (truncated.getSize() / 2);

    juce::MemoryBlock garbage (4096);
    juce::Random random (7);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    const juce::MemoryBlock blocks[] = { foreignRoot, truncated, garbage, juce::MemoryBlock ("VC2!", 4),
                                         juce::MemoryBlock ("<PARAMETERS/>", 13) };

    for (const auto& block : blocks)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (processor), before);
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (allValues (processor), before);
}

TEST (Processor, StateFromAnotherVersionKeepsEveryValueUsable)
{
    ZorvikAudioProcessor processor;

    juce::XmlElement xml ("PARAMETERS");
    auto addParam = [&xml] (const char* id, const char* value)
    {
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    };
    addParam (ParamIDs::control_gate_amount, "nan");
    addParam (ParamIDs::atmosphere_bpm, "inf");
    addParam (ParamIDs::global_input_gain_db, "1000");
    addParam ("a_parameter_from_the_future", "3");

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f);

    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::control_gate_amount), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::atmosphere_bpm), 120.0f);
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::global_input_gain_db), 12.0f);
}

TEST (Processor, ProcessesAnyBlockLengthAndEmptiesTheMidiBuffer)
{
    ZorvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    juce::Random random (3);

    for (const int length : { 1, 7, 63, 64, 65, 200, 0 })
    {
        juce::AudioBuffer<float> block (2, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
        processor.processBlock (block, midi);

        EXPECT_TRUE (midi.isEmpty()) << length;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << length;
    }
}

TEST (Processor, StandaloneRoutesTheVoiceFromTheChosenChannels)
{
    struct Case { int mode; float left, right; };
    const Case cases[] = { { 0, 0.5f, 0.5f }, { 1, -0.25f, -0.25f }, { 2, 0.125f, 0.125f }, { 3, 0.0f, 0.0f } };

    auto processor = testsupport::makeStandaloneProcessor();
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    setPlain (*processor, ParamIDs::control_active, 0.0f);
    setPlain (*processor, ParamIDs::character_active, 0.0f);
    processor->prepareToPlay (48000.0, 256);

    for (const auto& c : cases)
    {
        processor->inputSource.store (c.mode);

        // Feed a constant long enough for every delay in the chain to fill.
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        for (int repeat = 0; repeat < 8; ++repeat)
        {
            block.clear();
            juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 256);
            juce::FloatVectorOperations::fill (block.getWritePointer (1), -0.25f, 256);
            processor->processBlock (block, midi);
        }

        EXPECT_NEAR (block.getSample (0, 255), c.left, 1.0e-3f) << "mode " << c.mode;
        EXPECT_NEAR (block.getSample (1, 255), c.right, 1.0e-3f) << "mode " << c.mode;
    }
}

TEST (Processor, PluginNeverRoutesItsInput)
{
    ZorvikAudioProcessor processor;
    ASSERT_NE (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    processor.inputSource.store (3);
    setPlain (processor, ParamIDs::control_active, 0.0f);
    setPlain (processor, ParamIDs::character_active, 0.0f);
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int repeat = 0; repeat < 8; ++repeat)
    {
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 256);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), -0.25f, 256);
        processor.processBlock (block, midi);
    }

    EXPECT_NEAR (block.getSample (0, 255), 0.5f, 1.0e-3f);
    EXPECT_NEAR (block.getSample (1, 255), -0.25f, 1.0e-3f);
}

TEST (Processor, ParametersAutomatedFromSeveralThreadsWhileProcessing)
{
    ZorvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    const auto& params = processor.getParameters();

    std::atomic<bool> audioDone { false };

    auto automate = [&] (int seed)
    {
        juce::Random random (seed);
        while (! audioDone.load())
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
    };

    std::thread automationA (automate, 1), automationB (automate, 2);
    std::thread stateReader ([&]
    {
        while (! audioDone.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
    });

    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;
    juce::Random random (3);
    bool allFinite = true;

    for (int n = 0; n < 400; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            allFinite = allFinite && std::isfinite (block.getMagnitude (ch, 0, 128));
    }

    audioDone = true;
    automationA.join();
    automationB.join();
    stateReader.join();

    EXPECT_TRUE (allFinite);
    EXPECT_TRUE (std::isfinite (processor.getOutputLevelDb()));
}

TEST (Processor, MetersShowTheWholeBlockEvenWhenItArrivesLongerThanPrepared)
{
    ZorvikAudioProcessor processor;
    setPlain (processor, ParamIDs::control_active, 0.0f);
    setPlain (processor, ParamIDs::character_active, 0.0f);
    processor.prepareToPlay (48000.0, 64);

    // Loud only in the first prepared length, silent in every later slice.
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    for (int ch = 0; ch < 2; ++ch)
        block.setSample (ch, 10, 0.5f);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    EXPECT_NEAR (processor.getInputLevelDb(), juce::Decibels::gainToDecibels (0.5f), 0.01f);
    EXPECT_NEAR (processor.getOutputLevelDb(), juce::Decibels::gainToDecibels (0.5f), 0.01f);
}

namespace
{
    /** A state block around the given text, framed as the processor frames its own. */
    juce::MemoryBlock stateBlock (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock savedState (ZorvikAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    std::string savedText (ZorvikAudioProcessor& processor)
    {
        const auto block = savedState (processor);
        return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    /** Every parameter's value as it acts: a switch at 0.4 is off, whatever it holds. */
    std::vector<float> actingValues (ZorvikAudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
        return values;
    }

    void restore (ZorvikAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
} // namespace

TEST (Processor, StateBlocksNotInTheSavedFormAreIgnored)
{
    ZorvikAudioProcessor processor;
    setPlain (processor, ParamIDs::control_gate_amount, 30.0f);
    const auto before = allValues (processor);

    const std::string deep = "<PARAMETERS>" + [] { std::string s; for (int i = 0; i < 30000; ++i) s += "<a>"; return s; }();
    const std::string param = R"(<PARAM id="control_gate_amount" value="80"/>)";
    const unsigned char seventeen[] = { 0x56, 0x43, 0x32, 0x21, 0x09, 0x00, 0x00, 0x00, 0x3c, 0x61, 0x3e, 0x3c, 0x3f, 0x78, 0x3f, 0x3e, 0x62 };

    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "processing instruction in an element", { seventeen, sizeof (seventeen) } },
        { "empty processing instruction",    stateBlock ("<A><??>e") },
        { "30,000 nested elements",          stateBlock (deep) },
        { "byte ff after an element",        stateBlock ("<S>\xff") },
        { "cut-off character reference",     stateBlock ("<a>&#x") },
        { "character reference in a value",  stateBlock ("<PARAMETERS><PARAM id=\"control_gate_amount\" value=\"&#56;0\"/></PARAMETERS>") },
        { "child that is not a PARAM",       stateBlock ("<PARAMETERS><FOO id=\"control_gate_amount\" value=\"80\"/></PARAMETERS>") },
        { "PARAM without an id",             stateBlock ("<PARAMETERS><PARAM value=\"80\"/>" + param + "</PARAMETERS>") },
        { "PARAM with another attribute",    stateBlock ("<PARAMETERS><PARAM id=\"control_gate_amount\" value=\"80\" x=\"1\"/></PARAMETERS>") },
        { "PARAM with content",              stateBlock ("<PARAMETERS><PARAM id=\"control_gate_amount\" value=\"80\">x</PARAM></PARAMETERS>") },
        { "unclosed root",                   stateBlock ("<PARAMETERS>" + param) },
        { "text after the root",             stateBlock ("<PARAMETERS>" + param + "</PARAMETERS>x") },
        { "attributes run together",         stateBlock ("<PARAMETERS><PARAM id=\"control_gate_amount\"value=\"80\"/></PARAMETERS>") },
        { "non-ASCII text",                  stateBlock ("<PARAMETERS><PARAM id=\"control_gate_amount\" value=\"80\"/><!-- \xc3\xa9 --></PARAMETERS>") },
        { "length past the block",           [&] { auto b = stateBlock ("<PARAMETERS>" + param + "</PARAMETERS>"); b[4] = (char) 0x7f; return b; }() },
        { "larger than any saved state",     stateBlock ("<PARAMETERS>" + std::string (300 * 1024, ' ') + param + "</PARAMETERS>") },
    };

    for (const auto& c : cases)
    {
        restore (processor, c.block);
        EXPECT_EQ (allValues (processor), before) << c.name;
    }
}

TEST (Processor, StateInTheSavedFormIsReadWhateverItsSpacingAndQuotes)
{
    const std::string forms[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="control_gate_amount" value="80.0"/></PARAMETERS>)",
        "<PARAMETERS>\r\n  <PARAM value='80' id='control_gate_amount' />\r\n</PARAMETERS>\n",
        R"(<PARAMETERS><PARAM id="control_gate_amount" value="8e1"/><PARAM id="control_gate_amount" value="5"/></PARAMETERS>)",
        R"(<PARAMETERS><PARAM id="control_gate_amount" value="+8.0e+01"/></PARAMETERS>)",
    };

    for (const auto& form : forms)
    {
        ZorvikAudioProcessor processor;
        restore (processor, stateBlock (form));
        EXPECT_FLOAT_EQ (plain (processor, ParamIDs::control_gate_amount), 80.0f) << form;
    }
}

TEST (Processor, RestoredValuesAreHeldAsTheParameterHoldsThemSoSavesAreStable)
{
    ZorvikAudioProcessor processor;
    restore (processor, stateBlock (R"(<PARAMETERS>)"
                                    R"(<PARAM id="global_voice_mute" value="3"/>)"
                                    R"(<PARAM id="atmosphere_reverb_curve" value="2.4"/>)"
                                    R"(<PARAM id="global_input_gain_db" value="1e99999999999"/>)"
                                    R"(<PARAM id="global_output_gain_db" value="-1000"/>)"
                                    R"(<PARAM id="control_gate_amount" value="-0.0"/>)"
                                    R"(</PARAMETERS>)"));

    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::global_voice_mute), 1.0f);
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::atmosphere_reverb_curve), 2.0f);
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::global_input_gain_db), 0.0f) << "beyond the double range: the default";

    const auto text = savedText (processor);
    EXPECT_NE (text.find (R"(id="global_voice_mute" value="1)"), std::string::npos) << text;
    EXPECT_EQ (text.find (R"(value="3")"), std::string::npos) << text;
    EXPECT_EQ (text.find (R"(value="2.4")"), std::string::npos) << text;
    EXPECT_EQ (text.find (R"(value="-1000")"), std::string::npos) << text;

    // Any values, read back by a fresh processor, save to the same bytes.
    juce::Random random (11);
    ZorvikAudioProcessor source, first, second;

    for (int round = 0; round < 20; ++round)
    {
        for (auto* p : source.getParameters())
            p->setValueNotifyingHost (random.nextFloat());

        restore (first, savedState (source));
        restore (second, savedState (first));
        EXPECT_EQ (actingValues (first), actingValues (source));
        EXPECT_EQ (savedText (second), savedText (first));
    }
}

TEST (Processor, MetersKeepTheHighestPeakUntilTheReaderTakesIt)
{
    // A meter reads every 33 ms; at 32-sample blocks that is about fifty blocks, and a
    // click in any one of them must still reach the reader.
    ZorvikAudioProcessor processor;
    setPlain (processor, ParamIDs::control_active, 0.0f);
    setPlain (processor, ParamIDs::character_active, 0.0f);
    processor.prepareToPlay (48000.0, 32);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 32);

    const auto processBlocks = [&] (int count, float clickAmplitude)
    {
        for (int i = 0; i < count; ++i)
        {
            block.clear();
            if (i == 0)
                block.setSample (0, 5, clickAmplitude);
            processor.processBlock (block, midi);
        }
    };

    processBlocks (50, 0.5f);
    EXPECT_NEAR (processor.getInputLevelDb(), juce::Decibels::gainToDecibels (0.5f), 0.01f);
    EXPECT_NEAR (processor.getOutputLevelDb(), juce::Decibels::gainToDecibels (0.5f), 0.01f);

    // Taken: the next read sees only what came after.
    EXPECT_EQ (processor.getInputLevelDb(), -100.0f);
    processBlocks (1, 0.25f);
    processBlocks (1, 0.125f);
    EXPECT_NEAR (processor.getInputLevelDb(), juce::Decibels::gainToDecibels (0.25f), 0.01f);
    processBlocks (3, 0.0f);
    EXPECT_EQ (processor.getInputLevelDb(), -100.0f);
}

// A host may destroy a plug-in on a thread of its own while its message thread waits for
// that to finish. Nothing in the processor may wait for the message thread then.
TEST (Processor, DestroyedOnAHostThreadWhileTheMessageThreadWaitsForIt)
{
    for (const auto studioMode : { 0, 1 })
    {
        auto processor = std::make_unique<ZorvikAudioProcessor>();
        processor->setQualityMode (studioMode);
        processor->prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;

        for (int b = 0; b < 20; ++b)
        {
            block.clear();
            processor->processBlock (block, midi);
        }

        processor->setQualityMode (0);
        std::promise<void> destroyed;
        auto done = destroyed.get_future();
        std::thread host ([&] { processor.reset(); destroyed.set_value(); });

        // This thread is JUCE's message thread, and it only waits, as the host's does.
        const auto finished = done.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
        EXPECT_TRUE (finished) << "quality mode " << studioMode << ": the destructor waits for the message thread";

        if (! finished)
            testsupport::runMessageLoopUntil ([&] { return done.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 60000);

        host.join();
    }
}
