#pragma once

#include <juce_events/juce_events.h>

#include <functional>

class PadFileLoader;

/** Loads files into pads 1-12 in the order given, through the processor's pad file
    loader, so importing a dozen long samples never freezes the window and never
    overlaps a load that the stage view started. Files beyond the twelfth are left
    alone. When every file has been tried, the result is reported on the message
    thread. The loads finish even when this object goes first. */
class PadBatchImport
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

    /** Starts at once (message thread). onFinished runs on the message thread unless
        this object is gone by then. */
    PadBatchImport (PadFileLoader& loader, const juce::Array<juce::File>& files, std::function<void (Result)> onFinished);

    bool isFinished() const noexcept    { return remaining == 0; }

private:
    void fileDone (bool loaded);

    Result result;
    int remaining = 0;
    std::function<void (Result)> onFinished;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PadBatchImport)
    JUCE_DECLARE_NON_COPYABLE (PadBatchImport)
};
