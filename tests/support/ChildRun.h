#pragma once

#include "Sanitizers.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{
    /** How a piece of work run in a child process ended. */
    struct ChildOutcome
    {
        bool finished = false;    // false: still running at the deadline, and killed
        int signal = 0;           // the signal that ended it, if any
        int exitCode = -1;
    };

    /** Runs each piece of work in a forked child of its own, all of them at once, and
        tells how each ended: its exit code is the work's result, so that a crash or a
        hang ends the child and not the test. Every child is forked from this thread
        before any is waited for; a child still running at the deadline is killed. The
        children end with _exit, so nothing of the test process is torn down twice. */
    inline std::vector<ChildOutcome> runInChildProcesses (const std::vector<std::function<int()>>& works,
                                                          std::chrono::milliseconds deadline)
    {
        // Under ThreadSanitizer the children run several times slower; a hang still
        // outlasts the longer deadline.
       #if ZORVIK_THREAD_SANITIZER
        deadline *= 8;
       #endif

        const auto start = std::chrono::steady_clock::now();
        std::vector<ChildOutcome> outcomes (works.size());
        std::vector<pid_t> pids;

        for (const auto& work : works)
        {
            const auto pid = ::fork();

            if (pid == 0)
                ::_exit (work());

            pids.push_back (pid);
        }

        for (size_t i = 0; i < pids.size(); ++i)
        {
            if (pids[i] < 0)
                continue;

            for (;;)
            {
                int status = 0;

                if (::waitpid (pids[i], &status, WNOHANG) == pids[i])
                {
                    outcomes[i].finished = true;
                    outcomes[i].signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
                    outcomes[i].exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                    break;
                }

                if (std::chrono::steady_clock::now() - start > deadline)
                {
                    ::kill (pids[i], SIGKILL);
                    ::waitpid (pids[i], &status, 0);
                    break;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        }

        return outcomes;
    }

    /** Runs the work in a forked child (see runInChildProcesses). */
    inline ChildOutcome runInChildProcess (const std::function<int()>& work, std::chrono::milliseconds deadline)
    {
        return runInChildProcesses ({ work }, deadline).front();
    }
} // namespace testsupport
