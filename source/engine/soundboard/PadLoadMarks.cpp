#include "PadLoadMarks.h"
#include "../DataFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
    // Twelve pads in a few instances make a few short records.
    constexpr size_t maxFileBytes = 1024 * 1024;
    constexpr int maxDepth = 4;

    std::mutex& fileLock()
    {
        static std::mutex lock;
        return lock;
    }

    /** Holds "padLoading.json.lock" beside the marks, so that every process reads,
        changes and writes the marks in turn: a change is never lost to another
        process's write. Without a settings folder there is nothing to share.

        Another process may hold the lock for as long as it likes (stopped in a
        debugger, or hung on a network folder), so the lock is waited for up to
        lockWaitMs; after that holds() is false and the change is left out, since a
        thread that loads pads or closes the engine must not wait on another process.
        A folder whose file system gives no such lock at all (a network folder refuses
        one on a file opened only for reading, or has no lock service) is used without
        it, as if no other process were there: a mark that may race with another
        process's write is better than none. */
    class OtherProcessesWait
    {
    public:
        static constexpr int lockWaitMs = 1000;

        OtherProcessesWait()
        {
            const auto marks = PadLoadMarks::getFile();

            if (marks == juce::File())
                return;

            // Another process may be making the same folders: a folder it made first
            // fails this one's attempt, which then goes on from there.
            const auto folder = marks.getParentDirectory();

            for (int attempt = 0; attempt < 8 && ! folder.isDirectory(); ++attempt)
                folder.createDirectory();

            // A lock file we may not write (another user's, or a read-only one) locks
            // as well opened for reading.
            const auto lockPath = marks.getSiblingFile (marks.getFileName() + ".lock").getFullPathName();
            descriptor = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

            if (descriptor < 0)
                descriptor = ::open (lockPath.toRawUTF8(), O_RDONLY | O_CLOEXEC);

            if (descriptor < 0)
                return;

            const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) lockWaitMs;

            while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
            {
                if (errno != EWOULDBLOCK && errno != EINTR)
                    return;

                if ((juce::int32) (juce::Time::getMillisecondCounter() - giveUpAt) > 0)
                {
                    locked = false;
                    return;
                }

                juce::Thread::sleep (2);
            }
        }

        // Closing lets the lock go.
        ~OtherProcessesWait()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        /** False when another process held the lock all the while. */
        bool holds() const noexcept  { return locked; }

    private:
        int descriptor = -1;
        bool locked = true;

        JUCE_DECLARE_NON_COPYABLE (OtherProcessesWait)
    };

    const juce::String& thisRun()
    {
        static const juce::String token = juce::Uuid().toString();
        return token;
    }

    const juce::String& thisHost()
    {
        static const juce::String name = juce::SystemStats::getComputerName();
        return name;
    }

    struct Mark
    {
        juce::String path;
        int pid = 0;
        juce::String run;
        juce::String host;   // empty in marks written before hosts were named: this one

        bool isOurs() const { return pid == (int) ::getpid() && run == thisRun(); }

        bool isLeftOver() const
        {
            // A settings folder on a network share is seen by other machines too, whose
            // process ids mean nothing here: their marks count as live.
            if (host.isNotEmpty() && host != thisHost())
                return false;

            if (pid == (int) ::getpid())
                return run != thisRun();

            // No such process any more; a process we may not signal still exists.
            return pid <= 0 || (::kill ((pid_t) pid, 0) != 0 && errno == ESRCH);
        }
    };

    juce::Array<Mark> readMarks()
    {
        juce::Array<Mark> marks;
        const auto records = readJsonFile (PadLoadMarks::getFile(), maxFileBytes, maxDepth);

        if (! records.isArray())
            return marks;

        for (const auto& record : *records.getArray())
        {
            const auto path = record.getProperty ("path", {});

            if (path.isString() && path.toString().isNotEmpty())
                marks.add ({ path.toString(), readIntMember (record, "pid", 0), record.getProperty ("run", {}).toString(),
                             record.getProperty ("host", {}).toString() });
        }

        return marks;
    }

    void writeMarks (const juce::Array<Mark>& marks)
    {
        const auto file = PadLoadMarks::getFile();

        if (marks.isEmpty())
        {
            file.deleteFile();
            return;
        }

        juce::Array<juce::var> records;

        for (const auto& mark : marks)
        {
            auto record = std::make_unique<juce::DynamicObject>();
            record->setProperty ("path", mark.path);
            record->setProperty ("pid", mark.pid);
            record->setProperty ("run", mark.run);
            record->setProperty ("host", mark.host);
            records.add (juce::var (record.release()));
        }

        writeTextFileAtomically (file, juce::JSON::toString (juce::var (records)));
    }

    /** Reads the marks, lets change alter them, and writes them back when it says they
        changed, all under both locks. Nothing happens for no paths, nor when another
        process held its lock all the while: then false. */
    template <typename Change>
    bool changeMarks (const juce::StringArray& paths, Change&& change)
    {
        if (paths.isEmpty())
            return true;

        const std::lock_guard<std::mutex> lock (fileLock());
        const OtherProcessesWait others;

        if (! others.holds())
            return false;

        auto marks = readMarks();

        if (change (marks))
            writeMarks (marks);

        return true;
    }
} // namespace

juce::File PadLoadMarks::getFile()
{
    return getSettingsFile ("padLoading.json");
}

juce::StringArray PadLoadMarks::findLeftOver()
{
    const std::lock_guard<std::mutex> lock (fileLock());
    const OtherProcessesWait others;
    juce::StringArray paths;

    for (const auto& mark : readMarks())
        if (mark.isLeftOver())
            paths.addIfNotAlreadyThere (mark.path);

    return paths;
}

bool PadLoadMarks::begin (const juce::StringArray& paths)
{
    return changeMarks (paths, [&paths] (juce::Array<Mark>& marks)
    {
        for (const auto& path : paths)
            marks.add ({ path, (int) ::getpid(), thisRun(), thisHost() });

        return true;
    });
}

void PadLoadMarks::finish (const juce::StringArray& paths)
{
    changeMarks (paths, [&paths] (juce::Array<Mark>& marks)
    {
        const auto before = marks.size();

        for (const auto& path : paths)
        {
            for (int i = marks.size(); --i >= 0;)
                if (marks.getReference (i).path == path && marks.getReference (i).isLeftOver())
                    marks.remove (i);

            for (int i = 0; i < marks.size(); ++i)
                if (marks.getReference (i).path == path && marks.getReference (i).isOurs())
                {
                    marks.remove (i);
                    break;
                }
        }

        return marks.size() != before;
    });
}
