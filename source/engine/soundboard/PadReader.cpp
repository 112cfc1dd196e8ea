#include "PadReader.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    // How soon the thread looks at its ring again: often enough that a ring of a
    // second never runs dry while the pad plays, and that a resting pad, once started,
    // has its ring read again well within the second its head lasts.
    constexpr int playingPadPollMs = 10;
    constexpr int restingPadPollMs = 100;

    // The longest a wait sleeps before it looks at its deadline and hurry flag again.
    constexpr int waitSliceMs = 10;

    enum Status : int { opening = 0, ready, refused };

    juce::uint32 nowMs() noexcept
    {
        // 0 means "not in a call", so the clock never reads 0.
        const auto now = juce::Time::getMillisecondCounter();
        return now == 0 ? 1 : now;
    }
} // namespace

struct PadReader::Shared
{
    ReaderFactory factory;
    juce::File file;
    juce::int64 fileBytes = 0;
    std::shared_ptr<juce::WaitableEvent> whenOpened;

    // Written once by the thread before `status` turns ready, never again.
    std::unique_ptr<PadStream> stream;
    std::atomic<int> status { opening };

    std::atomic<bool> stopRequested { false };
    std::atomic<juce::uint32> callStartedMs { 0 };   // 0 while no reader call runs
    std::atomic<long> threadId { 0 };

    // Held only to sleep and to wake: never while the reader is called.
    std::mutex mutex;
    std::condition_variable wakeUp;

    template <typename Call>
    auto callReader (Call&& call)
    {
        callStartedMs.store (nowMs(), std::memory_order_release);
        auto result = call();
        callStartedMs.store (0, std::memory_order_release);
        return result;
    }

    void publish (int newStatus)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            status.store (newStatus, std::memory_order_release);
        }

        wakeUp.notify_all();

        if (whenOpened != nullptr)
            whenOpened->signal();
    }

    static void run (std::shared_ptr<Shared> self)
    {
        self->threadId.store ((long) ::syscall (SYS_gettid), std::memory_order_release);

        // A handle let go before the thread got going wants nothing read.
        if (self->stopRequested.load (std::memory_order_acquire))
        {
            self->publish (refused);
            return;
        }

        auto opened = self->callReader ([&self]() -> std::unique_ptr<PadStream>
        {
            try
            {
                auto reader = self->factory != nullptr ? self->factory (self->file) : nullptr;
                return PadStream::open (std::move (reader), self->fileBytes);
            }
            catch (...)
            {
                return {};
            }
        });

        self->stream = std::move (opened);
        self->publish (self->stream != nullptr ? ready : refused);

        if (self->stream == nullptr)
            return;

        auto& stream = *self->stream;
        auto lastTaken = stream.getConsumedMark();

        while (! self->stopRequested.load (std::memory_order_acquire))
        {
            // A reader that throws reads nothing more; its pad plays what is there.
            bool more = false;

            try
            {
                more = self->callReader ([&stream] { return stream.readAhead(); });
            }
            catch (...)
            {
                self->callStartedMs.store (0, std::memory_order_release);
                return;
            }

            if (more)
                continue;

            // A ring that is being emptied belongs to a playing pad.
            const auto taken = stream.getConsumedMark();
            const auto pollMs = taken != lastTaken ? playingPadPollMs : restingPadPollMs;
            lastTaken = taken;

            std::unique_lock<std::mutex> lock (self->mutex);
            self->wakeUp.wait_for (lock, std::chrono::milliseconds (pollMs),
                                   [&self] { return self->stopRequested.load (std::memory_order_acquire); });
        }
    }
};

//==============================================================================
PadReader::PadReader (std::shared_ptr<Shared> s)
    : shared (std::move (s))
{
}

std::unique_ptr<PadReader> PadReader::start (ReaderFactory factory, const juce::File& file, juce::int64 fileBytes,
                                             std::shared_ptr<juce::WaitableEvent> whenOpened)
{
    auto shared = std::make_shared<Shared>();
    shared->whenOpened = std::move (whenOpened);
    shared->factory = std::move (factory);
    shared->file = file;
    shared->fileBytes = fileBytes;

    try
    {
        // Detached at once: nothing ever joins it, so nothing can hang on it.
        std::thread (&Shared::run, shared).detach();
    }
    catch (...)
    {
        return {};
    }

    return std::unique_ptr<PadReader> (new PadReader (std::move (shared)));
}

PadReader::~PadReader()
{
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        shared->stopRequested.store (true, std::memory_order_release);
    }

    shared->wakeUp.notify_all();
}

PadReader::Open PadReader::waitForOpen (int timeoutMs, const std::atomic<bool>* hurry, int graceMs)
{
    using Clock = std::chrono::steady_clock;
    const auto bound = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    auto deadline = bound;
    bool hurrying = false;

    std::unique_lock<std::mutex> lock (shared->mutex);

    for (;;)
    {
        const auto status = shared->status.load (std::memory_order_acquire);

        if (status != opening)
            return status == ready ? Open::ready : Open::refused;

        const auto now = Clock::now();

        if (! hurrying && hurry != nullptr && hurry->load (std::memory_order_acquire))
        {
            hurrying = true;
            deadline = juce::jmin (deadline, now + std::chrono::milliseconds (juce::jmax (0, graceMs)));
        }

        if (now >= deadline)
            return deadline < bound ? Open::cutShort : Open::stuck;

        shared->wakeUp.wait_for (lock, juce::jmin (std::chrono::duration_cast<Clock::duration> (std::chrono::milliseconds (waitSliceMs)),
                                                   deadline - now));
    }
}

bool PadReader::isOpening() const noexcept
{
    return shared->status.load (std::memory_order_acquire) == opening;
}

PadStream* PadReader::getStream() const noexcept
{
    return shared->status.load (std::memory_order_acquire) == ready ? shared->stream.get() : nullptr;
}

bool PadReader::isStuck (int limitMs) const noexcept
{
    const auto started = shared->callStartedMs.load (std::memory_order_acquire);
    return started != 0 && (juce::uint32) (nowMs() - started) > (juce::uint32) juce::jmax (0, limitMs);
}

void PadReader::letGo() noexcept
{
    if (const auto tid = shared->threadId.load (std::memory_order_acquire); tid > 0)
        ::setpriority (PRIO_PROCESS, (id_t) tid, 19);
}
