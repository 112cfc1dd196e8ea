/*
 * Helpers the tests share: a lock for each display that makes window tests run one at a time, the
 * settings folder under the temporary HOME, small file writers, and a loop that pumps JUCE's
 * message queue until a condition holds. settingsFolder anchors both clearSettingsFolder and
 * writeConstantToneWav. The WAVs go in a sibling "samples" folder, so clearing the settings leaves
 * them in place. runMessageLoopUntil dispatches through JUCE's MessageManager, so call it on the
 * message thread.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace testsupport
{
    void claimDesktop()
    {
        // A function-local static, so the lambda runs once per process on the first call and later
        // calls return at once. flock blocks here until any other process holding the same
        // display's lock exits.
        static const bool claimed = []
        {
            // One lock for each display: processes on displays of their own (and test
            // runs in other checkouts) never wait for each other.
            const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {})
                                     .replaceCharacters (":/.", "_--");
            // With DISPLAY ":1.0" the name becomes zorvik-desktop_1-0.lock, because ':' maps to
            // '_' and '/' and '.' map to '-'. With no DISPLAY it is zorvik-desktop.lock.
            const auto path = juce::File ("/tmp").getChildFile ("zorvik-desktop" + display + ".lock").getFullPathName();
            // Mode 0666 (less the umask) lets runs under other users open the same lock file.
            const int fd = ::open (path.toRawUTF8(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);

            // Held until the process ends; the file descriptor is never closed.
            return fd >= 0 && ::flock (fd, LOCK_EX) == 0;
        }();

        // If the open or the lock fails, claimed is false and the test goes on without waiting.
        juce::ignoreUnused (claimed);
    }

    juce::File settingsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Zorvik Audio")
                   .getChildFile ("ZORVIK");
    }

    void clearSettingsFolder()
    {
        settingsFolder().deleteRecursively();
    }

    void writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        // The text is written as UTF-8 with no byte-order mark, and the nullptr leaves line
        // endings as given, so the file holds exactly the string's bytes.
        file.replaceWithText (text, false, false, nullptr);
    }

    juce::File writeConstantToneWav (const juce::String& fileName, double sampleRate, int numSamples, float level)
    {
        const auto file = settingsFolder().getSiblingFile ("samples").getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to an existing file, so without this delete a second call with
        // the same name would add a second WAV after the first.
        file.deleteFile();

        juce::AudioBuffer<float> tone (1, numSamples);
        for (int i = 0; i < numSamples; ++i)
            tone.setSample (0, i, level);

        juce::WavAudioFormat wav;
        // A 16-bit mono writer with no metadata. level is a linear sample value, so 0.5f writes
        // every sample at about half of full scale.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file),
                                                                              sampleRate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (tone, 0, numSamples);
        // The writer is destroyed as this returns, which finishes the WAV header before the caller
        // reads the file.
        return file;
    }

    bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            // Each pass dispatches messages for up to 5 ms and then checks the condition and the
            // clock again. A condition already true returns true before any message runs.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }
} // namespace testsupport
