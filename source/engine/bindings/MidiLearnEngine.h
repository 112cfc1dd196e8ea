#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MidiBinding.h"
#include "SaveRetryDelay.h"
#include "../effects/TripleBuffer.h"

#include <array>
#include <atomic>
#include <vector>

class SoundboardEngine;

/** Drives parameters and soundboard pads from MIDI controllers and notes.

    The table of bindings lives in "midiBindings.json". A binding is learned: the editor
    arms learning for a target on the message thread, and the next controller or note-on
    that reaches processMidi() on the audio thread becomes that target's binding.

    Threads: the message thread owns the table. Every change to it (and every armed
    target) is published as a whole new table, with a dispatch index that lists, for
    every kind (controller or note), channel and number, the bindings that act on it, so
    one event visits only its own bindings whatever else the table holds. processMidi()
    on the audio thread takes the newest published table at the start of a block and
    never locks, waits, allocates or frees: the tables pass through a triple buffer, and
    only the message thread builds or destroys one.
    A learn on the audio thread goes back to the message thread through a lock-free
    queue and is put into the table there, at the latest when the table is next asked
    about or changed, or by the timer; until the audio thread sees a table that holds
    it, it acts as the table will. Arming, clearing, describing and saving run on the
    message thread; the 500 ms timer writes the file when the table changed, and after a
    failed write waits longer and longer before trying again. */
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
    bool isLearning() const noexcept    { return armedSerial.load() != learnedSerial.load(); }

    /** Remove every binding of the target and mark the table for saving. */
    void clearParameterBinding (const juce::String& paramID);
    void clearPadBinding (int pad);

    /** "CC 7 (Ch 1)", "Note 36 (Ch 10)", "CC 64" for any channel; empty when unbound. */
    juce::String describeParameterBinding (const juce::String& paramID);
    juce::String describePadBinding (int pad);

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
    int countDispatchedBindings (bool isNote, int channel, int number);

    static juce::File getBindingsFile();
    static MidiBinding bindingFromVar (const juce::var& record);
    static juce::var bindingToVar (const MidiBinding& binding);
    static juce::String describe (const MidiBinding& binding);

    /** The pads that note bindings trigger and release; set once by the processor. */
    SoundboardEngine* soundboard = nullptr;

private:
    /** The bindings with their dispatch index, and the learn target armed with them. */
    struct Table
    {
        Table();

        std::vector<MidiBinding> bindings;

        // For slot s (kind, channel 0-16, number), entries[start[s] .. start[s + 1])
        // are table positions.
        std::vector<int> indexStart;
        std::vector<int> indexEntries;

        int armedSerial = 0;            // the arming this table carries; 0 for none
        MidiBinding learnTarget;        // its target (type, paramID, padIndex)
        int appliedLearnSerial = 0;     // the latest arming whose learn is in the bindings

        /** Rebuilds the dispatch index from the bindings. Allocates nothing. */
        void rebuildIndex() noexcept;
        /** Calls act (binding) for every binding of the event, in table order. */
        template <typename Action>
        void forEachBinding (bool isNote, int channel, int number, Action&& act) const;
    };

    /** What the audio thread learned, on its way to the message thread. */
    struct Learned
    {
        int serial = 0;
        int channel = 0;
        bool isNoteOn = false;
        int number = 0;
    };

    /** A learned binding the audio thread acts on until the table it reads holds it. */
    struct PendingLearn
    {
        int serial = 0;
        int type = BindingType::parameter;
        int channel = 0;
        bool isNoteOn = false;
        int number = 0;
        int pad = -1;
        char paramID[128] {};
    };

    void timerCallback() override;

    void startLearning (int type, const juce::String& paramID, int pad);
    void clearTarget (int type, const juce::String& paramID, int pad);
    void moveTargetAside (int type, const juce::String& paramID, int pad);
    /** Puts what the audio thread learned into the table; under the lock. */
    void takeLearnedBindings();
    /** Publishes the table for the audio thread; under the lock. */
    void publish();

    // Audio thread.
    void learn (const Learned& message) noexcept;
    void dispatchController (int channel, int controller, int value, juce::AudioProcessorValueTreeState& parameters);
    void dispatchNoteOn (int channel, int note, juce::AudioProcessorValueTreeState& parameters);
    void dispatchNoteOff (int channel, int note);
    /** Calls act (type, paramID, pad) for every binding of the event, as the table
        will hold them once the pending learn is in it. */
    template <typename Action>
    void forEachTarget (bool isNote, int channel, int number, Action&& act);

    //==============================================================================
    // Message side: guarded by `lock`, which the audio thread never takes.
    juce::CriticalSection lock;
    Table table;
    struct Arming
    {
        int serial;
        MidiBinding target;
    };

    std::vector<Arming> armings;                // the armings the audio thread has not answered yet
    TripleBuffer<Table> published;

    // Between the threads.
    std::atomic<int> armedSerial { 0 };
    std::atomic<int> learnedSerial { 0 };
    static constexpr int learnedCapacity = 32;
    juce::AbstractFifo learnedFifo { learnedCapacity };
    std::array<Learned, (size_t) learnedCapacity> learnedQueue {};

    // Audio thread.
    PendingLearn pending;
    bool pendingActive = false;

    std::atomic<bool> dirty { false };
    SaveRetryDelay retryDelay;          // message thread

    // Held for the whole of a save, so the timer's save and the final save in the
    // destructor (which a plug-in host may run on its own thread) never overlap and
    // the later one always writes the newer table.
    juce::CriticalSection saveLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnEngine)
};
