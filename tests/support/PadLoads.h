#pragma once

#include "engine/soundboard/SoundboardEngine.h"

#include <chrono>
#include <thread>

namespace testsupport
{
    /** Waits, without a message loop, until no pad of the engine is loading any more
        (the pads listed in "soundboard.json" load in the background). False when
        that takes longer than the deadline. */
    inline bool waitForPadLoads (const SoundboardEngine& engine, std::chrono::milliseconds deadline = std::chrono::seconds (20))
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + deadline;

        for (;;)
        {
            bool loading = false;

            for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
                loading = loading || engine.isPadLoading (pad);

            if (! loading)
                return true;

            if (std::chrono::steady_clock::now() > giveUpAt)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }
} // namespace testsupport
