/*
 * Each test builds its own EditorHarness, loads short tone files into the processor's soundboard
 * engine, shows the editor on the desktop and puts MainView into stage mode before driving it with
 * Input clicks and presses. Messages are pumped after every step so that layout, timers and
 * asynchronous deletions can run. Boxes and windows the test opens are watched through
 * SafePointers, which turn null when their component is deleted, so a test can see them go without
 * touching freed memory. Pictures of each state and theme are written out with writeSnapshot.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "ui/MainView.h"
#include "ui/Themes.h"
#include "ui/widgets/PercentagePopup.h"

// The stage view and the instrument-EQ view inside a real editor, driven by real
// mouse input: pads played and set up, and an editor closed with its boxes open.

namespace
{
    using namespace testsupport;

    // Searches the editor's component tree for its MainView; the check records a failure but does
    // not end the test.
    MainView& mainViewOf (EditorHarness& harness)
    {
        auto* view = findComponent<MainView> (harness.editor());
        EXPECT_NE (view, nullptr);
        return *view;
    }

    juce::File tone()
    {
        // One second of constant tone at 48 kHz and level 0.25; pads show the file name without
        // its extension, "editor tone", as the title and display-name checks expect.
        return writeConstantToneWav ("editor tone.wav", 48000.0, 48000, 0.25f);
    }
} // namespace

TEST (StageInEditor, ClosingTheEditorWithThePadOptionsAndTheHoldQuestionOpenLeavesNothingBehind)
{
    EditorHarness harness;
    auto& soundboard = harness.processor().soundboardEngine;
    ASSERT_TRUE (soundboard.loadPad (3, tone()));
    // HOLD mode is what makes "Learn Hotkey" ask its question instead of starting to learn at
    // once.
    soundboard.setPadMode (3, PlaybackMode::hold);

    harness.showOnDesktop();
    auto& view = mainViewOf (harness);
    view.setStageMode (true);
    pumpMessages (100);

    // A right click on the pad opens its options; "Learn Hotkey" asks first for a HOLD pad.
    Input::rightClick (view.stageView.getPad (3));
    pumpMessages (50);
    // The panel lives in a CallOutBox, so it is held through a SafePointer that goes null when the
    // box deletes it.
    juce::Component::SafePointer<SoundboardPadOptionsPanel> safePanel (view.stageView.getOpenPadOptions());
    ASSERT_NE (safePanel.getComponent(), nullptr);
    // Pad indices count from zero but titles count from one, so index 3 is titled "Pad 4".
    EXPECT_EQ (safePanel->titleLabel.getText(), juce::String ("Pad 4: editor tone"));

    Input::click (safePanel->hotkeyRow.learnButton);
    pumpMessages (50);
    ASSERT_NE (safePanel.getComponent(), nullptr);
    juce::Component::SafePointer<juce::AlertWindow> warning (safePanel->getHoldWarning());
    ASSERT_NE (warning.getComponent(), nullptr);
    // The question is its own desktop window, while the CallOutBox holding the panel stays open
    // beside it.
    EXPECT_EQ (findDesktopWindow<juce::AlertWindow>(), warning.getComponent());
    EXPECT_NE (findDesktopWindow<juce::CallOutBox>(), nullptr);

    // Both windows draw in the editor's theme.
    auto* editorLookAndFeel = &harness.editor().getLookAndFeel();
    // A desktop window has no parent to take a look-and-feel from, so both boxes must be given the
    // editor's explicitly to draw in its theme.
    EXPECT_EQ (&view.stageView.getOpenPadOptionsBox()->getLookAndFeel(), editorLookAndFeel);
    EXPECT_EQ (&warning->getLookAndFeel(), editorLookAndFeel);
    writeSnapshot (snapshot (*view.stageView.getOpenPadOptionsBox()), "editor-pad-options-box");
    writeSnapshot (snapshot (*warning), "editor-hold-warning");

    harness.closeEditor();
    // The question is gone as soon as the editor closes, without waiting for the message loop.
    EXPECT_EQ (warning.getComponent(), nullptr);

    pumpMessages (300);
    // The options panel and its box go only after messages have run, hence the long pump before
    // these checks.
    EXPECT_EQ (safePanel.getComponent(), nullptr);
    EXPECT_EQ (findDesktopWindow<juce::CallOutBox>(), nullptr);
    EXPECT_EQ (findDesktopWindow<juce::AlertWindow>(), nullptr);
    // Closing over the question must also leave no hotkey learning running on the processor.
    EXPECT_FALSE (harness.processor().hotkeyLearnEngine.isLearning());
    EXPECT_TRUE (soundboard.padHasSample (3));

    // A new editor finds the pad as it was.
    harness.openEditor();
    pumpMessages (100);
    // A new editor builds its tiles from the engine, which still holds the loaded sample.
    EXPECT_EQ (mainViewOf (harness).stageView.getPad (3).getDisplayName(), juce::String ("editor tone"));
}

TEST (StageInEditor, AClickPlaysAPadAndTheStageAndEqualiserLookFinishedInEveryTheme)
{
    EditorHarness harness;
    auto& soundboard = harness.processor().soundboardEngine;

    for (int pad : { 0, 4, 8 })
        ASSERT_TRUE (soundboard.loadPad (pad, tone()));

    harness.showOnDesktop();
    auto& view = mainViewOf (harness);
    view.setStageMode (true);
    pumpMessages (150);

    Input::click (view.stageView.getPad (4));
    // The engine starts the pad inside the click itself; the tile only catches up later on the
    // message loop.
    EXPECT_TRUE (soundboard.isPadPlaying (4));
    EXPECT_TRUE (runMessageLoopUntil ([&view] { return view.stageView.getPad (4).isPlaying(); }));

    for (int theme = 0; theme < numThemes; ++theme)
    {
        ScopedTheme scopedTheme (theme);
        // Each theme returns to the stage first, so every theme gets one stage picture and one
        // equaliser picture.
        view.showInstrumentEq (false);
        pumpMessages (20);
        writeSnapshot (harness.snapshot(), "editor-stage-theme-" + juce::String (theme));

        view.openInstrumentEq();
        pumpMessages (20);
        writeSnapshot (harness.snapshot(), "editor-instrument-eq-theme-" + juce::String (theme));
    }
}

TEST (StageInEditor, PadsStillPlayAfterTheOptionsBoxClosedOverAnOpenHoldQuestion)
{
    EditorHarness harness;
    auto& soundboard = harness.processor().soundboardEngine;
    ASSERT_TRUE (soundboard.loadPad (3, tone()));
    ASSERT_TRUE (soundboard.loadPad (5, tone()));
    soundboard.setPadMode (3, PlaybackMode::hold);

    harness.showOnDesktop();
    auto& view = mainViewOf (harness);
    view.setStageMode (true);
    pumpMessages (100);

    Input::rightClick (view.stageView.getPad (3));
    pumpMessages (50);
    juce::Component::SafePointer<SoundboardPadOptionsPanel> panel (view.stageView.getOpenPadOptions());
    ASSERT_NE (panel.getComponent(), nullptr);
    Input::click (panel->hotkeyRow.learnButton);
    pumpMessages (50);
    ASSERT_NE (panel.getComponent(), nullptr);
    ASSERT_NE (panel->getHoldWarning(), nullptr);

    // Dismissing the box while its hold question is still open is the case under test.
    view.stageView.getOpenPadOptionsBox()->dismiss();
    ASSERT_TRUE (runMessageLoopUntil ([&view] { return view.stageView.getOpenPadOptions() == nullptr; }));
    pumpMessages (100);

    Input::click (view.stageView.getPad (5));
    // A click on another pad must still reach it and play it once the box and its question are
    // gone.
    EXPECT_TRUE (soundboard.isPadPlaying (5));
}

TEST (StageInEditor, StageSlidersShowTheirDragPopupsAsPercentages)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& view = mainViewOf (harness);
    // Here stage mode is reached through the top bar's button rather than setStageMode.
    Input::click (view.topBar.stageButton);
    pumpMessages (60);

    std::vector<juce::Slider*> sliders;

    for (juce::Component* page : { static_cast<juce::Component*> (&view.stageView.vocalEffectsContent),
                                   static_cast<juce::Component*> (&view.stageView.instrumentContent) })
        for (auto* c : findComponents (*page, [] (juce::Component& c) { return dynamic_cast<juce::Slider*> (&c) != nullptr; }))
            sliders.push_back (static_cast<juce::Slider*> (c));

    // The count checks that both pages were searched and no slider was missed.
    ASSERT_EQ (sliders.size(), 9u) << "eight effect amounts and the instrument reverb";

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& slider = *sliders[i];
        const auto range = slider.getRange();

        // A press shows the popup with the value the press jumped to: a fraction of the
        // range, which the popup gives as a whole percentage.
        Input::press (slider, juce::ModifierKeys::leftButtonModifier, juce::Point<float> ((float) slider.getWidth() * 0.4f, 6.0f));
        pumpMessages (20);
        auto* popup = findDesktopWindow<juce::BubbleComponent>();
        ASSERT_NE (popup, nullptr) << "slider " << i;

        const auto text = slider.getTextFromValue (slider.getValue());
        EXPECT_EQ (text, percentageText (slider.getValue(), range)) << "slider " << i;
        // Only whole numbers may appear: digits followed by a single "%", with no decimal point.
        EXPECT_TRUE (text.matchesWildcard ("*%", false) && text.dropLastCharacters (1).containsOnly ("0123456789")) << text;

        if (i == 4)
            writeSnapshot (snapshot (*popup), "stage-slider-popup");

        // Releasing closes the popup, so the next slider's press finds its own popup.
        Input::release (slider);
        pumpMessages (20);
    }

    // The value the fault showed raw ("39.5604401") reads as its percentage.
    EXPECT_EQ (sliders[0]->getTextFromValue (39.5604401), "40%");
}
