#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "WindowSystemEvents.h"

#include <X11/Xlib.h>

namespace
{
    // JUCE installs an X error handler only inside a JUCEApplication. Without one a
    // stray X error (a window property JUCE asks for under a bare X server) ends the
    // test process, so tests that put windows on the desktop install this one.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }
}

// Points HOME at a new temporary folder before JUCE is touched, so every test process
// gets an empty settings folder and never sees the real user's files.
int main (int argc, char** argv)
{
    // Every processor starts an update check. Point it at a local port that refuses
    // connections, so no test ever reaches the real service; tests of the check
    // itself point it at a server of their own on 127.0.0.1.
    ::setenv ("ZORVIK_UPDATE_URL", "http://127.0.0.1:9/functions/v1", 1);

    std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-test-home-XXXXXX").string();

    if (::mkdtemp (pattern.data()) == nullptr)
        return 2;

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    XSetErrorHandler (ignoreXError);
    testsupport::nameWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (pattern, ignored);
    return result;
}
