#include "PadFileLoader.h"

namespace
{
    // How long closing goes on loading the requests already made.
    constexpr juce::int32 closingGraceMs = 500;
}

PadFileLoader::PadFileLoader (SoundboardEngine& engine)
    : juce::Thread ("Pad file loader"), soundboard (engine)
{
}

PadFileLoader::~PadFileLoader()
{
    // The thread empties the queue before it looks at the exit flag, so every
    // request made so far reaches the engine. Nothing it calls waits on a file
    // without a bound (the engine's loads are hurried once closing), so the wait
    // ends soon.
    if (isThreadRunning())
    {
        closingSince.store (juce::Time::getMillisecondCounter());
        closing.store (true, std::memory_order_release);
        signalThreadShouldExit();
        wakeUp.signal();
        waitForThreadToExit (-1);
    }
}

bool PadFileLoader::loadFirstReadable (int pad, const juce::Array<juce::File>& candidates,
                                       std::function<void (bool)> onDone)
{
    if (! juce::isPositiveAndBelow (pad, SoundboardEngine::numPads))
        return false;

    Request request;
    request.pad = pad;
    request.onDone = std::move (onDone);

    for (const auto& file : candidates)
        if (file != juce::File())
            request.candidates.add (file);

    if (request.candidates.isEmpty())
        return false;

    pendingLoads[(size_t) pad].fetch_add (1, std::memory_order_acq_rel);

    {
        const juce::ScopedLock lock (queueLock);
        queue.push_back (std::move (request));
    }

    if (! isThreadRunning())
        startThread();

    wakeUp.signal();
    return true;
}

bool PadFileLoader::isLoading (int pad) const noexcept
{
    return juce::isPositiveAndBelow (pad, SoundboardEngine::numPads)
        && pendingLoads[(size_t) pad].load (std::memory_order_acquire) > 0;
}

bool PadFileLoader::isBusy() const noexcept
{
    for (const auto& pending : pendingLoads)
        if (pending.load (std::memory_order_acquire) > 0)
            return true;

    return false;
}

bool PadFileLoader::takeNextRequest (Request& request)
{
    const juce::ScopedLock lock (queueLock);

    if (queue.empty())
        return false;

    request = std::move (queue.front());
    queue.pop_front();
    return true;
}

void PadFileLoader::run()
{
    for (;;)
    {
        Request request;

        if (takeNextRequest (request))
        {
            bool loaded = false;

            // Closing waits a little for the requests made, but not for ever: one
            // whose reader does not answer gives up the rest.
            for (const auto& file : request.candidates)
            {
                if (closing.load (std::memory_order_acquire)
                    && (juce::int32) (juce::Time::getMillisecondCounter() - closingSince.load()) > closingGraceMs)
                    break;

                if ((loaded = soundboard.loadPad (request.pad, file, &closing)))
                    break;
            }

            // Released only after the engine holds the new path, so the message
            // thread reads the pad again only once the load has fully happened.
            pendingLoads[(size_t) request.pad].fetch_sub (1, std::memory_order_acq_rel);

            if (request.onDone != nullptr)
                juce::MessageManager::callAsync ([onDone = std::move (request.onDone), loaded] { onDone (loaded); });

            continue;
        }

        if (threadShouldExit())
            return;

        wakeUp.wait (500);
    }
}
