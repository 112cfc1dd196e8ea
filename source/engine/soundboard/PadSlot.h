#pragma once

#include <juce_core/juce_core.h>

#include "PadPlayer.h"

#include <atomic>
#include <mutex>
#include <utility>

/** One pad of the soundboard: its player and what the user chose for it.

    Mode, retrigger option and gain are atomics because presses from the audio thread
    read them. The texts are read by the message thread and written by whichever
    thread loads or gives up the pad, under infoLock. */
struct PadSlot
{
    PadPlayer player;

    /** PlaybackMode, 0-5. */
    std::atomic<int> mode { 0 };

    /** RetriggerBehavior, 0-3; only RETRIGGER mode looks at it. */
    std::atomic<int> retrigger { 0 };

    /** Pad gain in dB, always within -12..12. */
    std::atomic<float> gainDb { 0.0f };

    /** Loads of this pad under way (its file being opened), each counted by a
        LoadInFlight for as long as it lives. */
    std::atomic<int> loadsInFlight { 0 };

    /** One load of the pad, counted in loadsInFlight from its making until it is
        destroyed; it moves with the load it counts, and a default one counts nothing. */
    class LoadInFlight
    {
    public:
        LoadInFlight() = default;
        explicit LoadInFlight (PadSlot& s) noexcept : slot (&s)  { slot->loadsInFlight.fetch_add (1, std::memory_order_acq_rel); }
        LoadInFlight (LoadInFlight&& other) noexcept : slot (std::exchange (other.slot, nullptr)) {}

        LoadInFlight& operator= (LoadInFlight&& other) noexcept
        {
            if (this != &other)
            {
                const LoadInFlight ended (std::move (*this));
                slot = std::exchange (other.slot, nullptr);
            }

            return *this;
        }

        ~LoadInFlight()
        {
            if (slot != nullptr)
                slot->loadsInFlight.fetch_sub (1, std::memory_order_acq_rel);
        }

    private:
        PadSlot* slot = nullptr;
    };

    /** Held while a sample is handed to the player or taken from it, so that a load
        and a clear happen one after the other. Never held
        while a reader works. */
    std::mutex changeLock;

    /** Counts every change of the pad's sample (under changeLock), so that a load
        started earlier can tell it has been overtaken. */
    int generation = 0;

    std::mutex infoLock;

    /** Full path of the loaded file; empty exactly while the pad has no sample. */
    juce::String path;

    /** A path assigned to the pad whose file is not loaded: listed in
        "soundboard.json" but missing at start-up (a drive not mounted yet, say), still
        loading, skipped, or given up. The pad has no sample, but the path is written
        back so the assignment is not lost; a load or clear forgets it. */
    juce::String unavailablePath;

    /** Why the pad's file is not loaded, in one line; empty when there is nothing to
        tell (the pad is loaded, empty, or its file was simply missing). */
    juce::String problem;

    /** The path loaded again by itself after its reader stopped answering (see
        SoundboardEngine): it is offered again once, until the pad's sample changes. */
    juce::String offeredAgainPath;
};
