#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace testsupport
{
    /** The folder the system keeps its files in, under the test's temporary HOME. */
    juce::File settingsFolder();

    /** Deletes the settings folder, so a test starts from an empty one. */
    void clearSettingsFolder();

    /** Writes raw bytes to a file, creating its folder. */
    void writeFile (const juce::File& file, const juce::String& text);

    /** Runs the message loop until the condition holds or the time runs out. */
    bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);
} // namespace testsupport
