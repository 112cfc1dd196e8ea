// Writes the fuzz targets' seed inputs with the project's own writers into the folder
// given as the argument: seeds/state, seeds/json and seeds/mp3.
#include "FuzzTarget.h"
#include "engine/DataFiles.h"
#include "engine/PluginProcessor.h"
#include "engine/ParamIDs.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "presets/PresetFiles.h"

namespace
{
    void writeState (ZorvikAudioProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        file.replaceWithData (block.getData(), block.getSize());
    }

    /** A stream of silent MPEG-1 layer III frames (mono, 44.1 kHz, 128 kbit/s): a frame
        header followed by zeroed side information and main data. */
    juce::MemoryBlock silentMp3 (int numFrames)
    {
        constexpr int frameBytes = 417;
        juce::MemoryBlock block ((size_t) (frameBytes * numFrames), true);
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        for (int f = 0; f < numFrames; ++f)
        {
            auto* frame = bytes + f * frameBytes;
            frame[0] = 0xff; frame[1] = 0xfb; frame[2] = 0x90; frame[3] = 0xc4;
        }

        return block;
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    isolateFromTheUser();
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    const auto stateFolder = out.getChildFile ("state");
    const auto jsonFolder = out.getChildFile ("json");
    const auto mp3Folder = out.getChildFile ("mp3");

    for (auto& folder : { stateFolder, jsonFolder, mp3Folder })
        folder.createDirectory();

    {
        ZorvikAudioProcessor processor;
        writeState (processor, stateFolder.getChildFile ("default.state"));

        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (0.75f);

        writeState (processor, stateFolder.getChildFile ("changed.state"));
    }

    {
        MidiLearnEngine engine;
        juce::AudioProcessorValueTreeState* none = nullptr;
        juce::ignoreUnused (none);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);

        ZorvikAudioProcessor processor;
        engine.startLearningParameter (ParamIDs::control_gate_amount);
        engine.processMidi (midi, processor.apvts);
        engine.startLearningPad (3);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0);
        engine.processMidi (midi, processor.apvts);
        engine.saveBindings();
        MidiLearnEngine::getBindingsFile().copyFileTo (jsonFolder.getChildFile ("bindings.json"));
    }

    {
        auto preset = std::make_unique<juce::DynamicObject>();
        preset->setProperty ("name", juce::String::fromUTF8 ("Live \xf0\x9f\x8e\xa4 set"));
        preset->setProperty ("value", PresetFiles::fromFloat (-7.25f));
        preset->setProperty ("values", juce::Array<juce::var> { 0.5, 1.0e-7, 3.4028234663852886e38, 12 });
        PresetFiles::writeJsonFile (jsonFolder.getChildFile ("preset.json"), juce::var (preset.release()));
        writeSettingsValue (jsonFolder.getChildFile ("setting.txt"), 3);
    }

    mp3Folder.getChildFile ("silence.mp3").replaceWithData (silentMp3 (8).getData(), (size_t) 417 * 8);
    return 0;
}
