/*
 * A fixture builds a StageView at the editor's size, 1176 x 408, on its own StageEngines. Most
 * tests call the pads' mouse handlers directly with synthetic events instead of going through
 * desktop input. Pad state crosses from the engine to the tiles either through an explicit
 * refreshPadStates call or through the view's timer, which the tests wait for with
 * runMessageLoopUntil. The first group covers the pad grid, loading, playing and the file chooser.
 * The second covers the right-click resets and the layouts of the Vocal Effects and Instrument
 * pages.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "support/EditorHarness.h"
#include "support/StageHarness.h"
#include "ui/StageView.h"
#include "ui/widgets/RightClickReset.h"

// The stage view: the pad grid, pads loaded by drops and played by the mouse, pad
// states that follow the engine whoever drives it, the Vocal Effects and Instrument
// pages, and what it leaves on the desktop when it goes.

namespace
{
    using testsupport::runMessageLoopUntil;

    class Stage : public ::testing::Test
    {
    protected:
        Stage()
        {
            testsupport::claimDesktop();
            // The view shares the engines' parameter state, hover, soundboard, MIDI and hotkey
            // engines, so changes made on the engines show up in the view.
            view = std::make_unique<StageView> (engines.host.apvts, engines.hover, engines.soundboard,
                                                engines.midi, engines.hotkeys);
            view->setBounds (0, 0, 1176, 408);
        }

        SoundboardPad& pad (int i)  { return view->getPad (i); }

        // Settling takes two waits: first the view's file loader finishes with the pad, then the
        // tile stops showing its loading state. The result is false if either wait gives up.
        bool waitForPadToSettle (int i)
        {
            return runMessageLoopUntil ([this, i] { return ! view->getPadFileLoader().isLoading (i); })
                && runMessageLoopUntil ([this, i] { return ! pad (i).isLoading(); });
        }

        // A constant tone at the engines' sample rate; 4800 samples by default, or longer where a
        // load must still be running when the test looks.
        static juce::File sample (const juce::String& name, int numSamples = 4800)
        {
            return testsupport::writeConstantToneWav (name, testsupport::StageEngines::sampleRate, numSamples, 0.25f);
        }

        // Plain text given an audio-looking name, so only the file's content can reject it.
        static juce::File textFile (const juce::String& name)
        {
            auto file = testsupport::settingsFolder().getSiblingFile ("samples").getChildFile (name);
            testsupport::writeFile (file, "plain text");
            return file;
        }

        float plain (const char* id) const   { return engines.host.plain (id); }

        /** Right-clicks the control, then presses "RESET" in the popup its handler opens. */
        static void resetThroughPopup (RightClickReset& handler, juce::Component& control)
        {
            handler.mouseDown (testsupport::mouseEventOn (control, testsupport::rightButton));
            auto* popup = handler.getOpenPopup();
            ASSERT_NE (popup, nullptr);

            juce::TextButton* reset = nullptr;

            // The RESET button sits two levels below the popup, so the search goes through the
            // popup's children and then their children.
            for (auto* child : popup->getChildren())
                for (auto* grandChild : child->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*> (grandChild))
                        if (button->getButtonText() == "RESET")
                            reset = button;

            // A failed ASSERT here returns only from this helper, not from the test that called
            // it.
            ASSERT_NE (reset, nullptr);
            reset->triggerClick();
        }

        testsupport::StageEngines engines;
        std::unique_ptr<StageView> view;
    };
} // namespace

//==============================================================================
TEST_F (Stage, PadsFillAThreeByFourGridBesideTheThreeColumns)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> pad0, pad11, effects, atmosphere, instrument;
    };

    // Pads are the cell size less 8 px. Pad 11 is in column 2, row 3, so at 1176 wide it sits at
    // 22 + 2 × 149 = 320 and 22 + 3 × 93 = 301.
    const Case cases[] {
        // The editor's size: u = 230, cells 149 x 93.
        { 1176, 408, { 22, 22, 141, 85 }, { 320, 301, 141, 85 },
          { 476, 16, 222, 376 }, { 706, 16, 222, 376 }, { 936, 16, 224, 376 } },
        // A narrower view: u = 115, cells 72 x 66, the columns follow.
        { 600, 300, { 22, 22, 64, 58 }, { 166, 220, 64, 58 },
          { 246, 16, 107, 268 }, { 361, 16, 107, 268 }, { 476, 16, 108, 268 } },
        // Nothing left inside the margins: every size ends at zero, never below.
        { 20, 20, { 22, 22, 0, 0 }, { 22, 22, 0, 0 },
          { 16, 16, 0, 0 }, { 16, 16, 0, 0 }, { 16, 16, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        view->setSize (c.width, c.height);
        EXPECT_EQ (pad (0).getBounds(), c.pad0) << c.width;
        EXPECT_EQ (pad (11).getBounds(), c.pad11) << c.width;
        EXPECT_EQ (view->vocalEffectsFrame.getBounds(), c.effects) << c.width;
        EXPECT_EQ (view->atmosphereSlot, c.atmosphere) << c.width;
        EXPECT_EQ (view->instrumentFrame.getBounds(), c.instrument) << c.width;
    }

    view->setSize (1176, 408);

    // Pads run row by row, three to a row. Pad 7 is in column 1, row 2, at 22 + 149 = 171 and 22 +
    // 2 × 93 = 208.
    for (int i = 0; i < SoundboardEngine::numPads; ++i)
        EXPECT_EQ (pad (i).getBounds(), juce::Rectangle<int> (22 + 149 * (i % 3), 22 + 93 * (i / 3), 141, 85)) << i;
}

TEST_F (Stage, DroppedFilesAreTriedInOrderAndTheLoadedPadShowsItsFileName)
{
    // A folder whose name ends in .wav, so a name alone cannot make a path loadable.
    const auto folder = testsupport::settingsFolder().getSiblingFile ("samples").getChildFile ("folder.wav");
    folder.createDirectory();
    const auto kick = sample ("kick.wav");
    const auto noName = sample (".wav");

    struct Case
    {
        const char* description;
        juce::StringArray paths;
        bool loaded;
        juce::String name;
    };

    // Each case drops onto its own pad, indexed by its position in the list, so the cases cannot
    // affect one another.
    const Case cases[] {
        { "one WAV",                    { kick.getFullPathName() },                                   true,  "kick" },
        { "folder and text before it",  { folder.getFullPathName(), textFile ("notes.wav").getFullPathName(),
                                          kick.getFullPathName() },                                   true,  "kick" },
        { "a file named only .wav",     { noName.getFullPathName() },                                 true,  ".wav" },
        { "text only",                  { textFile ("words.ogg").getFullPathName() },                 false, "" },
        { "a relative path",            { "kick.wav" },                                               false, "" },
    };

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        pad (i).filesDropped (c.paths, 5, 5);
        ASSERT_TRUE (waitForPadToSettle (i)) << c.description;
        // The tile is refreshed from the engine before its state is compared with the engine's.
        view->refreshPadStates();

        EXPECT_EQ (engines.soundboard.padHasSample (i), c.loaded) << c.description;
        EXPECT_EQ (pad (i).isLoaded(), c.loaded) << c.description;
        EXPECT_EQ (pad (i).getDisplayName(), c.name) << c.description;

        // A left press on a loaded pad plays it; on an empty one it would open the
        // file chooser, so only loaded pads are pressed here.
        if (c.loaded)
        {
            pad (i).mouseDown (testsupport::mouseEventOn (pad (i), testsupport::leftButton));
            pad (i).mouseUp (testsupport::mouseEventOn (pad (i), testsupport::leftButton));
            EXPECT_TRUE (engines.soundboard.isPadPlaying (i)) << c.description;
        }
    }
}

TEST_F (Stage, AClickOnAnEmptyPadOpensAChooserThatGoesWithTheView)
{
    // The view is put on the desktop so that the chooser it opens has a window to belong to.
    view->addToDesktop (0);
    view->setVisible (true);

    pad (10).mouseDown (testsupport::mouseEventOn (pad (10), testsupport::leftButton));
    pad (10).mouseUp (testsupport::mouseEventOn (pad (10), testsupport::leftButton));

    juce::Component::SafePointer<juce::FileChooserDialogBox> chooser (testsupport::waitForDesktopWindow<juce::FileChooserDialogBox>());
    ASSERT_NE (chooser, nullptr);
    // The chooser's title names the pad by its one-based number: index 10 is "Pad 11".
    EXPECT_EQ (chooser->getName(), juce::String ("Choose an audio file for Pad 11"));
    EXPECT_FALSE (engines.soundboard.isPadPlaying (10));

    view.reset();
    // Deleting the view must also take its chooser away.
    EXPECT_TRUE (runMessageLoopUntil ([&chooser] { return chooser == nullptr; }));
}

TEST_F (Stage, APadShowsLoadingUntilItsFileIsInAndTakesNoSecondDropMeanwhile)
{
    // Thirty seconds of audio, so the load is still running when the tile and the second drop are
    // checked.
    const auto longSample = sample ("long.wav", 48000 * 30);
    const auto shortSample = sample ("short.wav");

    view->assignFileToPad (6, longSample);
    // The tile shows its loading state at once, before any message has run.
    EXPECT_TRUE (pad (6).isLoading());
    EXPECT_EQ (pad (6).getTileText(), juce::String ("Loading..."));

    // Dropped while the first load runs: ignored, the first file wins.
    view->assignDroppedFilesToPad (6, { shortSample.getFullPathName() });

    ASSERT_TRUE (waitForPadToSettle (6));
    EXPECT_EQ (engines.soundboard.getPadPath (6), longSample.getFullPathName());
    EXPECT_EQ (pad (6).getDisplayName(), juce::String ("long"));
}

TEST_F (Stage, ClosingTheViewDuringALoadKeepsTheLoadedFile)
{
    const auto longSample = sample ("long.wav", 48000 * 30);
    view->assignFileToPad (9, longSample);
    view.reset();

    // No message loop runs after the reset, so the file is already in the engine when the view's
    // destructor returns.
    EXPECT_TRUE (engines.soundboard.padHasSample (9));
    EXPECT_EQ (engines.soundboard.getPadPath (9), longSample.getFullPathName());
}

TEST_F (Stage, PadsStartedOrLoadedElsewhereShowTheirStateAtTheNextTick)
{
    // The view polls the engine; one tick must come well within 100 ms.
    EXPECT_LE (StageView::timerPeriodMs, 100);

    const auto tone = sample ("tone.wav", 2400);
    const auto key = juce::KeyPress ('q', {}, 'q');

    juce::MidiBuffer noteOn;
    // Note 60 on channel 1, velocity 100, sent at sample offset 0.
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    struct Case
    {
        const char* description;
        int pad;
        std::function<void()> learn, trigger;
    };

    auto& e = engines;
    // In each case, learn starts learning for the pad and sends the key or note once to bind it;
    // trigger then sends it again to play the pad.
    const Case cases[] {
        { "hot-key", 2,
          [&] { e.hotkeys.startLearningPad (2); e.hotkeys.handleKeyPress (key, e.host.apvts); },
          [&] { e.hotkeys.handleKeyPress (key, e.host.apvts); } },
        { "MIDI note", 4,
          [&] { e.midi.startLearningPad (4); e.midi.processMidi (noteOn, e.host.apvts); },
          [&] { e.midi.processMidi (noteOn, e.host.apvts); } },
    };

    for (const auto& c : cases)
    {
        // A load that is not the view's own (a batch import) shows up by itself.
        ASSERT_TRUE (engines.soundboard.loadPad (c.pad, tone));
        // The load went straight to the engine, so only the view's polling can bring the name onto
        // the tile.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return pad (c.pad).getDisplayName() == "tone"; })) << c.description;

        c.learn();
        c.trigger();
        ASSERT_TRUE (engines.soundboard.isPadPlaying (c.pad)) << c.description;
        EXPECT_TRUE (runMessageLoopUntil ([&] { return pad (c.pad).isPlaying(); })) << c.description;

        // Once the engine has played the sample through to its end, the tile must follow and stop
        // showing that the pad is playing.
        engines.playUntilStopped (c.pad);
        ASSERT_FALSE (engines.soundboard.isPadPlaying (c.pad)) << c.description;
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! pad (c.pad).isPlaying(); })) << c.description;
    }
}

TEST_F (Stage, AReleaseStopsOnlyAHoldPad)
{
    const auto tone = sample ("tone.wav", 48000);

    for (const auto& [mode, stillPlaying] : { std::pair { (int) PlaybackMode::hold, false },
                                              std::pair { (int) PlaybackMode::loop, true },
                                              std::pair { (int) PlaybackMode::oneShot, true } })
    {
        // Loaded again on every pass, so each mode starts from a stopped pad.
        ASSERT_TRUE (engines.soundboard.loadPad (1, tone));
        engines.soundboard.setPadMode (1, mode);
        // Refreshed so the tile works with the mode just set before it is pressed.
        view->refreshPadStates();

        pad (1).mouseDown (testsupport::mouseEventOn (pad (1), testsupport::leftButton));
        ASSERT_TRUE (engines.soundboard.isPadPlaying (1)) << mode;
        pad (1).mouseUp (testsupport::mouseEventOn (pad (1), testsupport::leftButton));
        EXPECT_EQ (engines.soundboard.isPadPlaying (1), stillPlaying) << mode;
    }
}

//==============================================================================
TEST_F (Stage, PageResetsGoToTheParametersDefaultsAndTheInstrumentChannelToOff)
{
    auto& effects = view->vocalEffectsContent;
    auto& instrument = view->instrumentContent;

    // Move everything away from its default first.
    engines.host.setValue (ParamIDs::stage_chipmunk_on, 1.0f);
    engines.host.setValue (ParamIDs::stage_chipmunk_amount, 0.3f);
    engines.host.setValue (ParamIDs::instrument_reverb_mix, 0.9f);
    engines.host.setValue (ParamIDs::instrument_on, 1.0f);
    // The wait lets the bypass button follow the parameter first, so the reset that follows really
    // changes it back.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return view->instrumentFrame.bypassButton.getToggleState(); }));

    struct Case
    {
        const char* parameter;
        RightClickReset& handler;
        juce::Component& control;
        float expected;
    };

    const Case cases[] {
        { ParamIDs::stage_chipmunk_on,     *effects.getRightClickResets()[2 * 4],     *effects.buttons[4], 0.0f },
        { ParamIDs::stage_chipmunk_amount, *effects.getRightClickResets()[2 * 4 + 1], *effects.sliders[4], 100.0f },
        { ParamIDs::instrument_reverb_mix, *instrument.getRightClickResets()[0],      instrument.reverbSlider, 20.0f },
        { ParamIDs::instrument_on,         view->getInstrumentBypassReset(),          view->instrumentFrame.bypassButton, 0.0f },
    };

    for (const auto& c : cases)
    {
        resetThroughPopup (c.handler, c.control);
        // The parameter may only change once messages have run, so each case waits for the
        // expected plain value.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return plain (c.parameter) == c.expected; }))
            << c.parameter << " is " << plain (c.parameter);
    }
}

TEST_F (Stage, PageLayoutsFollowTheirSize)
{
    auto& effects = view->vocalEffectsContent;
    effects.setSize (120, 200);

    for (int row = 0; row < VocalEffectsContent::numRows; ++row)
    {
        // At 200 px tall each row takes 25 px. The button is 5 px high, 3 px into the row, and the
        // slider is 12 px high, 10 px in. Both are inset 4 px from each side of the 120 px width.
        EXPECT_EQ (effects.buttons[row]->getBounds(), juce::Rectangle<int> (4, 25 * row + 3, 112, 5)) << row;
        EXPECT_EQ (effects.sliders[row]->getBounds(), juce::Rectangle<int> (4, 25 * row + 10, 112, 12)) << row;
    }

    auto& instrument = view->instrumentContent;
    instrument.setSize (300, 100);
    // The EQ button is inset 20 px on each side of the 300 px width. The reverb slider starts 6 px
    // after the 55 px caption and runs to the right edge: 300 − 61 = 239.
    EXPECT_EQ (instrument.eqButton.getBounds(), juce::Rectangle<int> (20, 0, 260, 32));
    EXPECT_EQ (instrument.reverbCaption.getBounds(), juce::Rectangle<int> (0, 46, 55, 20));
    EXPECT_EQ (instrument.reverbSlider.getBounds(), juce::Rectangle<int> (61, 48, 239, 16));
}
