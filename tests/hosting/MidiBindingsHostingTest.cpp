#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "HostedPlugin.h"
#include "support/TestSupport.h"

// MIDI bindings kept in "midiBindings.json", driven through the built ZORVIK.vst3 by a
// host that sends MIDI: controllers reach the plug-in through the VST3 wrapper's
// controller parameters, notes as note events.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    juce::File writeSample()
    {
        return testsupport::writeConstantToneWav ("pad.wav", sampleRate, 48000, 0.25f);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        return testsupport::loadBuiltPlugin (sampleRate, blockSize);
    }
} // namespace

TEST (HostedMidiBindings, BoundControllersAndNotesActInTheirOwnBlock)
{
    testsupport::clearSettingsFolder();
    const auto folder = testsupport::settingsFolder();

    const juce::String bindings = R"([{"type":"parameter","channel":0,"isNoteOn":false,"ccOrNote":7,"paramID":"global_voice_mute","padIndex":-1},)"
                                  R"({"type":"pad","channel":10,"isNoteOn":true,"ccOrNote":36,"paramID":"","padIndex":0}])";
    testsupport::writeFile (folder.getChildFile ("midiBindings.json"), bindings);

    auto* pad = new juce::DynamicObject();
    pad->setProperty ("path", writeSample().getFullPathName());
    pad->setProperty ("mode", 0);
    pad->setProperty ("retrigger", 0);
    pad->setProperty ("gain", 0.0);
    testsupport::writeFile (folder.getChildFile ("soundboard.json"), juce::JSON::toString (juce::var (juce::Array<juce::var> { juce::var (pad) })));

    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr) << "could not load " << ZORVIK_VST3_BUNDLE;
        plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        auto run = [&] (std::initializer_list<juce::MidiMessage> messages)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i));

            juce::MidiBuffer midi;
            for (const auto& message : messages)
                midi.addEvent (message, 0);

            // The mute fades the voice out within a few milliseconds, inside the block:
            // its last samples tell.
            plugin->processBlock (block, midi);
            return block.getMagnitude (0, blockSize - 8, 8);
        };

        EXPECT_GT (run ({}), 0.01f);
        EXPECT_EQ (run ({ juce::MidiMessage::controllerEvent (1, 7, 127) }), 0.0f) << "muted by the controller in the same block";
        EXPECT_EQ (run ({}), 0.0f);
        EXPECT_GT (run ({ juce::MidiMessage::controllerEvent (5, 7, 0) }), 0.01f);
        run ({ juce::MidiMessage::controllerEvent (5, 7, 127) });

        // With the voice muted, only the pad that the note plays is heard.
        EXPECT_EQ (run ({ juce::MidiMessage::noteOn (9, 36, (juce::uint8) 100) }), 0.0f) << "note on another channel";

        // The pad's file loads in the background after the start, later on a busy
        // machine: once it is there, the note is heard in its own block.
        auto heard = run ({ juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100) });
        for (int attempt = 0; heard <= 0.01f && attempt < 200; ++attempt)
        {
            juce::Thread::sleep (50);
            heard = run ({ juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100) });
        }
        EXPECT_GT (heard, 0.01f);

        plugin->releaseResources();
    }

    EXPECT_EQ (folder.getChildFile ("midiBindings.json").loadFileAsString(), bindings) << "loading and unloading rewrites nothing";
}
