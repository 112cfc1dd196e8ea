#pragma once

#include <juce_core/juce_core.h>

/** The one thread that reads every pad's file ahead of playback, shared by all the
    pads of every soundboard in the process (reach it through a
    juce::SharedResourcePointer). It runs while at least one pad exists. */
class PadReadAheadThread : public juce::TimeSliceThread
{
public:
    PadReadAheadThread();
    ~PadReadAheadThread() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadReadAheadThread)
};
