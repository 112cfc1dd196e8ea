#include "PadReader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>

namespace
{
    // How soon the thread looks at its ring again: often enough that a ring of a
    // second never runs dry while the pad plays, and that a resting pad, once started,
    // has its ring read again well within the second its head lasts.
    constexpr int playingPadPollMs = 10;
    constexpr int restingPadPollMs = 100;

    enum Status : int { opening = 0, ready, refused, notRegular };

    /** Keeps the code of this program or plug-in mapped until the process ends, so that
        a reader thread let go inside a system call has code to come back to after a
        host closes the plug-in's library. Done once per process: the extra reference
        the loader keeps is never dropped. */
    void keepOurCodeLoaded() noexcept
    {
        static std::once_flag once;

        std::call_once (once, []
        {
            Dl_info info {};

            if (::dladdr (reinterpret_cast<const void*> (&keepOurCodeLoaded), &info) != 0 && info.dli_fname != nullptr)
                ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        });
    }
} // namespace

struct PadReader::Shared
{
    explicit Shared (const juce::File& file) : input (file) {}

    ReaderFactory factory;
    FileLooker looker;
    std::shared_ptr<juce::WaitableEvent> whenOpened;

    // Every stream of the reader reads through the input, so it outlives the stream.
    PadInput input;

    // Written once by the thread before `status` turns ready, never again.
    std::unique_ptr<PadStream> stream;
    std::atomic<int> status { opening };

    std::atomic<bool> stopRequested { false };
    std::atomic<juce::uint32> callStartedMs { 0 };   // 0 while no reader call runs
    std::atomic<juce::uint32> lookingSinceMs { 0 };  // 0 while the path is not being looked at

    // Held only to sleep and to wake: never while the reader is called.
    std::mutex mutex;
    std::condition_variable wakeUp;

    // Started before the Threads see this, joined (or let go) only by them.
    std::thread thread;
    std::atomic<bool> ended { false };

    // The reader's note (see Threads::watch) is the Threads' to clear.
    std::atomic<bool> noted { false };

    bool isLate (int limitMs) const noexcept
    {
        const auto started = callStartedMs.load (std::memory_order_acquire);

        if (started == 0)
            return false;

        // The later of the call's start and the last read that came back.
        auto since = started;
        const auto lastRead = input.getLastReadMs();

        if (lastRead != 0 && (juce::int32) (lastRead - started) > 0)
            since = lastRead;

        return (juce::uint32) (PadInput::nowMs() - since) > (juce::uint32) juce::jmax (0, limitMs);
    }

    void requestStop() noexcept
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopRequested.store (true, std::memory_order_release);
        }

        input.cancel();
        wakeUp.notify_all();
    }

    template <typename Call>
    auto callReader (Call&& call)
    {
        callStartedMs.store (PadInput::nowMs(), std::memory_order_release);
        auto result = call();
        callStartedMs.store (0, std::memory_order_release);
        return result;
    }

    void publish (int newStatus)
    {
        status.store (newStatus, std::memory_order_release);

        if (whenOpened != nullptr)
            whenOpened->signal();
    }

    static void run (std::shared_ptr<Shared> self)
    {
        struct Ended
        {
            ~Ended() { shared.ended.store (true, std::memory_order_release); }
            Shared& shared;
        };

        const Ended atTheEnd { *self };
        juce::Thread::setCurrentThreadName ("Pad reader");
        self->readUntilStopped();
    }

    void readUntilStopped()
    {
        // A handle let go before the thread got going wants nothing read.
        if (stopRequested.load (std::memory_order_acquire))
        {
            publish (refused);
            return;
        }

        // The look waits on the device as a read does, and is timed as one.
        const auto look = callReader ([this]
        {
            lookingSinceMs.store (PadInput::nowMs(), std::memory_order_release);
            FileLook found;

            try
            {
                found = looker != nullptr ? looker (input.getFile()) : lookAt (input.getFile());
            }
            catch (...)
            {
            }

            lookingSinceMs.store (0, std::memory_order_release);
            return found;
        });

        // Only a regular file is opened: a FIFO or device with an audio file's name would
        // block the open, and a reader given up during the look wants nothing opened.
        if (look.kind != FileLook::Kind::regular || stopRequested.load (std::memory_order_acquire))
        {
            publish (look.kind == FileLook::Kind::notRegular ? notRegular : refused);
            return;
        }

        auto opened = callReader ([this, &look]() -> std::unique_ptr<PadStream>
        {
            try
            {
                auto reader = factory != nullptr ? factory (input) : nullptr;
                return PadStream::open (std::move (reader), look.bytes);
            }
            catch (...)
            {
                return {};
            }
        });

        stream = std::move (opened);
        publish (stream != nullptr ? ready : refused);

        if (stream == nullptr)
            return;

        auto lastTaken = stream->getConsumedMark();

        while (! stopRequested.load (std::memory_order_acquire))
        {
            // A reader that throws reads nothing more; its pad plays what is there.
            bool more = false;

            try
            {
                more = callReader ([this] { return stream->readAhead(); });
            }
            catch (...)
            {
                callStartedMs.store (0, std::memory_order_release);
                return;
            }

            if (more)
                continue;

            // A ring that is being emptied belongs to a playing pad.
            const auto taken = stream->getConsumedMark();
            const auto pollMs = taken != lastTaken ? playingPadPollMs : restingPadPollMs;
            lastTaken = taken;

            std::unique_lock<std::mutex> lock (mutex);
            wakeUp.wait_for (lock, std::chrono::milliseconds (pollMs),
                             [this] { return stopRequested.load (std::memory_order_acquire); });
        }
    }
};

//==============================================================================
PadReader::Threads::Threads() = default;

PadReader::Threads::~Threads()
{
    stopAll (0);
}

void PadReader::Threads::add (std::shared_ptr<Shared> shared)
{
    const std::lock_guard<std::mutex> guard (lock);
    running.push_back (std::move (shared));
}

PadReader::Threads::Changes PadReader::Threads::watch (int limitMs)
{
    Changes changes;
    std::vector<std::shared_ptr<Shared>> ended;

    {
        const std::lock_guard<std::mutex> guard (lock);

        for (auto it = running.begin(); it != running.end();)
        {
            auto& shared = **it;
            const auto path = shared.input.getFile().getFullPathName();

            if (shared.ended.load (std::memory_order_acquire))
            {
                if (shared.noted.exchange (false))
                    changes.back.add (path);

                ended.push_back (std::move (*it));
                it = running.erase (it);
                continue;
            }

            const auto late = shared.isLate (limitMs);

            if (! late && shared.noted.exchange (false))
                changes.back.add (path);
            else if (late && shared.status.load (std::memory_order_acquire) != opening && ! shared.noted.exchange (true))
                changes.late.add (path);

            ++it;
        }
    }

    // The threads have left the reader already: joining them takes no time.
    for (auto& shared : ended)
        shared->thread.join();

    return changes;
}

void PadReader::Threads::cancelAll() noexcept
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& shared : running)
        shared->requestStop();
}

PadReader::Threads::Changes PadReader::Threads::stopAll (int boundMs)
{
    std::vector<std::shared_ptr<Shared>> all;

    {
        const std::lock_guard<std::mutex> guard (lock);
        std::swap (all, running);
    }

    for (auto& shared : all)
        shared->requestStop();

    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, boundMs));
    Changes changes;

    for (auto& shared : all)
    {
        while (! shared->ended.load (std::memory_order_acquire) && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto path = shared->input.getFile().getFullPathName();

        if (shared->ended.load (std::memory_order_acquire))
        {
            shared->thread.join();

            if (shared->noted.load())
                changes.back.add (path);
        }
        else
        {
            // Inside a call the system does not return from: the thread keeps what it
            // uses (all of it held by its Shared) and ends by itself if the call ever
            // returns, into code that stays loaded.
            keepOurCodeLoaded();
            shared->thread.detach();

            // A read or a look that waits on its device is a slow device, not a bad
            // file: the next start tries the file as ever, and gives it up again if it
            // must. A decoder busy without reading is noted.
            const auto waitsOnDevice = shared->input.getReadWaitingSinceMs() != 0
                                    || shared->lookingSinceMs.load (std::memory_order_acquire) != 0;

            if (waitsOnDevice && shared->noted.load())
                changes.back.add (path);
            else if (! waitsOnDevice && ! shared->noted.load())
                changes.late.add (path);
        }
    }

    return changes;
}

//==============================================================================
PadReader::PadReader (Threads& t, std::shared_ptr<Shared> s)
    : threads (t), shared (std::move (s))
{
}

PadReader::FileLook PadReader::lookAt (const juce::File& file)
{
    FileLook look;
    struct stat info {};

    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return look;

    look.kind = S_ISREG (info.st_mode) ? FileLook::Kind::regular : FileLook::Kind::notRegular;
    look.bytes = look.kind == FileLook::Kind::regular ? (juce::int64) info.st_size : 0;
    return look;
}

std::unique_ptr<PadReader> PadReader::start (Threads& threads, ReaderFactory factory, FileLooker looker,
                                             const juce::File& file, std::shared_ptr<juce::WaitableEvent> whenOpened)
{
    auto shared = std::make_shared<Shared> (file);
    shared->whenOpened = std::move (whenOpened);
    shared->factory = std::move (factory);
    shared->looker = std::move (looker);

    try
    {
        shared->thread = std::thread (&Shared::run, shared);
    }
    catch (...)
    {
        return {};
    }

    threads.add (shared);
    return std::unique_ptr<PadReader> (new PadReader (threads, std::move (shared)));
}

PadReader::~PadReader()
{
    shared->requestStop();
}

bool PadReader::isOpening() const noexcept
{
    return shared->status.load (std::memory_order_acquire) == opening;
}

PadStream* PadReader::getStream() const noexcept
{
    return shared->status.load (std::memory_order_acquire) == ready ? shared->stream.get() : nullptr;
}

bool PadReader::foundNoRegularFile() const noexcept
{
    return shared->status.load (std::memory_order_acquire) == notRegular;
}

bool PadReader::isLate (int limitMs) const noexcept
{
    return shared->isLate (limitMs);
}

bool PadReader::giveUp() noexcept
{
    // The thread keeps its priority: cancelled, it ends at its next read, and whoever
    // waits for it at the end must not wait on a thread the system seldom runs.
    // watch() lets ended threads go under the same lock, so a thread still kept is
    // sure to be seen with its note.
    const std::lock_guard<std::mutex> guard (threads.lock);
    const auto kept = std::find (threads.running.begin(), threads.running.end(), shared) != threads.running.end();

    if (kept)
        shared->noted.store (true);

    shared->requestStop();
    return kept;
}
