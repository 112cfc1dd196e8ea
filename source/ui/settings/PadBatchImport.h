#pragma once

#include <juce_events/juce_events.h>

#include <functional>

class SoundboardEngine;

/** Loads files into pads 1-12 in the order given, on a background thread of its own,
    so importing a dozen long samples never freezes the window. Files beyond the
    twelfth are left alone. When every file has been tried, the result is reported on
    the message thread. Destroying it finishes the loads first, so no chosen file is
    lost because the window closed. */
class PadBatchImport : private juce::Thread
{
public:
    /** How many files were chosen, loaded and skipped (no reader opened them). */
    struct Result
    {
        int chosen = 0;
        int loaded = 0;
        int skipped = 0;
    };

    /** The status line for a result: "3 pads loaded", "1 pad loaded, 1 skipped
        (unsupported format)", "... -- only the first 12 of 15 selected files were used". */
    static juce::String describe (const Result& result);

    /** Starts at once. onFinished runs on the message thread, unless this object is
        gone by then. */
    PadBatchImport (SoundboardEngine& engine, juce::Array<juce::File> files, std::function<void (Result)> onFinished);
    ~PadBatchImport() override;

    bool isFinished() const noexcept    { return finished.load(); }

private:
    void run() override;

    SoundboardEngine& soundboard;
    const juce::Array<juce::File> files;
    std::function<void (Result)> onFinished;
    std::atomic<bool> finished { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PadBatchImport)
    JUCE_DECLARE_NON_COPYABLE (PadBatchImport)
};
