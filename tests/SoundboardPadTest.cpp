#include <gtest/gtest.h>

#include "support/StageHarness.h"
#include "ui/SoundboardPad.h"
#include "ui/Themes.h"

// One pad tile: which callback a mouse press or release reaches, which drags it
// takes, and how its state shows.

namespace
{
    struct CallLog
    {
        juce::StringArray calls;

        void wire (SoundboardPad& pad)
        {
            pad.onClickEmpty = [this] { calls.add ("clickEmpty"); };
            pad.onPress      = [this] { calls.add ("press"); };
            pad.onRelease    = [this] { calls.add ("release"); };
            pad.onRightClick = [this] { calls.add ("rightClick"); };
            pad.onFilesDropped = [this] (const juce::StringArray& files) { calls.add ("dropped " + files.joinIntoString ("|")); };
        }
    };
} // namespace

TEST (SoundboardPadTile, MouseButtonsAndPadStateChooseTheCallback)
{
    enum class State { empty, loaded, loading };

    struct Case
    {
        State state;
        bool rightButton;
        const char* onDown;
        const char* onUp;
    };

    const Case cases[] {
        { State::empty,   false, "clickEmpty", "release" },
        { State::empty,   true,  "rightClick", "" },
        { State::loaded,  false, "press",      "release" },
        { State::loaded,  true,  "rightClick", "" },
        { State::loading, false, "",           "release" },
        { State::loading, true,  "rightClick", "" },
    };

    for (const auto& c : cases)
    {
        SoundboardPad pad (0);
        pad.setSize (100, 60);
        pad.setLoaded (c.state == State::loaded);
        pad.setLoading (c.state == State::loading);

        CallLog log;
        log.wire (pad);
        const auto mods = c.rightButton ? testsupport::rightButton : testsupport::leftButton;

        pad.mouseDown (testsupport::mouseEventOn (pad, mods));
        EXPECT_EQ (log.calls.joinIntoString (","), juce::String (c.onDown)) << (int) c.state << " " << c.rightButton;

        log.calls.clear();
        pad.mouseUp (testsupport::mouseEventOn (pad, mods));
        EXPECT_EQ (log.calls.joinIntoString (","), juce::String (c.onUp)) << (int) c.state << " " << c.rightButton;
    }
}

TEST (SoundboardPadTile, AcceptsDragsByThePathsExtensionAndHandsOnTheWholeDrop)
{
    struct Case
    {
        juce::StringArray paths;
        bool interested;
    };

    const Case cases[] {
        { {},                                             false },
        { { "/samples/KICK.WAV" },                        true },
        { { "/samples/take.wav.txt" },                    false },
        { { "/samples/loops.wav" },                       true },    // a folder: the view finds no file in it
        { { "/samples/readme.txt", "/samples/hat.flac" }, true },
        { { "/samples/a.aif", "/samples/b.m4a" },         true },
        { { "/samples/clip.mp4" },                        false },
    };

    SoundboardPad pad (0);

    for (const auto& c : cases)
        EXPECT_EQ (pad.isInterestedInFileDrag (c.paths), c.interested) << c.paths.joinIntoString (" ");

    CallLog log;
    log.wire (pad);
    pad.fileDragEnter ({ "/a.wav" }, 1, 1);
    EXPECT_TRUE (pad.isDragHovering());
    pad.filesDropped ({ "/a.txt", "/a.wav" }, 1, 1);
    EXPECT_FALSE (pad.isDragHovering());
    EXPECT_EQ (log.calls.joinIntoString (","), juce::String ("dropped /a.txt|/a.wav"));
}

TEST (SoundboardPadTile, TileShowsPlayingOverDragOverLoadedInEveryTheme)
{
    SoundboardPad pad (4);
    const auto previousTheme = getCurrentThemeIndex();

    for (int theme = 0; theme < numThemes; ++theme)
    {
        setCurrentTheme (theme);
        const auto& palette = getThemePalette (theme);

        pad.setPlaying (false);
        pad.setLoaded (false);
        pad.fileDragExit ({});
        EXPECT_EQ (pad.getTileColour(), palette.panelInset) << theme;

        pad.setLoaded (true);
        EXPECT_EQ (pad.getTileColour(), palette.panel) << theme;

        pad.fileDragEnter ({ "/a.wav" }, 1, 1);
        EXPECT_EQ (pad.getTileColour(), palette.accent.withAlpha ((juce::uint8) 0x59)) << theme;

        pad.setPlaying (true);
        EXPECT_EQ (pad.getTileColour(), palette.accent) << theme;
    }

    setCurrentTheme (previousTheme);
}

TEST (SoundboardPadTile, TextNamesTheSampleOrInvitesALoad)
{
    SoundboardPad pad (8);
    EXPECT_EQ (pad.getTileText(), juce::String ("Drop or Click\nPad 9"));

    pad.setLoading (true);
    EXPECT_EQ (pad.getTileText(), juce::String ("Loading..."));

    pad.setLoading (false);
    pad.setLoaded (true);
    pad.setDisplayName ("kick");
    EXPECT_EQ (pad.getTileText(), juce::String ("kick"));
}
