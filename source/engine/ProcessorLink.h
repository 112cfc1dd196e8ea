#pragma once

#include <mutex>

class ZorvikAudioProcessor;

/** How a window opened for a processor reaches it after it was built. A host may
    destroy the processor on any thread, and the processor never waits for the message
    thread, so such a window can live on for a moment after its processor has gone,
    until the message thread closes it. Every use goes through use(), which runs only
    while the processor lives and keeps it alive until the use ends. */
class ProcessorLink
{
public:
    explicit ProcessorLink (ZorvikAudioProcessor& p) noexcept : processor (&p) {}

    /** Calls use (processor) if the processor still lives; returns whether it did. */
    template <typename Use>
    bool use (Use&& useProcessor)
    {
        const std::scoped_lock hold (lock);

        if (processor == nullptr)
            return false;

        useProcessor (*processor);
        return true;
    }

    /** The processor is going: no use starts from now on, and one under way has ended
        when this returns. */
    void cut() noexcept
    {
        const std::scoped_lock hold (lock);
        processor = nullptr;
    }

private:
    std::mutex lock;
    ZorvikAudioProcessor* processor;
};
