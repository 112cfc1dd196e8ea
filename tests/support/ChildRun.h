#pragma once

#include "Sanitizers.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{
    /** How a piece of work run in a child process ended. */
    struct ChildOutcome
    {
        bool finished = false;    // false: still running at the deadline, and killed
        int signal = 0;           // the signal that ended it, if any
        int exitCode = -1;
    };

    /** Runs the work in a forked child, whose exit code it returns, so that a crash or
        a hang ends the child and not the test. A child still running at the deadline
        is killed. The child ends with _exit, so nothing of the test process is torn
        down twice. */
    inline ChildOutcome runInChildProcess (const std::function<int()>& work, std::chrono::milliseconds deadline)
    {
        // Under ThreadSanitizer the child runs several times slower; a hang still
        // outlasts the longer deadline.
       #if ZORVIK_THREAD_SANITIZER
        deadline *= 8;
       #endif

        const auto start = std::chrono::steady_clock::now();
        const auto pid = ::fork();

        if (pid == 0)
            ::_exit (work());

        ChildOutcome outcome;

        if (pid < 0)
            return outcome;

        for (;;)
        {
            int status = 0;

            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                outcome.finished = true;
                outcome.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
                outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                return outcome;
            }

            if (std::chrono::steady_clock::now() - start > deadline)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                return outcome;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }
} // namespace testsupport
