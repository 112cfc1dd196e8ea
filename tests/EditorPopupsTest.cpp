/*
 * Tests for the editor's popups on a real desktop: tooltips, popup menus, alert dialogs, the
 * call-out popup a right click opens, the hold-mode warning above pad options, and a double-click
 * that opens the instrument EQ view. Each test shows an EditorHarness on the desktop, finds
 * controls with findComponent, drives input through the Input helpers or through screen-level
 * moveOnScreen and clickOnScreen, and pumps the message loop until windows appear or close. Drawn
 * results are checked from snapshots, either by the commonest colour against the theme palette's
 * panel or pixel by pixel against what the look-and-feel draws.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "engine/ParamIDs.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/WindowSystemEvents.h"
#include "ui/FallbackTypeface.h"
#include "ui/MainView.h"
#include "ui/Themes.h"
#include "ui/settings/SettingsWindow.h"

#include <map>

using namespace testsupport;

namespace
{
    /** The desktop windows that are not the editor's own (menus, boxes, tooltips). */
    std::vector<juce::Component*> otherWindows (juce::Component& editor)
    {
        std::vector<juce::Component*> found;

        // Every visible desktop window except the editor; a test that has just opened a menu
        // expects exactly one.
        for (auto* window : desktopWindows())
            if (window != &editor && window->isVisible())
                found.push_back (window);

        return found;
    }

    /** The tip as the editor's look-and-feel draws it at the size the window has. */
    juce::Image expectedTip (juce::LookAndFeel& lookAndFeel, const juce::String& text, juce::Rectangle<int> size)
    {
        // A cleared ARGB image at the tip window's own size, so the two images compare at the same
        // bounds.
        juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        juce::Graphics g (image);
        lookAndFeel.drawTooltip (g, text, size.getWidth(), size.getHeight());
        return image;
    }

    /** Same pixels inside the rounded corners (whose edge blends with what is behind). */
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Images of different bounds are never the same.
        if (a.getBounds() != b.getBounds())
            return false;

        // A 3-pixel border is skipped on every side; an image under 7 pixels high or wide compares
        // no pixels and counts as the same.
        for (int y = 3; y < a.getHeight() - 3; ++y)
            for (int x = 3; x < a.getWidth() - 3; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
} // namespace

TEST (EditorPopups, HoveringAControlShowsItsTooltip)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& editor = harness.editor();
    auto& view = *findComponent<MainView> (editor);

    // Tips show only while one of the process's windows is active, as a window
    // manager makes the window the user points into.
    editor.getPeer()->grabFocus();

    // An update found after the editor has told about updates: only the settings
    // button's tooltip changes (a dialog would block every tip).
    auto& checker = harness.processor().updateChecker;

    // Waits up to 100 rounds of 20 ms for the update check to finish, then lets the editor react,
    // and closes any update dialog it opened so the tips below are not blocked.
    for (int i = 0; i < 100 && ! checker.checkComplete; ++i)
        pumpMessages (20);

    pumpMessages (300);

    if (auto* dialog = editor.getUpdateDialog())
        dialog->exitModalState (0);

    // Marking an update as available changes the settings button's tip text, checked in the last
    // case.
    checker.updateAvailable = true;
    pumpMessages (200);

    // Each control with the exact text its tip must show.
    const struct { juce::Component& control; juce::String text; } cases[] {
        { view.bottomBar.muteButton, "Mute your voice only -- soundboard playback keeps going" },
        { view.topBar.previousPresetButton, "Previous master preset" },
        { view.topBar.nextPresetButton, "Next master preset" },
        { view.topBar.presetNameButton, "Browse master presets" },
        { view.topBar.settingsButton, "Settings -- an update is available, see About" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.toStdString());

        // Away first, so each control starts a fresh wait.
        Input::moveTo (editor, juce::Point<float> (600.0f, 300.0f));
        pumpMessages (300);
        // The real pointer is moved too, so the desktop's own mouse position agrees with the
        // simulated move.
        juce::Desktop::setMousePosition (c.control.getScreenBounds().getCentre());
        Input::moveTo (c.control);
        // The editor's tooltip delay plus a 700 ms margin.
        pumpMessages (ZorvikAudioProcessorEditor::tooltipDelayMs + 700);

        // The tip window is found as a child of the editor, which is why its bounds can be checked
        // against the editor's.
        auto* tip = findComponent<juce::TooltipWindow> (editor);
        ASSERT_NE (tip, nullptr);
        ASSERT_TRUE (tip->isVisible());
        EXPECT_TRUE (editor.getLocalBounds().contains (tip->getBounds())) << "drawn inside the editor";
        EXPECT_TRUE (samePixels (snapshot (*tip), expectedTip (editor.getLookAndFeel(), c.text, tip->getLocalBounds())))
            << "the tip shows the control's text in the theme's colours";
    }

    // The tip itself is drawn in the theme: its body is the panel colour.
    Input::moveTo (view.bottomBar.muteButton);
    pumpMessages (ZorvikAudioProcessorEditor::tooltipDelayMs + 700);
    auto* tip = findComponent<juce::TooltipWindow> (editor);
    ASSERT_NE (tip, nullptr);
    // The tip's commonest colour must be the palette's panel colour.
    EXPECT_EQ (commonestColour (snapshot (*tip)), getCurrentThemePalette().panel);

    // The settings window shows its own controls' tips.
    view.topBar.settingsButton.triggerClick();
    pumpMessages (100);
    // A SafePointer, so the checks below see null if the window has been deleted.
    juce::Component::SafePointer<SettingsWindow> window (view.topBar.settingsWindow);
    ASSERT_NE (window, nullptr);
    window->getPeer()->grabFocus();
    auto& importButton = window->getContent().generalPage.importButton;

    // The screen's own pointer goes there too: the new window appears under it, and
    // the windowing system reports where it really is.
    juce::Desktop::setMousePosition (importButton.getScreenBounds().getCentre());
    pumpMessages (100);
    Input::moveTo (importButton);

    pumpMessages (ZorvikAudioProcessorEditor::tooltipDelayMs + 700);

    // This tip is looked for inside the settings window's content, not the editor.
    auto* settingsTip = findComponent<juce::TooltipWindow> (window->getContent());
    ASSERT_NE (settingsTip, nullptr);
    EXPECT_TRUE (settingsTip->isVisible());
    EXPECT_TRUE (samePixels (snapshot (*settingsTip), expectedTip (window->getLookAndFeel(), importButton.getTooltip(),
                                                                     settingsTip->getLocalBounds())));
    // The settings window is deleted here so it does not outlive the harness.
    delete window.getComponent();
}

TEST (EditorPopups, MenusDrawInTheThemesColours)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& editor = harness.editor();
    auto& bar = findComponent<MainView> (editor)->topBar;

    const struct { juce::Component& opener; const char* name; } menus[] {
        { bar.themesButton, "menu-themes" },
        { bar.presetNameButton, "menu-master-presets" },
    };

    // Every theme in turn, each selected for the loop body by ScopedTheme.
    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        const auto& palette = getThemePalette (theme);

        for (const auto& menu : menus)
        {
            SCOPED_TRACE (juce::String (menu.name) + " in theme " + juce::String (theme));
            Input::click (menu.opener);
            pumpMessages (150);

            const auto windows = otherWindows (editor);
            // Exactly one other window must be up, the menu just opened.
            ASSERT_EQ (windows.size(), 1u) << "the menu is open";
            const auto image = snapshot (*windows.front());
            // Saves the menu's image under a name per menu and theme.
            writeSnapshot (image, juce::String (menu.name) + "-theme-" + juce::String (theme));

            EXPECT_EQ (commonestColour (image), palette.panel) << "the menu's body is the theme's panel";

            // Closing every menu leaves no other window for the next opener.
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (100);
        }
    }
}

TEST (EditorPopups, DialogsDrawInTheThemesColoursAndNamesInOtherScriptsWithoutBoxes)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& editor = harness.editor();
    auto* view = findComponent<MainView> (editor);
    // Declared outside the loops, so it lives across both themes and both dialogs.
    OwnedMessageBox messageBox;   // as the views own theirs

    // Each entry opens its dialog and returns the AlertWindow; the preset-name dialog comes from
    // the save button, once the view reports it.
    const struct { const char* name; std::function<juce::AlertWindow*()> open; } dialogs[] {
        { "dialog-preset-name", [view]
          {
              Input::click (view->topBar.savePresetButton);
              runMessageLoopUntil ([view] { return view->masterPresets.getSaveDialog() != nullptr; });
              return view->masterPresets.getSaveDialog();
          } },
        { "dialog-message", [&messageBox, &editor]
          {
              messageBox.show (editor, "Download Not Opened", "The download page wasn't opened.");
              return messageBox.get();
          } },
    };

    const auto spotlightGold = 0, mocha = 7;   // dark panels; light panels

    for (const auto theme : { spotlightGold, mocha })
    {
        const ScopedTheme chosen (theme);
        const auto& palette = getThemePalette (theme);

        for (const auto& dialog : dialogs)
        {
            SCOPED_TRACE (juce::String (dialog.name) + " in theme " + juce::String (theme));
            auto* window = dialog.open();
            ASSERT_NE (window, nullptr);
            pumpMessages (100);

            // Typed through the window as a keyboard sends it, one character at a time.
            if (auto* field = window->getTextEditor ("name"))
            {
                // A name in other scripts, given as UTF-8 bytes.
                const auto typed = juce::String (juce::CharPointer_UTF8 ("\xe5\x90\x8d\xe5\x89\x8d \xec\x9d\xb4\xeb\xa6\x84"));
                field->setText ({});
                Input::click (*field);
                pumpMessages();

                // Each code point is sent as one key press, as a keyboard delivers it.
                for (auto p = typed.getCharPointer(); ! p.isEmpty();)
                {
                    const auto c = p.getAndAdvance();
                    Input::key (*field, juce::KeyPress ((int) c, {}, c));
                }

                pumpMessages();
                ASSERT_EQ (field->getText(), typed);
                // Each typed character must have a glyph in the field's typeface, or it would be
                // drawn as an empty box.
                auto typeface = field->getFont().getTypefacePtr();

                for (auto p = typed.getCharPointer(); ! p.isEmpty();)
                    EXPECT_TRUE (FallbackTypeface::hasGlyph (*typeface, p.getAndAdvance())) << "no empty boxes";
            }

            const auto image = snapshot (*window);
            writeSnapshot (image, juce::String (dialog.name) + "-theme-" + juce::String (theme));
            EXPECT_EQ (commonestColour (image), palette.panel) << "the dialog's body is the theme's panel";

            // Closes the dialog before the next one opens.
            window->exitModalState (0);
            pumpMessages (100);
        }
    }
}

/** A control's right-click popup (a pad's options) closed by a click elsewhere leaves
    the control as the mouse left it: not drawn hovered, its help text gone, as when the
    popup was never there. The mouse is the X server's own, moved and clicked as a hand
    does, holding the button a moment: the popup closes on the press. */
TEST (EditorPopups, AControlLooksLeftAloneOnceItsPopupClosesWithAClickElsewhere)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& view = *findComponent<MainView> (harness.editor());
    // How long the mouse button stays down on each screen click, in milliseconds.
    constexpr int handHoldMs = 150;

    const struct { const char* what; bool onStage; juce::Component& control; } cases[] {
        { "MUTE", false, view.bottomBar.muteButton },
        { "Control's power button", false, view.controlFrame.bypassButton },
        { "the input knob", false, view.bottomBar.inputKnob.slider },
        { "a pad", true, view.stageView.getPad (0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only the pad lives on the stage, so the view is switched for each case.
        view.setStageMode (c.onStage);
        pumpMessages (100);
        // A point 6 px in and 270 px down from the view's corner; the assertion checks that it
        // lands on the view or stage background and not on any control.
        const auto elsewhere = view.getScreenPosition() + juce::Point<int> (6, 270);   // the background between the frames
        ASSERT_TRUE (view.getComponentAt (elsewhere - view.getScreenPosition()) == &view
                     || view.getComponentAt (elsewhere - view.getScreenPosition()) == &view.stageView);

        moveOnScreen (elsewhere.x, elsewhere.y);
        pumpMessages (300);
        // The control as drawn with the pointer away, the reference for the end of the case.
        const auto untouched = snapshot (c.control);

        const auto centre = c.control.getScreenBounds().getCentre();
        moveOnScreen (centre.x, centre.y);
        pumpMessages (300);
        // Button 3, the right button, opens the control's popup; the loop waits until a CallOutBox
        // window exists.
        clickOnScreen (centre.x, centre.y, 3, handHoldMs);
        ASSERT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::CallOutBox>() != nullptr; }));
        pumpMessages (250);

        moveOnScreen (elsewhere.x, elsewhere.y);
        pumpMessages (300);
        // A left press on the background closes the popup; the wait confirms no CallOutBox
        // remains.
        clickOnScreen (elsewhere.x, elsewhere.y, 1, handHoldMs);
        ASSERT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::CallOutBox>() == nullptr; }));
        pumpMessages (300);

        const auto now = snapshot (c.control);
        int differing = 0;

        // Any pixel that differs from the untouched image counts; the case expects none.
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                differing += now.getPixelAt (x, y) != untouched.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "pixels still drawn as hovered";
        EXPECT_FALSE (view.topBar.hoverLabel.isVisible()) << "help text left up: " << view.topBar.hoverLabel.getText();
    }
}

namespace
{
    unsigned long nativeWindowOf (juce::Component& component)
    {
        auto* peer = component.getTopLevelComponent()->getPeer();
        // The native handle of the control's top-level window as a number, or 0 when it has no
        // peer.
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    void clickOnScreenAt (juce::Component& component, int button = 1)
    {
        const auto centre = component.getScreenBounds().getCentre();
        // Clicks the component's centre on screen, with the left button unless another is given.
        clickOnScreen (centre.x, centre.y, button);
    }
} // namespace

TEST (EditorPopups, TheHoldModeWarningShowsAbovePadOptionsAndAnswers)
{
    // Two themes: the warning's colours do not decide where it shows.
    for (const int theme : { 0, 7 })
    {
        SCOPED_TRACE ("theme " + juce::String (theme));
        const ScopedTheme chosen (theme);
        EditorHarness harness;
        harness.showOnDesktop();
        auto* view = findComponent<MainView> (harness.editor());
        ASSERT_NE (view, nullptr);
        view->setStageMode (true);
        auto& stage = view->stageView;
        // Pad 2 is put in hold mode before its options open, so pressing learn brings up the
        // warning.
        harness.processor().soundboardEngine.setPadMode (2, PlaybackMode::hold);

        // A right click on pad 2 opens its options panel.
        clickOnScreenAt (stage.getPad (2), 3);
        ASSERT_TRUE (runMessageLoopUntil ([&stage] { return stage.getOpenPadOptions() != nullptr; }));
        juce::Component::SafePointer<SoundboardPadOptionsPanel> panel (stage.getOpenPadOptions());
        // Recorded for the stacking check once the warning is up.
        const auto boxWindow = nativeWindowOf (*panel);
        pumpMessages (100);

        clickOnScreenAt (panel->hotkeyRow.learnButton);
        ASSERT_TRUE (runMessageLoopUntil ([&panel] { return panel->getHoldWarning() != nullptr && panel->getHoldWarning()->isShowing(); }));
        auto& warning = *panel->getHoldWarning();
        const auto warningWindow = nativeWindowOf (warning);

        // Waits until the windowing system reports the warning's window above the panel's.
        EXPECT_TRUE (runMessageLoopUntil ([warningWindow, boxWindow] { return isStackedAbove (warningWindow, boxWindow); }))
            << "the warning is above the panel it came from";
        pumpMessages (50);
        writeSnapshot (snapshot (warning), "hold-warning-theme-" + juce::String (theme));

        // A click where its Continue shows reaches it, not the panel.
        auto* proceed = findButtonWithText (warning, "Continue");
        ASSERT_NE (proceed, nullptr);
        clickOnScreenAt (*proceed);
        // Waits until the warning is gone; the panel must still be open afterwards.
        ASSERT_TRUE (runMessageLoopUntil ([&panel] { return panel == nullptr || panel->getHoldWarning() == nullptr; }));
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->hotkeyRow.bindingLabel.getText(), "Waiting for a key press...") << "Continue goes on to learn a key";

        // Closes the options so nothing is left open when the harness goes.
        stage.closePadOptions();
    }
}

TEST (EditorPopups, ADoubleClickOnTheInstrumentEqButtonOpensTheViewAndMovesNothingInIt)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto* view = findComponent<MainView> (harness.editor());
    ASSERT_NE (view, nullptr);
    view->setStageMode (true);
    auto& eqButton = view->stageView.instrumentContent.eqButton;
    ASSERT_TRUE (runMessageLoopUntil ([&eqButton] { return eqButton.isShowing(); }));
    // The volume before any click, to tell whether the slider moved.
    const auto volume = harness.plainValue (ParamIDs::instrument_volume);
    const auto centre = eqButton.getScreenBounds().getCentre();

    // Two clicks as one double-click, then the same two presses again a while after
    // the view is up: the second time the user means the slider.
    clickOnScreen (centre.x, centre.y);
    clickOnScreen (centre.x, centre.y);
    ASSERT_TRUE (runMessageLoopUntil ([view] { return view->instrumentEqView.isShowing(); }));
    // Waiting past the double-click timeout keeps the later click from joining the first two.
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 200);
    EXPECT_EQ (harness.plainValue (ParamIDs::instrument_volume), volume) << "the second click of the double-click went nowhere";

    // The slider must lie under the point clicked, or the last check would test something else.
    const auto* under = view->instrumentEqView.getComponentAt (view->instrumentEqView.getLocalPoint (nullptr, centre));
    ASSERT_EQ (under, &view->instrumentEqView.outputVolumeSlider) << "what the view puts under the pointer";
    // A single click held for 100 ms on the same point, this time meant for the slider.
    clickOnScreen (centre.x, centre.y, 1, 100);
    EXPECT_TRUE (runMessageLoopUntil ([&harness, volume] { return harness.plainValue (ParamIDs::instrument_volume) != volume; }))
        << "a later click on the slider moves it";
}
