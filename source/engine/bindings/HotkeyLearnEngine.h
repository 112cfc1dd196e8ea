#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "HotkeyBinding.h"

#include <functional>
#include <vector>

class SoundboardEngine;

/** Toggles parameters and plays soundboard pads from the computer keyboard.

    The table of bindings lives in "hotkeyBindings.json" and is written at once after
    every change (a write that fails is tried again at the next change and when the
    engine is destroyed). A binding is learned: the editor arms learning for a target, and the
    next key press that reaches the editor becomes that target's binding.

    Everything here runs on the message thread: the editor hands over every key press
    (handleKeyPress) and every key-state change (releaseHeldPads). A pad started by a
    key stays held, and is not started again by the keyboard's auto-repeat, until a
    key-state change finds its key up. */
class HotkeyLearnEngine
{
public:
    HotkeyLearnEngine();
    ~HotkeyLearnEngine();

    /** Learns the key, or dispatches it to every binding with the same key and modifiers.
        True when the key was used. */
    bool handleKeyPress (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& parameters);

    /** Releases the held pads whose key is no longer down. */
    void releaseHeldPads();

    void startLearningParameter (const juce::String& paramID);
    void startLearningPad (int pad);
    bool isLearning() const noexcept    { return learning; }

    /** Remove every binding of the target and write the file. */
    void clearParameterBinding (const juce::String& paramID);
    void clearPadBinding (int pad);

    /** "Key: ctrl + A", "Key: spacebar"; empty when unbound. */
    juce::String describeParameterBinding (const juce::String& paramID) const;
    juce::String describePadBinding (int pad) const;

    /** Replaces the table with the file's bindings; a missing or unusable file leaves it as it was. */
    void loadBindings();
    /** Writes the whole table; false when the file could not be written. */
    bool saveBindings() const;

    static juce::File getBindingsFile();
    static HotkeyBinding bindingFromVar (const juce::var& record);
    static juce::var bindingToVar (const HotkeyBinding& binding);
    static juce::String describe (const HotkeyBinding& binding);

    /** How the engine asks whether a key is held; KeyState::isKeyDown unless replaced
        (tests replace it, having no keyboard to press). */
    using KeyDownQuery = std::function<bool (int keyCode)>;
    void setKeyDownQuery (KeyDownQuery query);

    /** The pads that pad bindings trigger and release; set once by the processor. */
    SoundboardEngine* soundboard = nullptr;

private:
    void saveChange();
    void removeTarget (int type, const juce::String& paramID, int pad);
    void triggerHeldPad (int pad);
    const HotkeyBinding* findPadBinding (int pad) const;

    //==============================================================================
    std::vector<HotkeyBinding> bindings;
    std::vector<int> heldPads;      // pads started by a key whose key has not been seen up, oldest first

    bool unsavedChange = false;     // the last write failed
    bool learning = false;
    int learnType = BindingType::parameter;
    juce::String learnParamID;
    int learnPad = -1;

    KeyDownQuery isKeyDown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotkeyLearnEngine)
};
