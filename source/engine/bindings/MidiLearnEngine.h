#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MidiBinding.h"
#include "SaveRetryDelay.h"

#include <atomic>
#include <vector>

class SoundboardEngine;

/** Drives parameters and soundboard pads from MIDI controllers and notes.

    The table of bindings lives in "midiBindings.json". A binding is learned: the editor
    arms learning for a target on the message thread, and the next controller or note-on
    that reaches processMidi() on the audio thread becomes that target's binding.

    Threads: processMidi() runs on the audio thread and takes `lock` once per controller
    or note event for its look-up in the dispatch index. The index lists, for every
    kind (controller or note), channel and number, the bindings that act on it, so one
    event visits only its own bindings whatever else the table holds. Arming, clearing,
    describing and saving run on the message thread; the 500 ms timer writes the file
    when the table changed, and after a failed write waits longer and longer before
    trying again.
    The audio thread never allocates or frees here: the table keeps room for one more
    binding while learning is armed, and bindings replaced by a learn are handed back to
    the message thread to be freed. */
class MidiLearnEngine : private juce::Timer
{
public:
    MidiLearnEngine();
    ~MidiLearnEngine() override;

    //==============================================================================
    /** Learns from or dispatches every event of the block. Audio thread. */
    void processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& parameters);

    //==============================================================================
    // Message thread.
    void startLearningParameter (const juce::String& paramID);
    void startLearningPad (int pad);
    bool isLearning() const noexcept    { return learning.load(); }

    /** Remove every binding of the target and mark the table for saving. */
    void clearParameterBinding (const juce::String& paramID);
    void clearPadBinding (int pad);

    /** "CC 7 (Ch 1)", "Note 36 (Ch 10)", "CC 64" for any channel; empty when unbound. */
    juce::String describeParameterBinding (const juce::String& paramID) const;
    juce::String describePadBinding (int pad) const;

    /** Replaces the table with the file's bindings; a missing or unusable file leaves it as it was. */
    void loadBindings();
    /** Writes the whole table; false when the file could not be written. */
    bool saveBindings();

    /** True while the table holds a change that has not been written yet. */
    bool isDirty() const noexcept       { return dirty.load(); }

    /** The most bindings the table holds, and the most that one controller or note on
        one channel drives (more than there are targets). A file's records beyond
        these, and records that repeat both source and target of an earlier one, are
        not taken. */
    static constexpr int maxBindings = 4096;
    static constexpr int maxBindingsPerSource = 128;

    /** How many bindings one event of this kind, channel (1-16) and number visits. */
    int countDispatchedBindings (bool isNote, int channel, int number) const;

    static juce::File getBindingsFile();
    static MidiBinding bindingFromVar (const juce::var& record);
    static juce::var bindingToVar (const MidiBinding& binding);
    static juce::String describe (const MidiBinding& binding);

    /** The pads that note bindings trigger and release; set once by the processor. */
    SoundboardEngine* soundboard = nullptr;

private:
    void timerCallback() override;

    void startLearning (int type, const juce::String& paramID, int pad);
    void learn (const MidiBinding& message);
    void clearTarget (int type, const juce::String& paramID, int pad);
    void moveTargetAside (int type, const juce::String& paramID, int pad, std::vector<MidiBinding>& removed);
    void dispatchController (int channel, int controller, int value, juce::AudioProcessorValueTreeState& parameters);
    void dispatchNoteOn (int channel, int note, juce::AudioProcessorValueTreeState& parameters);
    void dispatchNoteOff (int channel, int note);
    void freeRetiredBindings();

    /** Rebuilds the dispatch index from the table; under the lock. Allocates nothing. */
    void rebuildIndex() noexcept;
    /** Calls act (position in the table) for every binding of the event, in table order. */
    template <typename Action>
    void forEachBinding (bool isNote, int channel, int number, Action&& act) const;

    //==============================================================================
    juce::CriticalSection lock;             // guards the table and the learn target
    std::vector<MidiBinding> bindings;
    std::vector<MidiBinding> retired;       // replaced on the audio thread, freed on the message thread

    // The dispatch index, sized once at construction: for slot s (kind, channel 0-16,
    // number), indexEntries[indexStart[s] .. indexStart[s + 1]) are table positions.
    std::vector<int> indexStart;
    std::vector<int> indexEntries;

    std::atomic<bool> learning { false };
    int learnType = BindingType::parameter;
    juce::String learnParamID;
    int learnPad = -1;

    std::atomic<bool> dirty { false };
    SaveRetryDelay retryDelay;          // message thread

    // Held for the whole of a save, so the timer's save and the final save in the
    // destructor (which a plug-in host may run on its own thread) never overlap and
    // the later one always writes the newer table.
    juce::CriticalSection saveLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnEngine)
};
