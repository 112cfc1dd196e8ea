// The input stored as each of the settings folder's files in turn and read by the code
// that owns the file: the one-number settings, a preset file, a preset store and the
// MIDI bindings (then driven by a few events).
#include "FuzzTarget.h"
#include "engine/DataFiles.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "presets/PresetFiles.h"
#include "support/ParameterHost.h"

namespace
{
    juce::File scratchFile (const char* name)
    {
        static const auto folder = juce::File::createTempFile ("zorvik-fuzz");
        folder.createDirectory();
        return folder.getChildFile (name);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool isolated = isolateFromTheUser();
    juce::ignoreUnused (isolated);
    // Left alive to the end: JUCE's shutdown would run after its own statics are gone.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    static auto* host = new testsupport::ParameterHost();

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
