/*
 * Drives one SoundboardPad tile through simulated mouse presses, file drags and state setters. It
 * checks which callback fires, whether a drag is accepted, and what colour and text the tile
 * shows. It also checks that the text fits a stage-sized tile in a dark and a light theme. Tests
 * set state with setLoaded, setLoading and setNotLoaded, then read the pad's getters or record its
 * callbacks through CallLog. Theme tests change the global current theme and put it back
 * afterwards. The last test runs a real SoundboardEngine whose reader blocks until released, so a
 * failed load reaches both the stage view and the options panel.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/StageHarness.h"
#include "ui/StageView.h"
#include "ui/SoundboardPad.h"
#include "ui/Themes.h"

// One pad tile: which callback a mouse press or release reaches, which drags it
// takes, and how its state shows.

namespace
{
    // Records each pad callback by name, in firing order, so a test can compare the comma-joined
    // list against one expected string, where an empty string means nothing fired.
    struct CallLog
    {
        juce::StringArray calls;

        // The lambdas capture this, so the log must still exist whenever the pad calls one of
        // them.
        void wire (SoundboardPad& pad)
        {
            pad.onClickEmpty = [this] { calls.add ("clickEmpty"); };
            pad.onPress      = [this] { calls.add ("press"); };
            pad.onRelease    = [this] { calls.add ("release"); };
            pad.onRightClick = [this] { calls.add ("rightClick"); };
            // Every dropped path is joined with "|" into a single entry, so the test can check
            // both the order and the count.
            pad.onFilesDropped = [this] (const juce::StringArray& files) { calls.add ("dropped " + files.joinIntoString ("|")); };
        }
    };
} // namespace

TEST (SoundboardPadTile, MouseButtonsAndPadStateChooseTheCallback)
{
    // notLoaded is reached through setNotLoaded after setLoaded and setLoading have both been
    // given false.
    enum class State { empty, loaded, loading, notLoaded };

    struct Case
    {
        State state;
        bool rightButton;
        const char* onDown;
        const char* onUp;
    };

    // Left releases report "release" in every state, even on an empty pad. Right presses always go
    // to rightClick, and their release fires nothing. A loading pad ignores a left press.
    const Case cases[] {
        { State::empty,   false, "clickEmpty", "release" },
        { State::empty,   true,  "rightClick", "" },
        { State::loaded,  false, "press",      "release" },
        { State::loaded,  true,  "rightClick", "" },
        { State::loading, false, "",           "release" },
        { State::loading, true,  "rightClick", "" },
        // A file that is not loaded is tried again the way any file is loaded.
        { State::notLoaded, false, "clickEmpty", "release" },
        { State::notLoaded, true,  "rightClick", "" },
    };

    for (const auto& c : cases)
    {
        SoundboardPad pad (0);
        pad.setSize (100, 60);
        // Both flags are set on every case, so empty and notLoaded start with neither flag on.
        pad.setLoaded (c.state == State::loaded);
        pad.setLoading (c.state == State::loading);

        if (c.state == State::notLoaded)
            pad.setNotLoaded ("horn", SoundboardEngine::stuckReaderProblem);

        CallLog log;
        log.wire (pad);
        const auto mods = c.rightButton ? testsupport::rightButton : testsupport::leftButton;

        pad.mouseDown (testsupport::mouseEventOn (pad, mods));
        EXPECT_EQ (log.calls.joinIntoString (","), juce::String (c.onDown)) << (int) c.state << " " << c.rightButton;

        // Cleared so that the mouseUp check sees only what the release itself fires.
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

    // The expected answers say acceptance depends on the extension alone. KICK.WAV shows that
    // letter case does not matter, take.wav.txt shows that only the last extension counts, one
    // playable path among several is enough, and an empty list is refused.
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
    // The pad hands on every path, the .txt included, and the drop ends the hover state.
    pad.filesDropped ({ "/a.txt", "/a.wav" }, 1, 1);
    EXPECT_FALSE (pad.isDragHovering());
    EXPECT_EQ (log.calls.joinIntoString (","), juce::String ("dropped /a.txt|/a.wav"));
}

TEST (SoundboardPadTile, TileShowsPlayingOverDragOverLoadedInEveryTheme)
{
    SoundboardPad pad (4);
    // The current theme is global, so it is saved here and restored after the loop. EXPECT
    // failures do not leave the loop, so the restore still runs.
    const auto previousTheme = getCurrentThemeIndex();

    for (int theme = 0; theme < numThemes; ++theme)
    {
        setCurrentTheme (theme);
        const auto& palette = getThemePalette (theme);

        // The same pad is reused across themes, so each pass resets playing, loaded and drag
        // hover, including any hover left from the previous pass.
        pad.setPlaying (false);
        pad.setLoaded (false);
        pad.fileDragExit ({});
        EXPECT_EQ (pad.getTileColour(), palette.panelInset) << theme;

        pad.setLoaded (true);
        EXPECT_EQ (pad.getTileColour(), palette.panel) << theme;

        pad.fileDragEnter ({ "/a.wav" }, 1, 1);
        // The expectations set a priority: playing beats drag hover, which beats loaded, which
        // beats empty. Hover uses the accent colour with alpha 0x59.
        EXPECT_EQ (pad.getTileColour(), palette.accent.withAlpha ((juce::uint8) 0x59)) << theme;

        pad.setPlaying (true);
        EXPECT_EQ (pad.getTileColour(), palette.accent) << theme;
    }

    setCurrentTheme (previousTheme);
}

TEST (SoundboardPadTile, TextNamesTheSampleOrInvitesALoad)
{
    SoundboardPad pad (8);
    // Pad index 8 is labelled "Pad 9", so the label is one more than the index.
    EXPECT_EQ (pad.getTileText(), juce::String ("Drop or Click\nPad 9"));

    pad.setLoading (true);
    EXPECT_EQ (pad.getTileText(), juce::String ("Loading..."));

    pad.setLoading (false);
    pad.setLoaded (true);
    pad.setDisplayName ("kick");
    EXPECT_EQ (pad.getTileText(), juce::String ("kick"));
}

TEST (SoundboardPadTile, AFileThatIsNotLoadedShowsItsNameAndWhy)
{
    SoundboardPad pad (2);
    pad.setNotLoaded ("horn", SoundboardEngine::unfinishedLoadProblem);
    EXPECT_EQ (pad.getTileText(), "horn\n" + juce::String (SoundboardEngine::unfinishedLoadProblem));

    // Loading text takes precedence over a not-loaded name and reason.
    pad.setLoading (true);
    EXPECT_EQ (pad.getTileText(), juce::String ("Loading..."));

    pad.setLoading (false);
    pad.setLoaded (true);
    pad.setDisplayName ("horn");
    EXPECT_EQ (pad.getTileText(), juce::String ("horn"));
}

namespace
{
    /** The rows of the image that hold text: pixels far from the tile's fill colour
        inside the text area, grouped into bands separated by empty rows. */
    juce::Array<juce::Range<int>> textBands (const juce::Image& image, juce::Colour fill)
    {
        juce::Array<juce::Range<int>> bands;
        int bandStart = -1;

        // A 6-pixel margin on every side is skipped, so the tile's edges never count as text.
        for (int y = 6; y < image.getHeight() - 6; ++y)
        {
            bool ink = false;

            for (int x = 6; x < image.getWidth() - 6 && ! ink; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // A row holds ink as soon as any pixel differs from the fill by more than 0.15 in
                // perceived brightness.
                ink = std::abs (pixel.getPerceivedBrightness() - fill.getPerceivedBrightness()) > 0.15f;
            }

            if (ink && bandStart < 0)
                bandStart = y;

            // A band ends at the first row with no ink. Its range is half-open, so its length is
            // the number of inked rows.
            if (! ink && bandStart >= 0)
            {
                bands.add ({ bandStart, y });
                bandStart = -1;
            }
        }

        // A band still open at the bottom margin is closed there, so a clipped last line is still
        // counted.
        if (bandStart >= 0)
            bands.add ({ bandStart, image.getHeight() - 6 });

        return bands;
    }
} // namespace

TEST (SoundboardPadTile, LoadingAndNotLoadedPadsReadInALightAndADarkTheme)
{
    // The stage view's tile size; Spotlight Gold is dark, Mocha light.
    struct Case
    {
        const char* what;
        bool loading;
        int lines;
    };

    const Case cases[] {
        { "loading",    true,  1 },
        { "not loaded", false, 3 },   // the name, then the reason on two lines
    };

    for (const int theme : { 0, 7 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " in theme " + juce::String (theme));
            testsupport::ScopedTheme scopedTheme (theme);

            SoundboardPad pad (5);
            pad.setBounds (0, 0, 141, 85);
            pad.setNotLoaded ("crowd cheer", SoundboardEngine::stuckReaderProblem);
            // Loading is set after setNotLoaded, so the loading case draws its single line over a
            // pad that also has a problem.
            pad.setLoading (c.loading);

            const auto image = testsupport::snapshot (pad);
            testsupport::writeSnapshot (image, "pad-" + juce::String (c.what).replace (" ", "-") + "-theme-" + juce::String (theme));

            const auto fill = pad.getTileColour();
            EXPECT_EQ (fill, getThemePalette (theme).panelInset);
            // A pixel inside the margin must equal getTileColour, which ties the painted fill to
            // the getter.
            EXPECT_EQ (testsupport::pixelAt (image, 10, 10), fill);

            // Every line is there, whole, and no line is squeezed into another.
            const auto bands = textBands (image, fill);
            EXPECT_EQ (bands.size(), c.lines);

            for (const auto& band : bands)
                EXPECT_GE (band.getLength(), 5) << band.getStart();
        }
}

TEST (SoundboardPadTile, TheStageShowsWhyAPadIsNotLoadedAndItsOptionsSayItToo)
{
    testsupport::StageEngines engines;
    const auto horn = testsupport::writeConstantToneWav ("horn.wav", 48000.0, 4800, 0.25f);

    // A reader that never answers, even once cancelled, stands in for a damaged file.
    auto released = std::make_shared<std::atomic<bool>> (false);
    {
        SoundboardEngine hanging ([released] (PadInput&) -> std::unique_ptr<juce::AudioFormatReader>
        {
            while (! released->load())
                juce::Thread::sleep (5);

            return {};
        });

        // loadPad gives up and records the stuck-reader problem while the reader is still blocked.
        EXPECT_FALSE (hanging.loadPad (6, horn));
        EXPECT_EQ (hanging.getPadProblem (6), juce::String (SoundboardEngine::stuckReaderProblem));

        StageView stage (engines.host.apvts, engines.hover, hanging, engines.midi, engines.hotkeys);
        stage.setBounds (0, 0, 1176, 408);
        // The tile shows the engine's problem only after refreshPadStates has been called.
        stage.refreshPadStates();
        EXPECT_EQ (stage.getPad (6).getTileText(), "horn\n" + juce::String (SoundboardEngine::stuckReaderProblem));
        EXPECT_FALSE (stage.getPad (6).isLoaded());

        SoundboardPadOptionsPanel panel;
        panel.setPad (6, "Pad 7: horn (not loaded)", &hanging, &engines.midi, &engines.hotkeys);
        EXPECT_TRUE (panel.problemLabel.isVisible());
        EXPECT_EQ (panel.problemLabel.getText(), juce::String (SoundboardEngine::stuckReaderProblem));
        // The problem label must sit between the title and the playback caption without
        // overlapping either.
        EXPECT_LE (panel.problemLabel.getBottom(), panel.playbackCaption.getY());
        EXPECT_GE (panel.problemLabel.getY(), panel.titleLabel.getBottom());
        testsupport::writeSnapshot (testsupport::snapshot (panel), "pad-options-not-loaded");

        // Clearing the pad forgets the file and the reason.
        hanging.clearPad (6);
        // After clearPad, refreshing again brings back the empty pad's invitation, labelled with
        // index 6 plus one.
        stage.refreshPadStates();
        EXPECT_EQ (stage.getPad (6).getTileText(), juce::String ("Drop or Click\nPad 7"));

        // Let go before the engine closes, which joins its reader.
        released->store (true);
    }
}
