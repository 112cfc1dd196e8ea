#pragma once

#include <juce_core/juce_core.h>

#include "PadPlayer.h"

#include <atomic>

/** One pad of the soundboard: its player and what the user chose for it.

    The path strings belong to the message thread. Mode, retrigger option and gain
    are atomics because presses from the audio thread read them. */
struct PadSlot
{
    PadPlayer player;

    /** Full path of the loaded file; empty exactly while the pad has no sample. */
    juce::String path;

    /** PlaybackMode, 0-5. */
    std::atomic<int> mode { 0 };

    /** RetriggerBehavior, 0-3; only RETRIGGER mode looks at it. */
    std::atomic<int> retrigger { 0 };

    /** Pad gain in dB, always within -12..12. */
    std::atomic<float> gainDb { 0.0f };

    /** A path listed in "soundboard.json" whose file could not be loaded at start-up
        (a drive not mounted yet, say). The pad stays empty, but the path is written
        back so the assignment is not lost; a load or clear forgets it. */
    juce::String unavailablePath;
};
