// The input stored as each of the settings folder's files in turn and read by the code
// that owns the file: the one-number settings, a preset file, a preset store and the
// MIDI bindings (then driven by a few events).
#include "FuzzTarget.h"
#include "engine/DataFiles.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "presets/PresetFiles.h"

namespace
{
    juce::File scratchFile (const char* name)
    {
        static const auto folder = juce::File::createTempFile ("zorvik-fuzz");
        folder.createDirectory();
        return folder.getChildFile (name);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        parameters.add (std::make_unique<juce::AudioParameterFloat> ("control_gate_amount", "Gate", 0.0f, 100.0f, 0.0f));
        return parameters;
    }

    struct Host : juce::AudioProcessor
    {
        Host() : apvts (*this, nullptr, "PARAMETERS", layout()) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        juce::AudioProcessorValueTreeState apvts;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool isolated = isolateFromTheUser();
    juce::ignoreUnused (isolated);
    // Left alive to the end: JUCE's shutdown would run after its own statics are gone.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    static auto* host = new Host();

    const auto file = scratchFile ("input.json");
    file.replaceWithData (data, size);

    readSettingsValue (file, 0, 3);
    PresetFiles::readPresetFile (file);
    PresetFiles::readStoreFile (file);

    // The engine reads its own file: point it at the input.
    const auto bindings = MidiLearnEngine::getBindingsFile();

    if (bindings != juce::File() && bindings.getParentDirectory().createDirectory().wasOk())
    {
        file.copyFileTo (bindings);
        MidiLearnEngine engine;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 0, 64), 0);
        midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 1);
        midi.addEvent (juce::MidiMessage::noteOff (10, 36), 2);
        engine.processMidi (midi, host->apvts);
        engine.countDispatchedBindings (false, 1, 0);
    }

    return 0;
}
