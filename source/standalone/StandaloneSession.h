#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/**
    Keeps the standalone application's session in the settings file that JUCE's
    standalone window reads at start-up, while the application runs: the processor's
    state (every parameter) is stored under JUCE's own key a few seconds after the last
    change, and at once when asked (a quit request, a termination signal), so an
    application that is killed or crashes comes back as it was.

    The state is watched by comparing it every half second with the one last seen, so
    every route of a change counts (controls, hot-keys, MIDI, a state loaded from a
    file, the window's "Reset to default state" that builds a new processor).

    Every write of the settings file goes through the project's atomic whole-file
    writer, in the XML form that JUCE's PropertiesFile reads. Message thread only.
*/
class StandaloneSession : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 500;
    /** How long the state must stay unchanged before it is written. */
    static constexpr int settleMs = 2000;
    /** The key under which JUCE's standalone window keeps the processor's state. */
    static constexpr const char* stateKey = "filterState";

    using ProcessorSource = std::function<juce::AudioProcessor*()>;

    /** Watches the state of whatever processor the source gives (it may change, or be
        null for a moment). The state found now counts as the one already stored. When
        startPolling is false nothing runs until poll() is called. */
    StandaloneSession (juce::PropertiesFile& settings, ProcessorSource currentProcessor, bool startPolling = true);
    ~StandaloneSession() override;

    /** Stores the current state and writes the settings file if anything in it changed.
        True when the file on disk now holds everything. */
    bool saveNow();

    /** One look at the state at the given time (milliseconds on any steady clock):
        a changed state starts the wait; a state unchanged for settleMs that differs
        from the stored one is written. A failed write is tried again after another
        settleMs. Other settings that changed (the audio device) are written too. */
    void poll (juce::uint32 nowMs);

    /** Writes every property of the settings file whole, in PropertiesFile's XML form,
        through writeTextFileAtomically, and marks it saved. Does nothing when nothing
        changed. False when the write failed; the file then keeps its old content and the
        settings stay marked unsaved. */
    static bool writeSettings (juce::PropertiesFile& settings);

    /** Carries a settings file that an older build kept elsewhere over to where it is
        kept now, once: only while there is no file at current yet. The older file's
        text is written whole through writeTextFileAtomically and the older file is
        removed after. True when it was carried over; an older file that does not read
        as text, or a failed write, leaves the older file where it was. */
    static bool carryOverOlderFile (const juce::File& older, const juce::File& current);

private:
    void timerCallback() override;
    juce::MemoryBlock captureState() const;
    bool store (const juce::MemoryBlock& state);

    juce::PropertiesFile& settings;
    ProcessorSource currentProcessor;
    juce::MemoryBlock lastSeen, lastStored;
    juce::uint32 lastChangeMs = 0;   // the last change seen, or the last failed write

    JUCE_DECLARE_NON_COPYABLE (StandaloneSession)
};
