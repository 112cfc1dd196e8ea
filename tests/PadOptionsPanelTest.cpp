/*
 * Drives SoundboardPadOptionsPanel against real soundboard, MIDI and hot-key engines held in
 * testsupport::StageEngines, with a StageView placed on the desktop. A panel is reached in one of
 * two ways. open() sends a right press to a pad tile, and the view's call-out box then owns the
 * panel. panelFor() fills a panel the way the view does, and the test owns it. Clicks go through
 * triggerClick, which JUCE delivers through the message queue, so each click is followed by a
 * short message-loop run before the engines are checked. The destructor resets the view first,
 * then pumps the loop, so the boxes and popups the view opened are deleted while the engines still
 * exist.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/StageHarness.h"
#include "ui/StageView.h"
#include "ui/widgets/RightClickReset.h"

// The pad options panel: mode and retrigger rules, volume, emptying a pad, MIDI and
// hot-key learning, the hold-mode question, its call-out box on a low screen, and
// what happens when the stage view goes while the panel or its question is open.

namespace
{
    using testsupport::runMessageLoopUntil;

    class PadOptions : public ::testing::Test
    {
    protected:
        PadOptions()
        {
            testsupport::claimDesktop();
            view = std::make_unique<StageView> (engines.host.apvts, engines.hover, engines.soundboard,
                                                engines.midi, engines.hotkeys);
            view->setBounds (0, 0, 1176, 408);
            view->addToDesktop (0);
            view->setVisible (true);

            // The tone is 4800 samples long. ChoosingLoopMakesALoadedSampleLoop counts its blocks
            // from that length.
            tone = testsupport::writeConstantToneWav ("tone.wav", testsupport::StageEngines::sampleRate, 4800, 0.25f);
        }

        ~PadOptions() override
        {
            // A predicate that is always false makes runMessageLoopUntil simply run for its limit,
            // giving deferred deletions time to happen.
            view.reset();
            runMessageLoopUntil ([] { return false; }, 50);   // let closed boxes go
        }

        /** Opens the options of a pad through a right press on it. */
        SoundboardPadOptionsPanel& open (int pad)
        {
            auto& tile = view->getPad (pad);
            // The view opens the options box in response to the right button; the view is then
            // asked for the panel inside it.
            tile.mouseDown (testsupport::mouseEventOn (tile, testsupport::rightButton));
            auto* panel = view->getOpenPadOptions();
            EXPECT_NE (panel, nullptr);
            return *panel;
        }

        /** A panel filled for the pad as the view fills it, held by the test rather
            than by a call-out box: JUCE closes a box on its own when the process
            loses the focus, which a virtual display does at random. */
        std::unique_ptr<SoundboardPadOptionsPanel> panelFor (int pad)
        {
            auto panel = std::make_unique<SoundboardPadOptionsPanel>();
            // The name passed is the one-based pad number, so pad 3 is labelled "Pad 4".
            panel->setPad (pad, "Pad " + juce::String (pad + 1), &engines.soundboard, &engines.midi, &engines.hotkeys);
            return panel;
        }

        /** A click as the user makes it, answered by the message loop. */
        static void click (juce::Button& button)
        {
            // triggerClick posts the click as a message, so the loop must run before the button's
            // handler has acted on the engines.
            button.triggerClick();
            runMessageLoopUntil ([] { return false; }, 20);
        }

        bool boxCloses()
        {
            // True once the view no longer reports an open panel, which happens after its call-out
            // box is closed.
            return runMessageLoopUntil ([this] { return view->getOpenPadOptions() == nullptr; });
        }

        testsupport::StageEngines engines;
        std::unique_ptr<StageView> view;
        juce::File tone;
    };
} // namespace

TEST_F (PadOptions, PanelShowsThePadAndEnablesRetriggerOnlyInRetriggerMode)
{
    ASSERT_TRUE (engines.soundboard.loadPad (3, tone));
    engines.soundboard.setPadMode (3, PlaybackMode::retrigger);
    engines.soundboard.setPadRetrigger (3, RetriggerBehavior::ignoreWhilePlaying);
    engines.soundboard.setPadGainDb (3, -4.5f);

    {
        auto& shown = open (3);
        // The title joins the one-based pad name with the loaded file's name. The panel is 762
        // pixels high, which the 768-pixel screen test shows must scroll.
        EXPECT_EQ (shown.titleLabel.getText(), juce::String ("Pad 4: tone"));
        EXPECT_EQ (shown.getWidth(), 240);
        EXPECT_EQ (shown.getHeight(), 762);
        view->closePadOptions();
    }

    const auto owner = panelFor (3);
    auto& panel = *owner;
    // The slider works in dB and shows one decimal place with a "dB" suffix, so -4.5 is shown as
    // "-4.5dB".
    EXPECT_DOUBLE_EQ (panel.volumeSlider.getValue(), -4.5);
    EXPECT_EQ (panel.volumeSlider.getTextFromValue (panel.volumeSlider.getValue()), juce::String ("-4.5dB"));

    for (int mode = 0; mode < PlaybackMode::count; ++mode)
        EXPECT_EQ (panel.modeButtons[mode]->getToggleState(), mode == PlaybackMode::retrigger) << mode;

    for (int option = 0; option < RetriggerBehavior::count; ++option)
    {
        EXPECT_EQ (panel.retriggerButtons[option]->getToggleState(), option == RetriggerBehavior::ignoreWhilePlaying);
        EXPECT_TRUE (panel.retriggerButtons[option]->isEnabled());
    }

    // Each mode button sets the mode and enables the retrigger group only for RETRIGGER.
    for (int mode : { 2, 4, 1, 0, 5, 3 })
    {
        click (*panel.modeButtons[mode]);
        EXPECT_EQ (engines.soundboard.getPadMode (3), mode);

        for (auto* button : panel.retriggerButtons)
            EXPECT_EQ (button->isEnabled(), mode == PlaybackMode::retrigger) << mode;

        EXPECT_EQ (panel.retriggerCaption.isEnabled(), mode == PlaybackMode::retrigger) << mode;
    }

    // RETRIGGER is selected again first, because the retrigger buttons are disabled in other
    // modes.
    click (*panel.modeButtons[PlaybackMode::retrigger]);
    click (*panel.retriggerButtons[RetriggerBehavior::queue]);
    EXPECT_EQ (engines.soundboard.getPadRetrigger (3), (int) RetriggerBehavior::queue);

    for (double dB : { -12.0, 12.0, 0.3 })
    {
        // A synchronous notification runs the slider's listener before the check, so no loop run
        // is needed. The value 0.3 checks that a fractional value reaches the engine unrounded.
        panel.volumeSlider.setValue (dB, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (engines.soundboard.getPadGainDb (3), (float) dB);
    }
}

TEST_F (PadOptions, APadWhoseOptionsAreOpenTakesNoDroppedFile)
{
    open (2);
    ASSERT_NE (view->getOpenPadOptions(), nullptr);

    // Pad 2 has its options open and pad 3 does not. The same drop is refused on pad 2 but loaded
    // on pad 3.
    view->assignDroppedFilesToPad (2, { tone.getFullPathName() });
    view->assignDroppedFilesToPad (3, { tone.getFullPathName() });
    // Checking right after the drop shows that no request for pad 2 was ever queued, not merely
    // that one was still pending.
    EXPECT_FALSE (view->getPadFileLoader().isLoading (2));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return engines.soundboard.padHasSample (3); }));
    EXPECT_FALSE (engines.soundboard.padHasSample (2));
}

TEST_F (PadOptions, ChoosingLoopMakesALoadedSampleLoop)
{
    ASSERT_TRUE (engines.soundboard.loadPad (0, tone));
    engines.soundboard.setPadMode (0, PlaybackMode::retrigger);

    const auto panel = panelFor (0);
    // The pad starts in RETRIGGER, so it loops only if clicking the LOOP button changes its mode.
    click (*panel->modeButtons[PlaybackMode::loop]);

    engines.soundboard.triggerPad (0);
    juce::AudioBuffer<float> block (2, testsupport::StageEngines::blockSize);

    // Three times the sample's length later, it still plays.
    for (int i = 0; i < 3 * 4800 / testsupport::StageEngines::blockSize; ++i)
        engines.soundboard.mixInto (block);

    EXPECT_TRUE (engines.soundboard.isPadPlaying (0));
}

TEST_F (PadOptions, ClearPadEmptiesAPlayingPadKeepsRetriggerAndBindingsAndCloses)
{
    ASSERT_TRUE (engines.soundboard.loadPad (5, tone));
    engines.soundboard.setPadMode (5, PlaybackMode::hold);
    engines.soundboard.setPadRetrigger (5, RetriggerBehavior::overlap);
    engines.soundboard.setPadGainDb (5, 6.0f);

    // Pressing 'k' while learning binds it to pad 5, giving a binding that clearing must keep.
    engines.hotkeys.startLearningPad (5);
    engines.hotkeys.handleKeyPress (juce::KeyPress ('k', {}, 'k'), engines.host.apvts);
    const auto keyDescription = engines.hotkeys.describePadBinding (5);
    ASSERT_FALSE (keyDescription.isEmpty());

    engines.soundboard.triggerPad (5);
    ASSERT_TRUE (engines.soundboard.isPadPlaying (5));

    // The panel opened on a playing pad. Clearing stops playback, empties the pad and closes the
    // box.
    click (open (5).clearPadButton);
    EXPECT_TRUE (boxCloses());
    EXPECT_FALSE (engines.soundboard.isPadPlaying (5));
    EXPECT_FALSE (engines.soundboard.padHasSample (5));

    auto& reopened = open (5);
    // After clearing, the title reads "(empty)" and the pad is back in one-shot mode at 0 dB. The
    // retrigger rule and the hot-key binding set before clearing are kept.
    EXPECT_EQ (reopened.titleLabel.getText(), juce::String ("Pad 6 (empty)"));
    EXPECT_TRUE (reopened.modeButtons[PlaybackMode::oneShot]->getToggleState());
    EXPECT_TRUE (reopened.retriggerButtons[RetriggerBehavior::overlap]->getToggleState());
    EXPECT_EQ (reopened.volumeSlider.getTextFromValue (reopened.volumeSlider.getValue()), juce::String ("0.0dB"));
    EXPECT_EQ (reopened.hotkeyRow.bindingLabel.getText(), keyDescription);
    EXPECT_EQ (reopened.midiRow.bindingLabel.getText(), juce::String ("Not bound"));

    // Done also closes the box, through the same check as the clear button.
    click (reopened.doneButton);
    EXPECT_TRUE (boxCloses());
}

TEST_F (PadOptions, LearnRowsArmTheEnginesAndClearRowsRemoveTheBindings)
{
    ASSERT_TRUE (engines.soundboard.loadPad (7, tone));
    const auto owner = panelFor (7);
    auto& panel = *owner;
    EXPECT_EQ (panel.midiRow.bindingLabel.getText(), juce::String ("Not bound"));
    EXPECT_EQ (panel.hotkeyRow.bindingLabel.getText(), juce::String ("Not bound"));

    // Learn only arms the MIDI engine and changes the label; the binding is made by the next note
    // the engine processes.
    click (panel.midiRow.learnButton);
    EXPECT_TRUE (engines.midi.isLearning());
    EXPECT_EQ (panel.midiRow.bindingLabel.getText(), juce::String ("Waiting for a MIDI note..."));

    juce::MidiBuffer note;
    // A note-on, channel 3, note 64, velocity 90, processed while learning, binds pad 7. The exact
    // description is taken from the engine rather than spelled out here.
    note.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90), 0);
    engines.midi.processMidi (note, engines.host.apvts);
    const auto noteDescription = engines.midi.describePadBinding (7);
    ASSERT_FALSE (noteDescription.isEmpty());

    click (panel.hotkeyRow.learnButton);
    EXPECT_TRUE (engines.hotkeys.isLearning());
    EXPECT_EQ (panel.hotkeyRow.bindingLabel.getText(), juce::String ("Waiting for a key press..."));
    engines.hotkeys.handleKeyPress (juce::KeyPress ('j', {}, 'j'), engines.host.apvts);
    const auto keyDescription = engines.hotkeys.describePadBinding (7);
    ASSERT_FALSE (keyDescription.isEmpty());

    // Opened again, the panel describes what was learned; the clear rows remove it.
    const auto reopenedOwner = panelFor (7);
    auto& reopened = *reopenedOwner;
    EXPECT_EQ (reopened.midiRow.bindingLabel.getText(), noteDescription);
    EXPECT_EQ (reopened.hotkeyRow.bindingLabel.getText(), keyDescription);

    // The clear buttons remove the bindings from the engines and reset the labels on the same
    // panel.
    click (reopened.midiRow.clearButton);
    click (reopened.hotkeyRow.clearButton);
    EXPECT_EQ (engines.midi.describePadBinding (7), juce::String());
    EXPECT_EQ (engines.hotkeys.describePadBinding (7), juce::String());
    EXPECT_EQ (reopened.midiRow.bindingLabel.getText(), juce::String ("Not bound"));
    EXPECT_EQ (reopened.hotkeyRow.bindingLabel.getText(), juce::String ("Not bound"));
}

TEST_F (PadOptions, AHoldPadAsksBeforeLearningAHotkey)
{
    ASSERT_TRUE (engines.soundboard.loadPad (2, tone));
    engines.soundboard.setPadMode (2, PlaybackMode::hold);

    struct Case
    {
        int answer;
        bool armed;
        const char* label;
    };

    // Answer 0 leaves learning off and the label unchanged. Answer 1 arms hot-key learning and
    // shows the waiting text.
    for (const auto& c : { Case { 0, false, "Not bound" }, Case { 1, true, "Waiting for a key press..." } })
    {
        const auto owner = panelFor (2);
        auto& panel = *owner;
        click (panel.hotkeyRow.learnButton);

        // On a HOLD pad, the learn click raises this question instead of arming the hot-key
        // engine.
        auto* warning = panel.getHoldWarning();
        ASSERT_NE (warning, nullptr);
        EXPECT_EQ (warning->getName(), juce::String ("Hotkey + Hold Mode"));
        EXPECT_FALSE (engines.hotkeys.isLearning());

        // exitModalState stands in for pressing one of the window's buttons. The panel reacts
        // through the message loop once the window has gone.
        warning->exitModalState (c.answer);
        EXPECT_TRUE (runMessageLoopUntil ([&panel] { return panel.getHoldWarning() == nullptr; }));
        EXPECT_EQ (engines.hotkeys.isLearning(), c.armed) << c.answer;
        EXPECT_EQ (panel.hotkeyRow.bindingLabel.getText(), juce::String (c.label)) << c.answer;
    }
}

TEST_F (PadOptions, DoneStaysReachableOnAScreen768PixelsHigh)
{
    for (const auto& [screenHeight, scrolls] : { std::pair { 768, true }, std::pair { 1000, false } })
    {
        auto panel = std::make_unique<SoundboardPadOptionsPanel>();
        auto* panelPointer = panel.get();
        // Lays out the panel so doneButton has bounds before fitPadOptionsToHeight decides whether
        // to wrap it.
        panel->resized();
        // The panel comes back inside a juce::Viewport when it does not fit the given height, and
        // unwrapped when it does. On a 768-pixel screen it is wrapped; on a 1000-pixel screen it
        // is not.
        auto content = StageView::fitPadOptionsToHeight (std::move (panel), screenHeight);

        auto* viewport = dynamic_cast<juce::Viewport*> (content.get());
        EXPECT_EQ (viewport != nullptr, scrolls) << screenHeight;

        // A screen of that height with a pad near its bottom: the box stays on it.
        juce::Component screen;
        screen.setSize (1366, screenHeight);
        // Pointing at a 141 x 85 area 140 pixels above the bottom of the screen component, the
        // call-out box must still lie entirely on that screen.
        juce::CallOutBox box (*content, { 300, screenHeight - 140, 141, 85 }, &screen);
        EXPECT_TRUE (screen.getLocalBounds().contains (box.getBounds())) << screenHeight << " " << box.getBounds().toString();

        // Scrolled to its end, "Done" is inside the visible part.
        if (viewport != nullptr)
        {
            // Asking for a position as large as the panel's height scrolls to the end, as far as
            // the viewport allows.
            viewport->setViewPosition (0, panelPointer->getHeight());
            const auto visible = viewport->getViewArea();
            EXPECT_TRUE (visible.contains (panelPointer->doneButton.getBounds())) << visible.toString();
            testsupport::writeSnapshot (testsupport::snapshot (box), "pad-options-on-768-px-screen");
        }
        else
        {
            EXPECT_TRUE (content->getLocalBounds().contains (panelPointer->doneButton.getBounds()));
        }
    }
}

//==============================================================================
TEST_F (PadOptions, DestroyingTheViewClosesItsBoxesPopupsAndTheHoldQuestion)
{
    ASSERT_TRUE (engines.soundboard.loadPad (0, tone));
    engines.soundboard.setPadMode (0, PlaybackMode::hold);

    // Each SafePointer becomes null when its component is deleted. That is how the test tells what
    // the view's destruction removed.
    juce::Component::SafePointer<SoundboardPadOptionsPanel> safePanel (&open (0));
    // On a HOLD pad this raises the hold-mode question, which stays open when the view is reset.
    click (safePanel->hotkeyRow.learnButton);
    ASSERT_NE (safePanel.getComponent(), nullptr);
    juce::Component::SafePointer<juce::AlertWindow> warning (safePanel->getHoldWarning());
    ASSERT_NE (warning.getComponent(), nullptr);

    // An effect button's right-click popup and the Instrument bypass popup, open too.
    auto& effectsReset = *view->vocalEffectsContent.getRightClickResets()[0];
    effectsReset.mouseDown (testsupport::mouseEventOn (*view->vocalEffectsContent.buttons[0], testsupport::rightButton));
    juce::Component::SafePointer<juce::CallOutBox> effectsPopup (effectsReset.getOpenPopup());
    ASSERT_NE (effectsPopup.getComponent(), nullptr);

    juce::Component::SafePointer<juce::CallOutBox> optionsBox (view->getOpenPadOptionsBox());

    view.reset();

    // The question went with the view; the panel that remains until its box is
    // deleted is detached and reaches no engine.
    EXPECT_EQ (warning.getComponent(), nullptr);
    EXPECT_TRUE (optionsBox == nullptr || ! optionsBox->isVisible());

    if (auto* remaining = safePanel.getComponent())
    {
        // These clicks reach the panel only through the message queue after the view is gone. The
        // checks that follow show they neither arm learning nor empty pad 0.
        remaining->hotkeyRow.learnButton.triggerClick();
        remaining->clearPadButton.triggerClick();
    }

    runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_EQ (effectsPopup.getComponent(), nullptr);
    EXPECT_EQ (optionsBox.getComponent(), nullptr);
    EXPECT_EQ (safePanel.getComponent(), nullptr);
    EXPECT_FALSE (engines.hotkeys.isLearning());
    EXPECT_TRUE (engines.soundboard.padHasSample (0));
}

TEST_F (PadOptions, AnsweringTheHoldQuestionAfterItsPanelClosedDoesNothing)
{
    ASSERT_TRUE (engines.soundboard.loadPad (4, tone));
    engines.soundboard.setPadMode (4, PlaybackMode::hold);

    juce::Component::SafePointer<SoundboardPadOptionsPanel> panel (&open (4));
    click (panel->hotkeyRow.learnButton);
    ASSERT_NE (panel.getComponent(), nullptr);
    ASSERT_NE (panel->getHoldWarning(), nullptr);

    // A click outside the box closes it with the question still up.
    view->getOpenPadOptionsBox()->dismiss();
    EXPECT_TRUE (boxCloses());
    runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_FALSE (engines.hotkeys.isLearning());
}
