#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace testsupport
{
    /** Windows of two test processes on one display would take the keyboard focus
        from each other, and many windows at once make the window system's focus late.
        Anything that puts a window on the desktop first calls this: it waits for the
        lock of its display and holds it until the process ends, so window tests on one
        display run one at a time. (Under CTest every test process has an X display of
        its own, own_display.sh, and so waits for no other.) */
    void claimDesktop();

    /** The folder the system keeps its files in, under the test's temporary HOME. */
    juce::File settingsFolder();

    /** Deletes the settings folder, so a test starts from an empty one. */
    void clearSettingsFolder();

    /** Writes raw bytes to a file, creating its folder. */
    void writeFile (const juce::File& file, const juce::String& text);

    /** Makes every write beyond the given size fail, as a full disk would. */
    struct ScopedFileSizeLimit
    {
        explicit ScopedFileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit limit { bytes, previous.rlim_max };
            setrlimit (RLIMIT_FSIZE, &limit);
        }

        ~ScopedFileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    /** Writes a mono 16-bit WAV of constant level beside the settings folder (in
        "samples"), for pads that must really play; returns the file. */
    juce::File writeConstantToneWav (const juce::String& fileName, double sampleRate, int numSamples, float level);

    /** Runs the message loop until the condition holds or the time runs out. */
    bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);
} // namespace testsupport
